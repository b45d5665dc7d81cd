#pragma once

#include <wx/app.h>
#include <wx/init.h>

// A console application object for the time of a test: enough for the library's yield, no display needed.
// It is no wxApp, so tests reach it through this object and never through wxTheApp.
class ConsoleApp {
public:
    ConsoleApp() : object(new wxAppConsole) {
        wxAppConsole::SetInstance(object);
        int argc = 0;
        started = wxEntryStart(argc, static_cast<wxChar**>(nullptr));
    }
    wxAppConsole* operator->() const { return object; }
    ~ConsoleApp() {
        if (started) wxEntryCleanup();
    }
    ConsoleApp(const ConsoleApp&) = delete;
    ConsoleApp& operator=(const ConsoleApp&) = delete;
    wxAppConsole* const object;
    bool started = false;
};
