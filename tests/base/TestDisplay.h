#pragma once
// GUI tests share one X server. When it is busy (many test processes, large images), it can refuse a new
// connection for a moment: the connection is reset or its listen queue is full. The user-interface library
// opens the display once and gives up, so the display is opened here first, as GDK's default, waiting a
// bounded time while the server refuses; a display that never answers still fails.
#include <chrono>
#include <thread>

// The four GDK calls this needs (the GTK development headers are not among the build's packages).
extern "C" {
struct _GdkDisplay;
struct _GdkDisplayManager;
_GdkDisplay* gdk_display_get_default();
_GdkDisplay* gdk_display_open(const char* name);
_GdkDisplayManager* gdk_display_manager_get();
void gdk_display_manager_set_default_display(_GdkDisplayManager* manager, _GdkDisplay* display);
}

inline bool openTestDisplay(std::chrono::seconds patience = std::chrono::seconds(30)) {
    if (gdk_display_get_default()) return true;
    const auto end = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (_GdkDisplay* display = gdk_display_open(nullptr)) {
            gdk_display_manager_set_default_display(gdk_display_manager_get(), display);
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
