#include "layers/filters/RecursiveBlur.h"

#include "engine/Filter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#define cimg_display 0
#include <CImg.h>

namespace limnex {

namespace {

// The coefficients of CImg's order-0 Deriche filter, computed exactly as CImg computes them.
struct Deriche {
    double a0, a1, a2, a3, b1, b2, coefp, coefn;

    explicit Deriche(float sigma) {
        const double nsigma = sigma;
        const double nnsigma = nsigma < 0.1f ? 0.1f : nsigma;
        const double alpha = 1.695f / nnsigma, ema = std::exp(-alpha), ema2 = std::exp(-2 * alpha);
        b1 = -2 * ema;
        b2 = ema2;
        const double k = (1 - ema) * (1 - ema) / (1 + 2 * alpha * ema - ema2);
        a0 = k;
        a1 = k * (alpha - 1) * ema;
        a2 = k * (alpha + 1) * ema;
        a3 = -k * ema2;
        coefp = (a0 + a1) / (1 + b1 + b2);
        coefn = (a2 + a3) / (1 + b1 + b2);
    }
};

constexpr int kLanes = 8;

// Filters up to kLanes lines at once, line l starting at base + l x lineStep with its samples sampleStep
// apart. Each line sees exactly CImg's operations in CImg's order (Neumann boundaries); running several
// independent lines side by side only hides the latency of the recursion.
void filterLines(unsigned char* base, ptrdiff_t lineStep, ptrdiff_t sampleStep, int lines, int n,
                 const Deriche& d, std::vector<double>& forward) {
    forward.resize(size_t(n) * kLanes);
    double yp[kLanes], yb[kLanes], xp[kLanes];
    for (int l = 0; l < lines; ++l) {
        xp[l] = base[l * lineStep];
        yb[l] = yp[l] = d.coefp * xp[l];
    }
    for (int m = 0; m < n; ++m) {
        const unsigned char* x = base + m * sampleStep;
        double* y = forward.data() + size_t(m) * kLanes;
        for (int l = 0; l < lines; ++l) {
            const double xc = x[l * lineStep];
            const double yc = y[l] = d.a0 * xc + d.a1 * xp[l] - d.b1 * yp[l] - d.b2 * yb[l];
            xp[l] = xc;
            yb[l] = yp[l];
            yp[l] = yc;
        }
    }
    double xn[kLanes], xa[kLanes], yn[kLanes], ya[kLanes];
    for (int l = 0; l < lines; ++l) {
        xn[l] = xa[l] = base[(n - 1) * sampleStep + l * lineStep];
        yn[l] = ya[l] = d.coefn * xn[l];
    }
    for (int m = n - 1; m >= 0; --m) {
        unsigned char* x = base + m * sampleStep;
        const double* y = forward.data() + size_t(m) * kLanes;
        for (int l = 0; l < lines; ++l) {
            const double xc = x[l * lineStep];
            const double yc = d.a2 * xn[l] + d.a3 * xa[l] - d.b1 * yn[l] - d.b2 * ya[l];
            xa[l] = xn[l];
            xn[l] = xc;
            ya[l] = yn[l];
            yn[l] = yc;
            x[l * lineStep] = static_cast<unsigned char>(static_cast<int>(y[l] + yc));
        }
    }
}

// Filters a group of kLanes rows (axis x) or columns (axis y) of every plane; Filter runs it over the
// groups as its rows.
class FilterFunctorDericheLines : public FilterFunctor {
public:
    FilterFunctorDericheLines(cimg_library::CImg<unsigned char>* planes, float sigma, bool alongRows)
        : FilterFunctor(nullptr, 0), m_planes(planes), m_deriche(sigma), m_alongRows(alongRows) {}

    void row(int group, int, int, size_t) {
        const int width = m_planes->width(), height = m_planes->height();
        const int lineCount = m_alongRows ? height : width;
        const int first = group * kLanes, lines = std::min(kLanes, lineCount - first);
        for (int c = 0; c < m_planes->spectrum(); ++c) {
            if (m_alongRows)
                filterLines(m_planes->data(0, first, 0, c), width, 1, lines, width, m_deriche, m_forward);
            else
                filterLines(m_planes->data(first, 0, 0, c), 1, width, lines, height, m_deriche, m_forward);
        }
    }

    cimg_library::CImg<unsigned char>* m_planes;
    Deriche m_deriche;
    bool m_alongRows;
    std::vector<double> m_forward;
};

int groups(int lines) {
    return (lines + kLanes - 1) / kLanes;
}

} // namespace

void recursiveBlur(cimg_library::CImg<unsigned char>& planes, float sigma) {
    if (sigma < 0.0f || planes.depth() != 1) {
        planes.blur(sigma, 1, false);
        return;
    }
    if (planes.is_empty() || sigma < 0.1f) return;
    // All rows first, then all columns, as CImg does.
    if (planes.width() > 1) {
        Filter<FilterFunctorDericheLines> rows(planes.width(), groups(planes.height()),
                                               FilterFunctorDericheLines(&planes, sigma, true));
        rows.doWork();
    }
    if (planes.height() > 1) {
        Filter<FilterFunctorDericheLines> columns(planes.height(), groups(planes.width()),
                                                  FilterFunctorDericheLines(&planes, sigma, false));
        columns.doWork();
    }
}

void recursiveBlur(unsigned char* planes, int width, int height, int planeCount, float sigma) {
    if (!planes || width <= 0 || height <= 0 || planeCount <= 0) return;
    cimg_library::CImg<unsigned char> shared(planes, unsigned(width), unsigned(height), 1,
                                             unsigned(planeCount), true);
    recursiveBlur(shared, sigma);
}

} // namespace limnex
