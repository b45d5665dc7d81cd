#include "GuiTest.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include "ScreenPixels.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

// The X display under GDK, and the toolkit's settings (the GTK development headers are not among the
// build's packages).
extern "C" {
Display* gdk_x11_get_default_xdisplay();
void* gtk_settings_get_default();
void g_object_set(void* object, const char* property, ...);
}

namespace guitest {

namespace {

std::string g_program = "gui";

// A private X server for this test program: it picks a free display itself and reports it on a pipe
// (-displayfd), so programs started side by side never share or race for a display.
class XServer {
public:
    bool start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const std::string fd = std::to_string(fds[1]);
        // A program without OpenGL loaded cannot draw with it: its server leaves out GLX, whose software
        // renderer costs more to start than the rest of the server and the toolkit together.
        const bool gl = dlsym(RTLD_DEFAULT, "glXGetProcAddress") != nullptr;
        const char* argv[] = {"Xvfb",      "-displayfd",   fd.c_str(), "-screen",
                              "0",         "1920x1200x24", "-dpi",     "96",
                              "-nolisten", "tcp",          "-noreset", gl ? nullptr : "-extension",
                              "GLX",       nullptr};
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0) {
            // The server goes with the test program, also when a time-out kills the program.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
            execvp("Xvfb", const_cast<char* const*>(argv));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            m_pid = 0;
            close(fds[0]);
            return false;
        }
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c >= '0' && c <= '9')
            m_display += c;
        close(fds[0]);
        return !m_display.empty();
    }
    void stop() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    std::string display() const { return ":" + m_display; }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

// What changes pixels from one machine to the next: the theme, the fonts, the scale, overlay scroll bars
// and input methods. Set before GTK starts.
void pinEnvironment() {
    setenv("GDK_BACKEND", "x11", 1);
    setenv("GTK_THEME", "Adwaita", 1);
    setenv("GTK_OVERLAY_SCROLLING", "0", 1);
    setenv("GDK_SCALE", "1", 1);
    setenv("GDK_DPI_SCALE", "1", 1);
    setenv("GTK_CSD", "0", 1);
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("FONTCONFIG_FILE", LIMNEX_GUI_FONTS_CONF, 1);
}

bool isListing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) return true;
    return false;
}

} // namespace

