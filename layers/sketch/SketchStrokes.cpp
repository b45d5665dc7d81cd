/*
 * Turns the guide image into strokes and paints them. The band generator scans for unflagged
 * pixels, walks a line from each seed across the guide, blocks the pixels around an accepted line
 * and hands it to a sink; paintSketchLine() later draws one such line into the target. The guide,
 * scan order and levels must be ready before a generator is constructed. Generator and painter can
 * run side by side because the first writes flags and the stroke random numbers, while the second
 * writes target and coverage and draws its gaps from a generator of its own.
 */
#include "layers/sketch/SketchStrokes.h"

#include "engine/Image.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

namespace limnex {

using kt::geometry::Point2f;

namespace {

// Ties go up for negative values too: 2.5 gives 3 and −2.5 gives −2, whereas std::round would give
// −3.
int roundHalfUp(float v) {
    return int(std::floor(v + 0.5f));
}

using Offset = SketchDiscOffset;

// Disc offsets by integer radius, built once per band from the first spacing that needed that radius.
class DiscCache {
public:
    // Spacings 2.3 and 2.9 both have D = 3 and share whichever disc was built first, so the result
    // depends on the order of the calls. Each disc sits behind its own pointer, so growing m_discs
    // does not move a disc already handed out. A negative D gives an empty disc.
    const std::vector<Offset>& get(int D, float s) {
        if (D < 0) return m_none;
        if (size_t(D) >= m_discs.size()) m_discs.resize(size_t(D) + 1);
        std::unique_ptr<std::vector<Offset>>& disc = m_discs[size_t(D)];
        if (!disc) disc = std::make_unique<std::vector<Offset>>(sketchDiscOffsets(D, s));
        return *disc;
    }

private:
    std::vector<std::unique_ptr<std::vector<Offset>>> m_discs;
    const std::vector<Offset> m_none{};
};

// Keeps the scan position, the last accepted seed, the disc cache and the line count between calls
// of run(), so that a band cut into parts produces the same lines as one scanned in a single call.
class BandGenerator {
public:
    BandGenerator(LayerSketchSharedData& shared, int band, SketchRandom& random)
        : m_sd(shared), m_band(band), m_random(random), m_width(shared.m_width), m_height(shared.m_height) {
        // A fixed seed makes a band's draws independent of how many numbers the bands before it
        // used.
        m_random.seed(610);
        const SketchData& d = m_sd;
        m_outer = d.m_vertical ? sketchBandRange(d.m_yStart, d.m_yEnd, d.m_yStep, m_band)
                               : sketchBandRange(d.m_xStart, d.m_xEnd, d.m_xStep, m_band);
        m_done = m_outer.empty || m_width <= 0 || m_height <= 0;
        m_nextOuter = m_outer.first;
    }

