#pragma once
// A stand-in for the shared GUI test harness while it is not part of the build: the user-interface
// library started once on the display the test runs under, an event pump, focus and input helpers and
// client-area screenshots. Same names as the shared harness, so the tests move over unchanged.
#include <string>

#include <wx/frame.h>
#include <wx/image.h>

namespace guitest {

void pump();

class TestFrame {
public:
    explicit TestFrame(const wxSize& size = wxSize(400, 300), const wxString& title = "test");
    ~TestFrame();
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;
    wxFrame* operator->() const { return m_frame; }
    operator wxFrame*() const { return m_frame; }
    wxFrame* get() const { return m_frame; }
    void show();

private:
    wxFrame* m_frame;
};

void setFocus(wxWindow* window);
void killFocus(wxWindow* window);
void click(wxWindow* window, const wxPoint& point);
void typeText(const wxString& text);
void key(int keyCode, int modifiers = 0);
std::string capture(wxWindow* window, const std::string& name);

} // namespace guitest
