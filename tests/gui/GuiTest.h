#pragma once
// The GUI test harness: every test program that links it gets its own X server, the user-interface
// library started once, and these helpers to drive windows with real events and look at the result.
// The pixels are pinned (theme, fonts, scale), so screenshots compare from one machine to the next.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/panel.h>

class wxDialog;
class wxPanel;
class wxTopLevelWindow;
class wxWindow;

namespace guitest {

// Runs the event loop once: pending events, queued calls (CallAfter) and what the X server sent.
void pump();
// Pumps until `done` holds or the limit passes; returns whether it held. Never waits without bound.
bool waitFor(const std::function<bool()>& done,
             std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
// Pumps until the X server has answered everything asked of it, no event is pending and every shown
// top-level window shows the same picture a frame apart (laid out and painted), or the limit passes;
// returns whether it came to rest. A test waits through this where what it means is "once the toolkit is
// done": a repaint, an X round trip, input that changed nothing.
bool settle(std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

// A monotonic clock that moves only when the test says so, in microseconds. Widgets take their time
// from a function that a test points at this clock.
class ManualClock {
public:
    std::int64_t now() const { return m_micros; }
    void advance(std::chrono::microseconds step) { m_micros += step.count(); }
    std::function<std::int64_t()> source() {
        return [this] { return m_micros; };
    }

private:
    std::int64_t m_micros = 1000000000;
};

// Answers modal dialogs while it lives, so no test ever waits on a dialog. Answers are used in order;
// with none left a dialog is answered with wxID_CANCEL. Every dialog seen is recorded by title.
class DialogAnswers : public wxModalDialogHook {
public:
    using Answer = std::function<int(wxDialog*)>;
    DialogAnswers();
    ~DialogAnswers() override;
    void answer(int id);
    void answer(Answer answer);
    const std::vector<std::string>& titles() const { return m_titles; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    std::vector<Answer> m_answers;
    std::vector<std::string> m_titles;
};

// A top-level frame for one test, shown, activated and destroyed at the end of the test. Its one child is a
// panel that fills it; controls go on the panel at the positions the test gives them.
class TestFrame {
public:
    explicit TestFrame(const wxSize& size = wxSize(400, 300), const wxString& title = "test");
    ~TestFrame();
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;
    wxFrame* operator->() const { return m_frame; }
    operator wxFrame*() const { return m_frame; }
    wxFrame* get() const { return m_frame; }
    wxPanel* panel() const { return m_panel; }
    // Lays out, shows and activates the frame and waits until it is on the screen.
    void show();

private:
    wxFrame* m_frame;
    wxPanel* m_panel;
};

// Under Xvfb there is no window manager to activate windows or move the focus; these send the events that
// it would cause.
void activate(wxTopLevelWindow* window, bool active = true);
void setFocus(wxWindow* window);
void killFocus(wxWindow* window);

// Waits until the window is shown on the screen and has painted.
bool waitShown(wxWindow* window);

// Real mouse and keyboard input through the X server (XTEST), with the events pumped after each step.
// Points are in the window's client coordinates.
void mouseMove(wxWindow* window, const wxPoint& point);
void click(wxWindow* window, const wxPoint& point);
void press(wxWindow* window, const wxPoint& point);
void release(wxWindow* window, const wxPoint& point);
void drag(wxWindow* window, const wxPoint& from, const wxPoint& to, int steps = 4);
void typeText(const wxString& text);
void key(int keyCode, int modifiers = 0);

// Every shown window inside the given one, nested ones included; pop-ups are windows of their own.
std::vector<wxWindow*> shownDescendants(wxWindow* window);

// The window's client area as it is on the screen.
wxImage grab(wxWindow* window);
// Saves the client area as <build>/screenshots/<program>/<name>.png and returns the path.
std::string capture(wxWindow* window, const std::string& name);
std::string artefactPath(const std::string& name);

// Colour helpers for pixel checks.
wxColour pixel(const wxImage& image, int x, int y);
int countPixels(const wxImage& image, const wxColour& colour, int tolerance = 0);
int countPixels(const wxImage& image, const wxRect& area, const wxColour& colour, int tolerance = 0);

} // namespace guitest
