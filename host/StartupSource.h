#pragma once

// The Ruby source evaluated once at start-up: observer classes and the tool class that forward the host's
// callbacks to the module functions, the menu helper, the application observer, the per-model observer
// set (attached at most once per host model) and the 0.1 second host timer.
namespace host {
extern const char* const kStartupSource;
} // namespace host
