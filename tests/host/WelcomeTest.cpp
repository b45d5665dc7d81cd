// The welcome window with the user-interface library started as the host starts it, under the display
// that scripts/test provides. A timer in the event loop plays the user: it waits until the modal dialog is
// on screen, looks at it, and clicks.
#include "StartedApp.h"
#include "host/HtmlDlg.h"
#include "host/SketchUpExtension.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <boost/any.hpp>
#include <boost/filesystem/operations.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

class WelcomeHost : public SketchUpExtension {
public:
    WelcomeHost() {
        m_uiStarted = true;
        m_settings["web_host"] = std::string("help.example.org");
    }
    SketchUpExtensionModel* create_model() override { return nullptr; }
};

void press(wxButton* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    wxPostEvent(button, click);
}

// Plays the user for the next modal HtmlDlg: once it is on screen, `act` looks at it, then the user presses
// its button (also when a check in `act` failed, so that the dialog never stays open). A dialog that never
// comes is not waited for: the call under test then returns without one.
class User {
public:
    explicit User(std::function<void(HtmlDlg&)> act = [](HtmlDlg&) {}) : m_act(std::move(act)) {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tick(); });
        m_timer.Start(20);
    }
    bool sawDialog() const { return m_seen; }

private:
    void tick() {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<HtmlDlg*>(window);
            if (!dialog || !dialog->IsModal() || !dialog->IsShownOnScreen()) continue;
            // A few ticks on screen, so that the window has been drawn once.
            if (++m_ticksShown < 5) return;
            m_timer.Stop();
            m_seen = true;
            m_act(*dialog);
            if (auto* button = dynamic_cast<wxButton*>(wxWindow::FindWindowByName("button", dialog)))
                press(button);
            else
                dialog->EndModal(wxID_CANCEL);
            return;
        }
    }

    std::function<void(HtmlDlg&)> m_act;
    wxTimer m_timer;
    bool m_seen = false;
    int m_ticksShown = 0;
};

template <class T> T* child(HtmlDlg& dialog, const char* name) {
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, &dialog));
}

void tick(HtmlDlg& dialog) {
    child<wxCheckBox>(dialog, "check")->SetValue(true);
}

const wxHtmlCell* findLink(const wxHtmlCell* cell) {
    for (; cell; cell = cell->GetNext()) {
        if (cell->GetLink()) return cell;
        if (const wxHtmlCell* inner = findLink(cell->GetFirstChild())) return inner;
    }
    return nullptr;
}

// The dialog as it is on screen, kept beside the test for a look.
void saveScreenshot(wxWindow& window, const std::string& name) {
    window.Update();
    const wxRect rect = window.GetScreenRect();
    wxBitmap bitmap(rect.GetSize());
    {
        wxMemoryDC memory(bitmap);
        wxScreenDC screen;
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    boost::filesystem::create_directories(LIMNEX_HOST_ARTIFACTS);
    EXPECT_TRUE(bitmap.ConvertToImage().SaveFile(LIMNEX_HOST_ARTIFACTS "/" + name, wxBITMAP_TYPE_PNG));
}

class Welcome : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(startEmbeddedAppOnce());
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    }

    WelcomeHost m_host;
};

TEST_F(Welcome, FirstCallGreetsAndClosingWithoutTheBoxKeepsTheSettings) {
    const kt::parameter_map_t before = m_host.m_settings;
    User user([](HtmlDlg& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Welcome");
        EXPECT_EQ(dialog.GetName(), "dialog");
        EXPECT_EQ(dialog.GetSize(), wxSize(450, 300));
        auto* html = child<wxHtmlWindow>(dialog, "htmlWindow");
        ASSERT_TRUE(html);
        const wxString text = html->ToText();
        EXPECT_NE(text.Find("Welcome to Limnex Ex!"), wxNOT_FOUND) << text;
        EXPECT_NE(text.Find("check out the Limnex Ex online manual"), wxNOT_FOUND) << text;
        EXPECT_NE(text.Find("by going to the menu Extensions -> Limnex Ex -> Help"), wxNOT_FOUND) << text;
        const wxHtmlCell* link = findLink(html->GetInternalRepresentation());
        ASSERT_TRUE(link);
        EXPECT_EQ(link->GetLink()->GetHref(), "http://help.example.org/help.php?pn=Limnex&pv=3.1.1");
        auto* box = child<wxCheckBox>(dialog, "check");
        ASSERT_TRUE(box);
        EXPECT_FALSE(box->GetValue());
        EXPECT_FALSE(dialog.dismiss());
        auto* label = child<wxStaticText>(dialog, "staticText");
        ASSERT_TRUE(label);
        EXPECT_EQ(label->GetLabel(), "Don't show this message again");
        auto* ok = child<wxButton>(dialog, "button");
        ASSERT_TRUE(ok);
        EXPECT_EQ(ok->GetLabel(), "&OK");
        EXPECT_EQ(ok->GetId(), wxID_OK);
        saveScreenshot(dialog, "welcome.png");
    });
    m_host.show_welcome(nullptr);
    EXPECT_TRUE(user.sawDialog());
    EXPECT_TRUE(m_host.m_welcomeShown);
    EXPECT_EQ(m_host.m_settings.size(), before.size());
    EXPECT_EQ(m_host.m_settings.count("show_welcome"), 0u);
}

