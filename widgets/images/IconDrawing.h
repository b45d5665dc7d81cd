#pragma once
// Icons drawn from shapes at build time: a shape says whether a point (in the icon's nominal pixels) is
// inside it, strokes paint or erase shapes in order, and each pixel is sampled 4 x 4 times so edges are
// smooth at any scale. The image generators of the widget library and the windows share it.
#include <wx/filename.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace icondraw {

using Shape = std::function<bool(double, double)>;

struct Stroke {
    Shape shape;
    unsigned char r, g, b;
    bool erase; // clears what earlier strokes painted
};

inline Shape circle(double cx, double cy, double radius) {
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; };
}

inline Shape ring(double cx, double cy, double radius, double width) {
    return [=](double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        return std::abs(d - radius) <= width / 2;
    };
}

inline Shape rect(double x0, double y0, double x1, double y1) {
    return [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}

inline Shape frame(double x0, double y0, double x1, double y1, double width) {
    return [=](double x, double y) {
        return rect(x0, y0, x1, y1)(x, y) && !rect(x0 + width, y0 + width, x1 - width, y1 - width)(x, y);
    };
}

inline Shape segment(double x0, double y0, double x1, double y1, double width) {
    return [=](double x, double y) {
        const double dx = x1 - x0, dy = y1 - y0;
        const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2;
    };
}

inline Shape polygon(std::vector<std::pair<double, double>> points) {
    return [points = std::move(points)](double x, double y) {
        bool inside = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const auto& a = points[i];
            const auto& b = points[j];
            if ((a.second > y) != (b.second > y) &&
                x < (b.first - a.first) * (y - a.second) / (b.second - a.second) + a.first)
                inside = !inside;
        }
        return inside;
    };
}

inline Shape both(Shape a, Shape b) {
    return [=](double x, double y) { return a(x, y) && b(x, y); };
}

inline Shape without(Shape a, Shape b) {
    return [=](double x, double y) { return a(x, y) && !b(x, y); };
}

// Draws the strokes, given in the icon's nominal pixels, at `scale` with 4 x 4 samples per pixel.
inline wxImage draw(int width, int height, int scale, const std::vector<Stroke>& strokes) {
    const int w = width * scale, h = height * scale;
    wxImage image(w, h);
    image.InitAlpha();
    const int n = 4;
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            double sum[3] = {0, 0, 0}, covered = 0;
            for (int sy = 0; sy < n; ++sy) {
                for (int sx = 0; sx < n; ++sx) {
                    const double x = (px + (sx + 0.5) / n) / scale, y = (py + (sy + 0.5) / n) / scale;
                    const Stroke* hit = nullptr;
                    for (const Stroke& s : strokes)
                        if (s.shape(x, y)) hit = s.erase ? nullptr : &s;
                    if (!hit) continue;
                    sum[0] += hit->r, sum[1] += hit->g, sum[2] += hit->b;
                    covered += 1;
                }
            }
            if (covered > 0)
                image.SetRGB(px, py, static_cast<unsigned char>(sum[0] / covered),
                             static_cast<unsigned char>(sum[1] / covered),
                             static_cast<unsigned char>(sum[2] / covered));
            else
                image.SetRGB(px, py, 0, 0, 0);
            image.SetAlpha(px, py, static_cast<unsigned char>(std::lround(covered * 255.0 / (n * n))));
        }
    }
    return image;
}

inline Stroke ink(Shape shape) {
    return Stroke{std::move(shape), 0, 0, 0, false};
}
inline Stroke paint(Shape shape, unsigned char r, unsigned char g, unsigned char b) {
    return Stroke{std::move(shape), r, g, b, false};
}
inline Stroke erase(Shape shape) {
    return Stroke{std::move(shape), 0, 0, 0, true};
}

// Writes a PNG, making its folder; a failure is told on the standard error stream under the program's name.
inline bool save(const wxImage& image, const wxString& path, const char* program) {
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    if (image.SaveFile(path, wxBITMAP_TYPE_PNG)) return true;
    std::fprintf(stderr, "%s: cannot write %s\n", program, static_cast<const char*>(path.utf8_str()));
    return false;
}

// Draws an icon at its nominal size and at twice it, for high-resolution screens, as
// "<stem>_<width>x<height>.png" in the folder (which ends in a separator).
inline bool saveSized(const wxString& folder, const char* stem, int width, int height,
                      const std::vector<Stroke>& strokes, const char* program) {
    bool ok = true;
    for (int scale : {1, 2})
        ok &= save(draw(width, height, scale, strokes),
                   folder + wxString::Format("%s_%dx%d.png", stem, width * scale, height * scale), program);
    return ok;
}

} // namespace icondraw