    // Scans whole outer lines from where the last call stopped until `pixels` are scanned or the band ends.
    void run(const SketchLineSink& sink, size_t pixels) {
        if (m_done) return;
        m_sink = &sink;
        const SketchData& d = m_sd;
        const bool vertical = d.m_vertical;
        const int innerStart = vertical ? d.m_xStart : d.m_yStart;
        const int innerStep = vertical ? d.m_xStep : d.m_yStep;
        const int innerCount = vertical ? m_width : m_height;
        // Index distance between neighbours on the inner axis.
        const ptrdiff_t innerStride = vertical ? innerStep : ptrdiff_t(innerStep) * m_width;
        const int dmin = int(d.m_minDistance);
        unsigned char* flags = m_sd.m_flags.data();
        size_t scanned = 0;

        for (int o = m_nextOuter;; o += m_outer.step) {
            // Flag index of the first pixel on this outer line. With width 100, columns as outer
            // lines, o = 7 and innerStart = 99, base is 9907, and an inner step of −1 makes the
            // stride −100.
            const ptrdiff_t base =
                vertical ? ptrdiff_t(o) * m_width + innerStart : ptrdiff_t(innerStart) * m_width + o;
            int firstFree = 0;
            for (;;) {
                // Flags only ever gain bits, so pixels before the first free one stay taken for good.
                while (firstFree < innerCount && flags[base + firstFree * innerStride] != 0)
                    ++firstFree;
                // Each search restarts at the first free pixel, because an accepted line moves the
                // reference point and pixels passed over as too close may now qualify.
                int k = firstFree;
                int x = 0, y = 0;
                for (; k < innerCount; ++k) {
                    if (flags[base + k * innerStride] != 0) continue;
                    const int inner = innerStart + k * innerStep;
                    x = vertical ? inner : o;
                    y = vertical ? o : inner;
                    // Measured from the last accepted seed, with −1 meaning none yet. Distance on
                    // one axis is enough: with dmin 5 and a last seed at (10, 10), (13, 15)
                    // qualifies and (13, 14) does not.
                    if (m_prevX == -1 || std::abs(x - m_prevX) >= dmin || std::abs(y - m_prevY) >= dmin)
                        break;
                }
                if (k >= innerCount) break;
                if (!handleSeed(x, y)) {
                    m_done = true;
                    return;
                }
            }
            // Whole lines are counted, so the budget can be overrun: lines of 1080 pixels and a
            // budget of 2000 scan two lines, 2160 pixels.
            scanned += size_t(innerCount);
            // Tested before the budget, so that done() is already true when the last line also
            // uses up the budget.
            if (o == m_outer.last) {
                m_done = true;
                return;
            }
            if (scanned >= pixels) {
                m_nextOuter = o + m_outer.step;
                return;
            }
        }
    }

    bool done() const { return m_done; }
    int accepted() const { return m_accepted; }

private:
    using SketchData = LayerSketchSharedData;