void pump() {
    if (!wxTheApp) return;
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
    wxTheApp->ProcessPendingEvents();
    // Idle time, as a running loop would have it: update-UI events and deferred work that waits for idle.
    wxTheApp->ProcessIdle();
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        pump();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

namespace {

// Where the shown top-level windows are and what they show.
std::string looks() {
    std::string seen;
    for (wxWindow* window : wxTopLevelWindows) {
        if (!window->IsShownOnScreen()) continue;
        const wxRect rect = window->GetScreenRect();
        seen.append(reinterpret_cast<const char*>(&rect), sizeof rect);
        const wxImage image = screenpixels::read(gdk_x11_get_default_xdisplay(), rect);
        if (image.IsOk())
            seen.append(reinterpret_cast<const char*>(image.GetData()),
                        size_t(image.GetWidth()) * size_t(image.GetHeight()) * 3);
    }
    return seen;
}

} // namespace

bool settle(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string last;
    for (bool first = true;; first = false) {
        pump();
        if (Display* display = gdk_x11_get_default_xdisplay()) XSync(display, False);
        pump();
        std::string now = looks();
        if (!first && now == last && !(wxTheApp && wxTheApp->Pending())) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        last = std::move(now);
        // The toolkit paints on its frame clock: the next look is a frame later.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

DialogAnswers::DialogAnswers() {
    Register();
}

DialogAnswers::~DialogAnswers() {
    Unregister();
}

void DialogAnswers::answer(int id) {
    m_answers.push_back([id](wxDialog*) { return id; });
}

void DialogAnswers::answer(Answer answer) {
    m_answers.push_back(std::move(answer));
}

int DialogAnswers::Enter(wxDialog* dialog) {
    m_titles.push_back(dialog->GetTitle().utf8_string());
    if (m_answers.empty()) return wxID_CANCEL;
    Answer next = std::move(m_answers.front());
    m_answers.erase(m_answers.begin());
    const int id = next(dialog);
    return id == wxID_NONE ? wxID_CANCEL : id;
}

void DialogAnswers::Exit(wxDialog*) {}

TestFrame::TestFrame(const wxSize& size, const wxString& title)
    : m_frame(new wxFrame(nullptr, wxID_ANY, title, wxPoint(20, 20), size)),
      m_panel(new wxPanel(m_frame, wxID_ANY)) {}

TestFrame::~TestFrame() {
    m_frame->Destroy();
    pump();
}

void TestFrame::show() {
    m_frame->Layout();
    m_frame->Show();
    m_frame->Raise();
    waitShown(m_frame);
    activate(m_frame);
}

void activate(wxTopLevelWindow* window, bool active) {
    wxActivateEvent event(wxEVT_ACTIVATE, active, window->GetId());
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
    pump();
}

void setFocus(wxWindow* window) {
    window->SetFocus();
    pump();
    if (wxWindow::FindFocus() != window) {
        wxFocusEvent event(wxEVT_SET_FOCUS, window->GetId());
        event.SetEventObject(window);
        event.SetWindow(window);
        window->GetEventHandler()->ProcessEvent(event);
        pump();
    }
}

void killFocus(wxWindow* window) {
    wxFocusEvent event(wxEVT_KILL_FOCUS, window->GetId());
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
    pump();
}

bool waitShown(wxWindow* window) {
    const bool shown = waitFor([window] { return window->IsShownOnScreen(); });
    settle();
    return shown;
}

namespace {
// Holds an X connection of its own, so it goes before the server does.
std::unique_ptr<wxUIActionSimulator> g_simulator;
wxUIActionSimulator& simulator() {
    if (!g_simulator) g_simulator.reset(new wxUIActionSimulator());
    return *g_simulator;
}
void moveTo(wxWindow* window, const wxPoint& point) {
    simulator().MouseMove(window->ClientToScreen(point));
    settle();
}
} // namespace

void mouseMove(wxWindow* window, const wxPoint& point) {
    moveTo(window, point);
}

void press(wxWindow* window, const wxPoint& point) {
    moveTo(window, point);
    simulator().MouseDown();
    settle();
}

void release(wxWindow* window, const wxPoint& point) {
    moveTo(window, point);
    simulator().MouseUp();
    settle();
}

void click(wxWindow* window, const wxPoint& point) {
    press(window, point);
    simulator().MouseUp();
    settle();
}

void drag(wxWindow* window, const wxPoint& from, const wxPoint& to, int steps) {
    press(window, from);
    for (int i = 1; i <= steps; ++i)
        moveTo(window, from + (to - from) * i / steps);
    simulator().MouseUp();
    settle();
}

void typeText(const wxString& text) {
    simulator().Text(text.utf8_str());
    settle();
}

void key(int keyCode, int modifiers) {
    simulator().Char(keyCode, modifiers);
    settle();
}

wxImage grab(wxWindow* window) {
    window->Refresh();
    settle();
    const wxSize size = window->GetClientSize();
    if (size.x <= 0 || size.y <= 0) return wxImage();
    return screenpixels::read(gdk_x11_get_default_xdisplay(),
                              wxRect(window->ClientToScreen(wxPoint(0, 0)), size));
}

std::string artefactPath(const std::string& name) {
    const wxString folder = wxString::FromUTF8(LIMNEX_GUI_ARTEFACTS) + "/" + wxString::FromUTF8(g_program);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return (folder + "/" + wxString::FromUTF8(name) + ".png").utf8_string();
}

std::vector<wxWindow*> shownDescendants(wxWindow* window) {
    std::vector<wxWindow*> shown;
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown()) continue;
        shown.push_back(child);
        for (wxWindow* inner : shownDescendants(child))
            shown.push_back(inner);
    }
    return shown;
}

std::string capture(wxWindow* window, const std::string& name) {
    const std::string path = artefactPath(name);
    const wxImage image = grab(window);
    if (!image.IsOk() || !image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) return std::string();
    return path;
}

wxColour pixel(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

int countPixels(const wxImage& image, const wxRect& area, const wxColour& colour, int tolerance) {
    int n = 0;
    const wxRect r = area.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    for (int y = r.y; y < r.GetBottom() + 1; ++y)
        for (int x = r.x; x < r.GetRight() + 1; ++x)
            if (std::abs(image.GetRed(x, y) - colour.Red()) <= tolerance &&
                std::abs(image.GetGreen(x, y) - colour.Green()) <= tolerance &&
                std::abs(image.GetBlue(x, y) - colour.Blue()) <= tolerance)
                ++n;
    return n;
}

int countPixels(const wxImage& image, const wxColour& colour, int tolerance) {
    return countPixels(image, wxRect(0, 0, image.GetWidth(), image.GetHeight()), colour, tolerance);
}

} // namespace guitest

int main(int argc, char** argv) {
    const bool listing = guitest::isListing(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (listing) return RUN_ALL_TESTS();
    const char* slash = std::strrchr(argv[0], '/');
    guitest::g_program = slash ? slash + 1 : argv[0];

    guitest::pinEnvironment();
    guitest::XServer server;
    if (!server.start()) {
        std::fprintf(stderr, "GUI tests: Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", server.display().c_str(), 1);

    wxApp::SetInstance(new wxApp());
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "GUI tests: the user-interface library did not start\n");
        server.stop();
        return 1;
    }
    wxTheApp->CallOnInit();
    wxInitAllImageHandlers();
    // The toolkit's animations (a field's fade, a check box's mark) are off, as a user may have them: a
    // window comes to rest as soon as it is painted, and a screenshot shows no state halfway.
    if (void* settings = gtk_settings_get_default())
        g_object_set(settings, "gtk-enable-animations", 0, nullptr);
    // Errors go to the test's output, never to a message box that would wait for a click; a failed
    // assertion of the library fails the test that caused it.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    wxSetAssertHandler(
        [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
            ADD_FAILURE_AT(file.utf8_str(), line) << "wxWidgets assertion " << cond.utf8_string() << " in "
                                                  << func.utf8_string() << ": " << msg.utf8_string();
        });

    const int rc = RUN_ALL_TESTS();
    guitest::g_simulator.reset();
    wxEntryCleanup();
    server.stop();
    return rc;
}
