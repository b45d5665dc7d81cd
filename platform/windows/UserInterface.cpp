#include "platform/windows/UserInterface.h"

#include <wx/app.h>
#ifdef _WIN32
#include <wx/msw/init.h>
#endif

namespace win {

void yieldUserInterface() {
    // Through the application object of whichever kind there is: wxYield would take it for a GUI one.
    if (wxAppConsole* app = wxAppConsole::GetInstance()) app->Yield();
}

void setUserInterfaceInstance(void* instance) {
#ifdef _WIN32
    wxSetInstance(static_cast<HINSTANCE>(instance));
#else
    // The GTK port has no instance handle.
    (void)instance;
#endif
}

} // namespace win
