#pragma once

// The two calls the Windows-only code makes into the user-interface library, behind plain functions so
// that the code around them is compiled and tested for Windows where the library is not built for it.
// UserInterface.cpp makes them with the library; the Windows tests give their own.

namespace win {

// One yield of the library: the thread's pending messages, the library's pending events and one pass of
// idle work. A failure inside it leaves as an exception.
void yieldUserInterface();

// Hands the library the module whose instance it registers its window classes with.
void setUserInterfaceInstance(void* instance);

} // namespace win