TEST_F(Welcome, TickingTheBoxStoresFalseAndASecondCallShowsNothing) {
    User first(tick);
    m_host.show_welcome(nullptr);
    ASSERT_TRUE(first.sawDialog());
    ASSERT_EQ(m_host.m_settings.at("show_welcome").type(), typeid(bool));
    EXPECT_FALSE(boost::any_cast<bool>(m_host.m_settings.at("show_welcome")));

    // Once per run, whatever the setting says by then.
    m_host.m_settings["show_welcome"] = true;
    User second(tick);
    m_host.show_welcome(nullptr);
    EXPECT_FALSE(second.sawDialog());
    EXPECT_TRUE(boost::any_cast<bool>(m_host.m_settings.at("show_welcome")));
}

TEST_F(Welcome, AStoredFalseShowsNothing) {
    m_host.m_settings["show_welcome"] = false;
    User user(tick);
    m_host.show_welcome(nullptr);
    EXPECT_FALSE(user.sawDialog());
    EXPECT_TRUE(m_host.m_welcomeShown);
}

TEST_F(Welcome, ASettingOfAnotherTypeStillGreetsAndIsReplacedByFalse) {
    for (const boost::any& value : {boost::any(std::string("no")), boost::any(0), boost::any(0.0)}) {
        WelcomeHost host;
        host.m_settings["show_welcome"] = value;
        User user(tick);
        host.show_welcome(nullptr);
        EXPECT_TRUE(user.sawDialog()) << value.type().name();
        ASSERT_EQ(host.m_settings.at("show_welcome").type(), typeid(bool)) << value.type().name();
        EXPECT_FALSE(boost::any_cast<bool>(host.m_settings.at("show_welcome")));
    }
}

std::vector<wxString> g_opened;

bool recordBrowser(const wxString& url, int) {
    g_opened.push_back(url);
    return true;
}

TEST_F(Welcome, TheManualLinkGoesToTheBrowserAndThePageStays) {
    g_opened.clear();
    auto* const browser = HtmlDlg::m_launchBrowser;
    HtmlDlg::m_launchBrowser = &recordBrowser;
    wxString pageBefore, pageAfter;
    User user([&](HtmlDlg& dialog) {
        auto* html = child<wxHtmlWindow>(dialog, "htmlWindow");
        const wxHtmlCell* link = findLink(html->GetInternalRepresentation());
        ASSERT_TRUE(link);
        pageBefore = html->ToText();
        // A click in the middle of the link's first word, in the window's own coordinates.
        const wxPoint at = html->CalcScrolledPosition(link->GetAbsPos() +
                                                      wxPoint(link->GetWidth() / 2, link->GetHeight() / 2));
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent mouse(type);
            mouse.SetPosition(at);
            mouse.m_leftDown = type == wxEVT_LEFT_DOWN;
            mouse.SetEventObject(html);
            html->GetEventHandler()->ProcessEvent(mouse);
        }
        pageAfter = html->ToText();
        EXPECT_TRUE(html->GetOpenedPage().empty());
    });
    m_host.show_welcome(nullptr);
    HtmlDlg::m_launchBrowser = browser;
    ASSERT_TRUE(user.sawDialog());
    EXPECT_EQ(g_opened, std::vector<wxString>{"http://help.example.org/help.php?pn=Limnex&pv=3.1.1"});
    EXPECT_EQ(pageAfter, pageBefore);
}

// The general dialog: without the box nothing is dismissed, and a button of its own ends the dialog with
// its id.
TEST_F(Welcome, AnHtmlDialogWithItsOwnButton) {
    const int id = wxID_HIGHEST + 7;
    HtmlDlg dialog(nullptr, "Note", "<p>text</p>", false, wxDefaultPosition, wxSize(300, 200),
                   wxDEFAULT_DIALOG_STYLE, "Close", id);
    EXPECT_FALSE(child<wxCheckBox>(dialog, "check"));
    dialog.setDismiss(true);
    EXPECT_FALSE(dialog.dismiss());
    auto* button = child<wxButton>(dialog, "button");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->GetContainingSizer());
    User user;
    EXPECT_EQ(dialog.ShowModal(), id);
    EXPECT_TRUE(user.sawDialog());
}

} // namespace