    // Returns false when the sink asks to stop.
    bool handleSeed(int x0, int y0) {
        const SketchData& d = m_sd;
        unsigned char* flags = m_sd.m_flags.data();
        // Marked before the walk, whatever its outcome. A rejected seed is therefore not tried
        // again, and the search in run() ends because every call uses up a free pixel.
        flags[size_t(y0) * m_width + x0] |= SketchData::kSeedUsed;

        auto line = boost::shared_ptr<LayerSketchLine>(new LayerSketchLine);
        // The variance is in degrees either side of the main direction. Each seed takes two draws,
        // and an accepted line two more for its radii; changing their number or order changes all
        // later strokes of the band.
        const float a = float(double(d.m_directionVariance / 180.0f) * M_PI);
        const float u1 = m_random.uniform();
        const float theta = d.m_directionRadians + (2.0f * a * u1 - a);
        const float ct = std::cos(theta), st = std::sin(theta);
        const float u2 = m_random.uniform();
        const float v = d.m_maxLengthVariance;
        // A maximum length of 100 with variance 0.2 gives 80 to 120, but not less than the minimum
        // length.
        const float L = std::max(d.m_maxLength * (2.0f * v * u2 + (1.0f - v)), d.m_minLength);

        const unsigned char* R = d.guidePlane(0);
        const unsigned char* G = d.guidePlane(1);
        const unsigned char* B = d.guidePlane(2);
        const int levelSpan = d.m_highLevel - d.m_lowLevel;
        m_pixels.clear();
        int cx = x0, cy = y0;
        float t = 0.0f;
        SketchColor seedColor;
        for (;;) {
            const size_t i = size_t(cy) * m_width + cx;
            const int r = R[i], g = G[i], b = B[i];
            // The darker the guide, the closer the spacing. With levels 50 to 150, a mean of 100
            // gives f = 0.5, and distances of 2 and 6 then give s = 4 and D = 4.
            const int q = int(float(r + g + b) / 3.0f);
            const float f = float(std::max(std::min(q, d.m_highLevel) - d.m_lowLevel, 0)) / float(levelSpan);
            const float s = float((1.0 - double(f)) * double(d.m_minDistance) + double(f * d.m_maxDistance));
            const int D = int(std::ceil(s));
            bool blocked = false;
            for (const Offset& off : m_discs.get(D, s)) {
                const int px = cx + off.dx, py = cy + off.dy;
                if (px < 0 || px >= m_width || py < 0 || py >= m_height) continue;
                const size_t n = size_t(py) * m_width + px;
                if (flags[n] & SketchData::kBlocked) {
                    blocked = true;
                    break;
                }
                // Collected rather than flagged at once: neighbouring discs of one line overlap,
                // so the line would otherwise block itself, and a rejected line must leave no
                // blocked pixels behind.
                m_pixels.push_back(n);
            }
            if (blocked) break;
            const SketchColor c{float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f};
            if (!line->m_colors.empty()) {
                // Compared with the seed's colour, not the previous sample's, so a slow drift
                // along a gradient ends the line as well.
                const float variation = (std::fabs(c.r - seedColor.r) + std::fabs(c.g - seedColor.g) +
                                         std::fabs(c.b - seedColor.b)) /
                                        3.0f;
                if (variation > d.m_maxColorVariation) break;
            } else {
                seedColor = c;
            }
            line->addColor(t, c);

            // At least one pixel, or a spacing of 0 would keep the walk on the same spot for ever.
            const int step = std::max(D, 1);
            int nx, ny;
            // Advances by whole pixels on the dominant axis, which also keeps the divisor away
            // from zero. The other coordinate is computed from the seed each time, so rounding
            // does not add up. From (10, 10) with direction (0.8, 0.6) and step 4, nx is 14, t is
            // 5 and ny is 13.
            if (std::fabs(ct) > std::fabs(st)) {
                nx = ct > 0.0f ? cx + step : cx - step;
                t = float(nx - x0) / ct;
                ny = roundHalfUp(float(y0) + st * t);
            } else {
                ny = st > 0.0f ? cy + step : cy - step;
                t = float(ny - y0) / st;
                nx = roundHalfUp(float(x0) + ct * t);
            }
            if (nx < 0 || ny < 0 || nx >= m_width || t >= L || ny >= m_height) break;
            cx = nx;
            cy = ny;
        }

        // With a minimum length of 0, a seed whose first disc is blocked would pass the length
        // test, hence the second condition. Returning true lets the scan go on.
        if (t < d.m_minLength || line->m_colors.empty()) return true;

        for (size_t n : m_pixels)
            flags[n] |= SketchData::kBlocked;
        const float w = d.m_radiusVariance;
        const float u3 = m_random.uniform();
        // A radius of 8 with variance 0.25 gives 6 to 10.
        line->m_startRadius = std::max(0.0f, d.m_startRadius * (2.0f * w * u3 + (1.0f - w)));
        const float u4 = m_random.uniform();
        line->m_endRadius = std::max(0.0f, d.m_endRadius * (2.0f * w * u4 + (1.0f - w)));
        line->m_maxRadius = std::max(line->m_startRadius, line->m_endRadius);
        Point2f start{float(x0), float(y0)};
        Point2f end{float(x0) + ct * t, float(y0) + st * t};
        // The painter puts its cap centres one radius inside the ends. Moving the ends outwards by
        // that radius places the centres on the seed and on the end of the walk, so the caps reach
        // beyond them.
        if (d.m_extremitiesOverlap) {
            start = {start.x - line->m_startRadius * ct, start.y - line->m_startRadius * st};
            end = {end.x + line->m_endRadius * ct, end.y + line->m_endRadius * st};
        }
        line->set(start, end);
        // Band and index seed the painter's fill gaps, which makes them independent of the thread
        // that paints the line.
        line->m_band = uint32_t(m_band);
        line->m_index = uint32_t(m_accepted);
        ++m_accepted;
        m_prevX = x0;
        m_prevY = y0;
        return (*m_sink)(std::move(line));
    }

