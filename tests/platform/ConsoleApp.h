#pragma once

#include <wx/app.h>
#include <wx/init.h>

// A console application object for the time of a test: enough for the library's yield, no display needed.
class ConsoleApp {
public:
    ConsoleApp() {
        wxApp::SetInstance(new wxAppConsole);
        int argc = 0;
        started = wxEntryStart(argc, static_cast<wxChar**>(nullptr));
    }
    ~ConsoleApp() {
        if (started) wxEntryCleanup();
    }
    ConsoleApp(const ConsoleApp&) = delete;
    ConsoleApp& operator=(const ConsoleApp&) = delete;
    bool started = false;
};
