#include "host/EmbeddedApp.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>
#include <wx/window.h>

namespace {

// The library's application object inside the host: it never runs a main loop of its own; the host's
// loop iterates GLib, which delivers native events and this object's timer.
class MyApp : public wxApp {
public:
    // The timer needs the library's traits, which exist only once the library has started.
    bool OnInit() override {
        m_timer = new wxTimer(this, wxNewId());
        Bind(wxEVT_TIMER, &MyApp::OnIdleTimer, this);
        m_timer->Start(30, wxTIMER_CONTINUOUS);
        return true;
    }
    ~MyApp() override { delete m_timer; }

    int timerId() const { return m_timer ? m_timer->GetId() : 0; }

    bool OnExceptionInMainLoop() override { throw; }

    void OnIdleTimer(wxTimerEvent& event) {
        if (!m_timer || event.GetId() != m_timer->GetId()) return;
        // Inside a modal dialog the library runs a loop of its own, which already processes events. A pass
        // here would hide that loop while a handler ends it, and the dialog would never return.
        const wxEventLoopBase* active = wxEventLoopBase::GetActive();
        if (!active || !active->IsRunning()) eventLoopIteration();
        wxWindow* top = GetTopWindow();
        if (!top) return;
        int width = 0, height = 0;
        top->GetSize(&width, &height);
        if (width == m_lastTopSize[0] && height == m_lastTopSize[1]) return;
        top->Layout();
        top->GetSize(&m_lastTopSize[0], &m_lastTopSize[1]);
    }

    void eventLoopIteration() {
        wxEventLoopBase* active = wxEventLoopBase::GetActive();
        wxEventLoopBase::SetActive(nullptr);
        try {
            // Idle handlers may ask for more forever; a bound keeps the host's loop responsive.
            for (int round = 0; round < 100 && !Pending() && ProcessIdle(); ++round) {
            }
            ProcessPendingEvents();
        } catch (...) {
            wxEventLoopBase::SetActive(active);
            throw;
        }
        wxEventLoopBase::SetActive(active);
    }

    void eventLoopExit() {
        if (m_timer) m_timer->Stop();
        wxEventLoopBase* active = wxEventLoopBase::GetActive();
        wxEventLoopBase::SetActive(nullptr);
        try {
            for (int round = 0; round < 1000 && HasPendingEvents(); ++round)
                ProcessPendingEvents();
        } catch (...) {
            wxEventLoopBase::SetActive(active);
            throw;
        }
        wxEventLoopBase::SetActive(active);
    }

private:
    wxTimer* m_timer = nullptr;
    int m_lastTopSize[2] = {-1, -1};
};

bool started = false;

} // namespace

namespace host {

bool startEmbeddedApp() {
    if (started) return true;
    wxSetAssertHandler(nullptr);
    static char name[] = "LimnexEx";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    wxApp::SetInstance(new MyApp);
    if (!wxEntryStart(argc, argv)) return false;
    if (!wxTheApp || !wxTheApp->CallOnInit()) return false;
    started = true;
    return true;
}

void exitEmbeddedApp() {
    if (!started || !wxTheApp) return;
    static_cast<MyApp*>(wxTheApp)->eventLoopExit();
}

int embeddedAppTimerId() {
    if (!started || !wxTheApp) return 0;
    return static_cast<MyApp*>(wxTheApp)->timerId();
}

} // namespace host
