#pragma once

// The embedded user-interface application, kept out of headers so that only its own file includes the
// library: started once inside the host's process, pumped by its own 30 ms timer on the host's loop.
namespace host {

// Creates the application object and starts the library; false when it cannot start (no display).
bool startEmbeddedApp();
// Stops the idle timer and processes what is still pending.
void exitEmbeddedApp();
// The id of the idle timer's events, which are the only timer events the application acts on; 0 before
// the application has started.
int embeddedAppTimerId();

} // namespace host
