#pragma once
// What the X server's screen shows in a rectangle: without a compositor or window manager it holds exactly
// what the windows painted. Shared by the GUI harness and the window driver.
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace screenpixels {

// The part of the rectangle that is on the screen (the server refuses to read past its edges), once the
// server has done what it was asked.
inline wxImage read(Display* display, wxRect area) {
    if (!display) return wxImage();
    XSync(display, False);
    XWindowAttributes screen;
    if (!XGetWindowAttributes(display, DefaultRootWindow(display), &screen)) return wxImage();
    area.Intersect(wxRect(0, 0, screen.width, screen.height));
    if (area.IsEmpty()) return wxImage();
    XImage* x = XGetImage(display, DefaultRootWindow(display), area.x, area.y, unsigned(area.width),
                          unsigned(area.height), AllPlanes, ZPixmap);
    if (!x) return wxImage();
    wxImage image(area.width, area.height);
    for (int y = 0; y < area.height; ++y)
        for (int xx = 0; xx < area.width; ++xx) {
            const unsigned long p = XGetPixel(x, xx, y);
            image.SetRGB(xx, y, (p >> 16) & 255, (p >> 8) & 255, p & 255);
        }
    XDestroyImage(x);
    return image;
}

} // namespace screenpixels
