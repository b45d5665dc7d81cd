/*
 * Runs GUI tests on a private X server and lets them act like a user. The test environment starts
 * the server, points DISPLAY at it and only then initialises wxWidgets, because the toolkit
 * connects to the display that is set at that moment. No main loop is running, so events move only
 * while pump() or settle() is working; the frame, input and capture helpers call these themselves.
 */
#include "GuiTest.h"

#include "../../base/TestDisplay.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// The X display under GDK (the GTK development headers are not among the build's packages).
extern "C" Display* gdk_x11_get_default_xdisplay();

namespace guitest {

namespace {

// An X server of the program's own (it reports its display on a pipe), so that pointer and keyboard input
// of programs running side by side never cross.
std::string startServer() {
    int fds[2];
    if (pipe(fds) != 0) return std::string();
    const std::string fd = std::to_string(fds[1]);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Ends the server together with the test program, even after a crash. The parent check
        // that follows covers a parent that died before this call, for which no signal would come.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Unlike exit(), this skips the exit handlers and stream buffers copied from the parent,
        // which must not run twice.
        _exit(127);
    }
    // With this end still open in the parent, the read below would wait forever if the server
    // ended without reporting, as the pipe would never reach end of file.
    close(fds[1]);
    std::string display;
    char c = 0;
    while (pid > 0 && read(fds[0], &c, 1) == 1 && c >= '0' && c <= '9') display += c;
    close(fds[0]);
    return display.empty() ? std::string() : ":" + display;
}

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string display = startServer();
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        setenv("DISPLAY", display.c_str(), 1);
        setenv("GDK_BACKEND", "x11", 1);
        ASSERT_TRUE(openTestDisplay()) << "no display";
        // Has to precede wxEntryStart(), which otherwise creates an application object of its own.
        wxApp::SetInstance(new wxApp());
        int argc = 1;
        static char name[] = "panels_tests";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(wxEntryStart(argc, argv));
        // TearDown() runs even when an assertion above has left SetUp() early, so cleanup depends
        // on this flag.
        m_started = true;
        wxTheApp->CallOnInit();
        // capture() needs the PNG handler to save its images.
        wxInitAllImageHandlers();
        // A failed check of the library is a failed test, never a dialog that waits.
        wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond,
                              const wxString& msg) {
            ADD_FAILURE_AT(file.ToStdString().c_str(), line) << cond << " " << msg;
        });
    }
    void TearDown() override {
        if (m_started) wxEntryCleanup();
    }

private:
    bool m_started = false;
};

// Registered during static initialisation, so it is in place before the tests run. The test
// library owns and deletes the object.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

void settle(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

void pump() {
    if (!wxTheApp) return;
    // Handling one event can queue another, hence several rounds. With true, a nested Yield()
    // returns quietly instead of raising an assertion.
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

TestFrame::TestFrame(const wxSize& size, const wxString& title)
    : m_frame(new wxFrame(nullptr, wxID_ANY, title, wxPoint(20, 20), size)) {}

TestFrame::~TestFrame() {
    m_frame->Hide();
    // A top-level window is deleted later by the event processing, not here, so the pumping that
    // follows gives the deletion a chance to run before the next test.
    m_frame->Destroy();
    settle(20);
}

void TestFrame::show() {
    m_frame->Layout();
    m_frame->Show();
    m_frame->Raise();
    for (int i = 0; i < 200 && !m_frame->IsShownOnScreen(); ++i) settle(5);
    settle(100);
}

void setFocus(wxWindow* window) {
    window->SetFocus();
    // Sent by hand so that the handlers run even if the server reports no focus change; they may
    // therefore run twice.
    wxFocusEvent event(wxEVT_SET_FOCUS, window->GetId());
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
    pump();
}

// Only delivers the event; the real keyboard focus stays where it is.
void killFocus(wxWindow* window) {
    wxFocusEvent event(wxEVT_KILL_FOCUS, window->GetId());
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
    pump();
}

void click(wxWindow* window, const wxPoint& point) {
    wxUIActionSimulator simulator;
    simulator.MouseMove(window->ClientToScreen(point));
    // The window gets time to see the pointer arrive before the button goes down.
    settle(30);
    simulator.MouseClick();
    settle(50);
}

void typeText(const wxString& text) {
    wxUIActionSimulator simulator;
    simulator.Text(text.utf8_str());
    settle(50);
}

void key(int keyCode, int modifiers) {
    wxUIActionSimulator simulator;
    simulator.Char(keyCode, modifiers);
    settle(50);
}

// Returns the path of the PNG, or an empty string if there is no display, client area or image.
// The client area must lie fully on the screen, since XGetImage raises an X error for a rectangle
// reaching outside it.
std::string capture(wxWindow* window, const std::string& name) {
    if (wxWindow* top = wxGetTopLevelParent(window)) top->Raise();
    window->Refresh();
    window->Update();
    settle(150);
    const wxSize size = window->GetClientSize();
    Display* display = gdk_x11_get_default_xdisplay();
    if (!display || size.x <= 0 || size.y <= 0) return std::string();
    // Without a compositor the root window holds exactly what the windows painted.
    XSync(display, False);
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    XImage* pixels = XGetImage(display, DefaultRootWindow(display), origin.x, origin.y, unsigned(size.x),
                               unsigned(size.y), AllPlanes, ZPixmap);
    if (!pixels) return std::string();
    wxImage image(size.x, size.y);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            // The screen is 24 bits deep with red in the high byte: 0x336699 gives 51, 102, 153.
            const unsigned long p = XGetPixel(pixels, x, y);
            image.SetRGB(x, y, (p >> 16) & 255, (p >> 8) & 255, p & 255);
        }
    XDestroyImage(pixels);
    const wxString folder = wxString(LIMNEX_GUI_ARTEFACTS) + "/" + LIMNEX_GUI_PROGRAM;
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const wxString path = folder + "/" + name + ".png";
    image.SaveFile(path, wxBITMAP_TYPE_PNG);
    return path.ToStdString();
}

} // namespace guitest