    LayerSketchSharedData& m_sd;
    const int m_band;
    SketchRandom& m_random;
    const SketchLineSink* m_sink = nullptr;
    const int m_width;
    const int m_height;
    DiscCache m_discs;
    std::vector<size_t> m_pixels;
    int m_prevX = -1;
    int m_prevY = -1;
    int m_accepted = 0;
    SketchBandRange m_outer;
    int m_nextOuter = 0;
    bool m_done = false;
};

} // namespace

class SketchBandGenerator::Impl : public BandGenerator {
public:
    using BandGenerator::BandGenerator;
};

SketchBandGenerator::SketchBandGenerator(LayerSketchSharedData& shared, int band, SketchRandom& random)
    : m_impl(std::make_unique<Impl>(shared, band, random)) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
SketchBandGenerator::~SketchBandGenerator() = default;

void SketchBandGenerator::run(const SketchLineSink& sink, size_t pixels) {
    m_impl->run(sink, pixels);
}

bool SketchBandGenerator::done() const {
    return m_impl->done();
}

int SketchBandGenerator::accepted() const {
    return m_impl->accepted();
}

std::vector<SketchDiscOffset> sketchDiscOffsets(int D, float s) {
    std::vector<SketchDiscOffset> disc;
    if (D == 0) {
        disc.push_back({0, 0});
    } else if (D > 0) {
        const float s2 = s * s;
        // Both loops stop before +D. For s = 2 the offset (−2, 0) is included and (2, 0) is not,
        // giving 11 offsets.
        for (int dy = -D; dy < D; ++dy)
            for (int dx = -D; dx < D; ++dx)
                if (float(dx * dx + dy * dy) <= s2) disc.push_back({dx, dy});
    }
    return disc;
}

SketchBandRange sketchBandRange(int start, int end, int step, int band, int bands) {
    SketchBandRange range;
    range.step = step;
    const int span = std::abs(end - start);
    const float q = float(span) / float(bands);
    const float whole = std::floor(q);
    // Rounds the band width to the nearest whole line; the last band takes what is left. With 105
    // lines in 10 bands B is 11, so band 8 covers 88 to 98 and band 9 covers 99 to 104. With 5
    // lines B is 1 and bands 5 to 9 are empty; with 4 lines B is 0 and the last band takes them
    // all.
    const int B = int(whole) + (q - whole >= 0.5f ? 1 : 0);
    const bool lastBand = band >= bands - 1;
    if (step > 0) {
        // Positions start … end − 1.
        const long long lo = start + (long long)B * band;
        const long long hiExcl = lastBand ? end : std::min<long long>(lo + B, end);
        if (lo >= hiExcl) return range;
        range.first = int(lo);
        range.last = int(hiExcl - 1);
    } else {
        // Positions start down to end, both included.
        const long long hi = start - (long long)B * band;
        const long long lo = lastBand ? end : std::max<long long>(hi - B, end);
        if (hi < lo || hi < end) return range;
        range.first = int(hi);
        range.last = int(lo);
    }
    range.empty = false;
    return range;
}

int generateSketchBand(LayerSketchSharedData& shared, int band, SketchRandom& random,
                       const SketchLineSink& sink) {
    // Checked before the generator is built, so a call that is turned away leaves the random
    // numbers untouched.
    if (band < 0 || band >= kSketchBands || shared.m_width <= 0 || shared.m_height <= 0) return 0;
    SketchBandGenerator generator(shared, band, random);
    generator.run(sink);
    return generator.accepted();
}

// Works in two passes: the first collects candidate pixels in a bitset, the second tests each at
// its centre and blends it. Target and coverage are read and written without a lock, so callers
// must not paint overlapping lines at the same time, and must paint them in generation order.
void paintSketchLine(const LayerSketchLine& line, LayerSketchSharedData& shared,
                     SketchPaintScratch& scratch) {
    if (line.m_colors.empty()) return;
    const float R = line.m_maxRadius;
    // Written as a negated comparison so that a radius that is not a number is turned away too.
    if (!(2.0f * R > 0.0f)) return;
    const float len = line.m_length;
    const float rs = line.m_startRadius, re = line.m_endRadius;
    const float ux = line.m_direction.x, uy = line.m_direction.y;
    const Point2f s0 = line.m_start, s1 = line.m_end;
    const Point2f c0{s0.x + rs * ux, s0.y + rs * uy};
    const Point2f c1{s1.x - re * ux, s1.y - re * uy};
    const int width = shared.m_width, height = shared.m_height;

    // Pixels under the stroke: the four pixels around every sample of a grid laid along the axis, the caps
    // rounded. Visited by column, then row; pixels outside the image are left out. A bitset over the
    // stroke's bounding box (column after column) collects them, so they come out in order without sorting.
    if (!(len > 0.0f)) return;
    // One pixel more than the radius, since each sample is rounded outwards to its neighbours.
    const float reach = R + 1.0f;
    const int bx0 = std::max(0, int(std::floor(std::min(s0.x, s1.x) - reach)));
    const int by0 = std::max(0, int(std::floor(std::min(s0.y, s1.y) - reach)));
    const int bx1 = std::min(width - 1, int(std::ceil(std::max(s0.x, s1.x) + reach)));
    const int by1 = std::min(height - 1, int(std::ceil(std::max(s0.y, s1.y) + reach)));
    if (bx0 > bx1 || by0 > by1) return;
    const size_t columns = size_t(bx1 - bx0 + 1);
    // Rounded up to whole 64-bit words: 70 rows need two.
    const size_t wordsPerColumn = size_t(by1 - by0 + 1 + 63) / 64;
    std::vector<uint64_t>& bits = scratch.pixels;
    bits.assign(columns * wordsPerColumn, 0);
    bool any = false;
    {
        const float rs2 = rs * rs, re2 = re * re;
        const float left = float(bx0), right = float(bx1), bottom = float(by0), top = float(by1);
        // Runs across the stroke from +R in steps of one pixel; a radius of 1.5 gives the offsets
        // 1.5, 0.5 and −0.5.
        for (int j = 0; float(j) < 2.0f * R; ++j) {
            const float ox = s0.x + (R - float(j)) * uy;
            const float oy = s0.y + (R - float(j)) * -ux;
            for (int i = 0; float(i) < len; ++i) {
                const float fi = float(i);
                const float px = ox + fi * ux, py = oy + fi * uy;
                if (fi < rs) {
                    const float dx = px - c0.x, dy = py - c0.y;
                    if (dx * dx + dy * dy > rs2) continue;
                } else if (fi > len - re) {
                    const float dx = px - c1.x, dy = py - c1.y;
                    if (dx * dx + dy * dy > re2) continue;
                }
                const float xs[2] = {std::floor(px), std::ceil(px)};
                const float ys[2] = {std::floor(py), std::ceil(py)};
                for (float x : xs) {
                    if (x < left || x > right) continue;
                    const size_t column = size_t(int(x) - bx0) * wordsPerColumn;
                    for (float y : ys) {
                        if (y < bottom || y > top) continue;
                        const size_t row = size_t(int(y) - by0);
                        // Row 70 sets bit 6 of the column's second word.
                        bits[column + row / 64] |= uint64_t(1) << (row % 64);
                        any = true;
                    }
                }
            }
        }
    }
    if (!any) return;

    const float la = line.m_lineEquation[0], lb = line.m_lineEquation[1], lc = line.m_lineEquation[2],
                ld = line.m_lineEquation[3];
    const float startOpacity = shared.m_strokeStartOpacity, endOpacity = shared.m_strokeEndOpacity;
    const float weight = shared.m_strokeWeight;
    const float fill = shared.m_strokeFill;
    const float mix = shared.m_colorMix;
    const SketchColor& seed = line.m_colors.front().color;
    const SketchColor custom{shared.m_customColor[0], shared.m_customColor[1], shared.m_customColor[2]};
    const int channels = shared.m_target.channels;
    unsigned char* target = shared.m_target.data;
    unsigned char* coverage = shared.m_coverage.data();
    SketchFillRandom random(line.m_band, line.m_index);

    for (size_t word = 0; word < bits.size(); ++word) {
        // Clearing the lowest set bit each time yields the rows in ascending order. This order has
        // to stay fixed, because the fill draws are taken pixel by pixel.
        for (uint64_t w = bits[word]; w != 0; w &= w - 1) {
            const int x = bx0 + int(word / wordsPerColumn);
            const int y = by0 + int((word % wordsPerColumn) * 64 + size_t(__builtin_ctzll(w)));
            const float qx = float(x) + 0.5f, qy = float(y) + 0.5f;
            const float a = std::min((qx - s0.x) * ux + (qy - s0.y) * uy, len);
            const float p = std::fabs(la * qx + lb * qy + lc) / ld;
            const float f = a / len;
            // The radius changes linearly along the axis: from 4 to 2 it is 3 halfway, and a pixel
            // 3.5 from the axis is dropped there.
            const float r = rs * (1.0f - f) + re * f;
            // A zero local radius covers no area (and would divide by zero below).
            if (p > r || !(r > 0.0f)) continue;
            const float o = (1.0f - f) * startOpacity + f * endOpacity;
            float dist;
            // In the caps the distance is taken from the cap centre, so the opacity fades in
            // rings; along the body it is taken from the axis. Limiting it to r keeps the ratio at
            // 1 or below.
            if (rs > a || a > len - re) {
                const Point2f& centre = rs > a ? c0 : c1;
                const float dx = qx - centre.x, dy = qy - centre.y;
                const float d2 = dx * dx + dy * dy;
                dist = d2 < FLT_EPSILON ? 0.0f : std::sqrt(d2);
                dist = std::min(dist, r);
            } else {
                dist = p;
            }
            const float ratio = dist / r;
            // Weights 1 and 2 avoid the cost of pow. At half the radius, weight 2 gives a falloff
            // of 0.25 and thus 75% of the opacity; weight 0 gives 1 everywhere, so alpha is 0.
            const float falloff = weight == 2.0f   ? ratio * ratio
                                  : weight == 1.0f ? ratio
                                                   : std::pow(ratio, weight);
            const float alpha = std::clamp(o * (1.0f - falloff), 0.0f, 1.0f);
            // With fill 0.3 and alpha 0.5 about 80% of such pixels are painted, so gaps gather
            // where the stroke is faint. A fill of 1 or more takes no draws.
            if (fill < 1.0f && random.uniform() > fill + alpha) continue;

            SketchColor c;
            if (shared.m_useCustomColor) {
                c = custom;
            } else {
                c = line.colorAt(a);
                if (mix > 0.0f) {
                    c.r = c.r * (1.0f - mix) + seed.r * mix;
                    c.g = c.g * (1.0f - mix) + seed.g * mix;
                    c.b = c.b * (1.0f - mix) + seed.b * mix;
                }
            }
            const size_t n = size_t(y) * size_t(width) + size_t(x);
            unsigned char* px = target + n * size_t(channels);
            // Coverage left by earlier strokes, read before this stroke adds its own.
            const float k = float(coverage[n]) / 255.0f;
            const float in[3] = {c.r, c.g, c.b};
            float out[3];
            for (int ch = 0; ch < 3; ++ch) {
                const float dch = float(px[ch]) / 255.0f;
                const float normal = in[ch] * alpha + dch * (1.0f - alpha);
                // Pen strokes darken where they cross: the more coverage, the more the multiplied
                // colour counts, though it is held at 75% of the normal blend or above. With
                // target 0.5, ink 0.4, alpha 1 and k = 0.5, normal is 0.4, m is 0.3 and the result
                // 0.375.
                if (shared.m_strokeBlend == 1) {
                    const float multiplied = dch * (1.0f - alpha) + alpha * dch * in[ch];
                    const float m = std::max(multiplied, 0.75f * normal);
                    out[ch] = normal * (1.0f - k * k) + m * (k * k);
                } else {
                    out[ch] = normal;
                }
            }
            // Applied after blending, so the picture under the stroke loses its colour here too.
            if (shared.m_greyscale) {
                const float grey = (out[0] + out[1] + out[2]) / 3.0f;
                out[0] = out[1] = out[2] = grey;
            }
            for (int ch = 0; ch < 3; ++ch)
                px[ch] = Image::toByte(out[ch]);
            coverage[n] = Image::toByte(alpha + k);
        }
    }
}

} // namespace limnex
