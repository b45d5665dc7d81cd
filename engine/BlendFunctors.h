#pragma once

#include "engine/BlendMode.h"
#include "engine/Filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace limnex {

// Mode values in byte units (0..255 nominal, unclamped) from a base byte B and a top byte T. The modes that
// work on normalised values scale their result r by 255.
namespace blendop {
inline float norm(float v) {
    return v / 255.0f;
}

struct Normal {
    static constexpr BlendMode mode = BlendNormal;
    static float value(float, float T) { return T; }
};
struct Add {
    static constexpr BlendMode mode = BlendAdd;
    static float value(float B, float T) { return T + B; }
};
struct Subtract {
    static constexpr BlendMode mode = BlendSubtract;
    static float value(float B, float T) { return B - T; }
};
struct Difference {
    static constexpr BlendMode mode = BlendDifference;
    static float value(float B, float T) { return std::fabs(B - T); }
};
struct Multiply {
    static constexpr BlendMode mode = BlendMultiply;
    static float value(float B, float T) { return 255.0f * (norm(T) * norm(B)); }
};
struct Screen {
    static constexpr BlendMode mode = BlendScreen;
    static float value(float B, float T) { return 255.0f * (1.0f - (1.0f - norm(T)) * (1.0f - norm(B))); }
};
struct Overlay {
    static constexpr BlendMode mode = BlendOverlay;
    static float value(float B, float T) {
        const float b = norm(B), t = norm(T);
        return 255.0f * (b < 0.5f ? 2.0f * b * t : 1.0f - 2.0f * (1.0f - b) * (1.0f - t));
    }
};
struct HardLight {
    static constexpr BlendMode mode = BlendHardLight;
    static float value(float B, float T) {
        const float b = norm(B), t = norm(T);
        return 255.0f * (t < 0.5f ? 2.0f * t * b : 1.0f - 2.0f * (1.0f - t) * (1.0f - b));
    }
};
struct ColorBurn {
    static constexpr BlendMode mode = BlendColorBurn;
    static float value(float B, float T) {
        const float t = norm(T);
        if (!(t > std::numeric_limits<float>::epsilon())) return 0.0f;
        return 255.0f * (1.0f - (B / -255.0f + 1.0f) / t);
    }
};

// The mixed value clamped to 0..255 and truncated into a byte. Truncating first gives the same byte (mode
// values stay far inside the int range) and lets the clamp compile to branch-free moves.
inline unsigned char store(float x) {
    int v = static_cast<int>(x);
    v = v < 0 ? 0 : v;
    v = v > 255 ? 255 : v;
    return static_cast<unsigned char>(v);
}

// Calls f with the operation type of mode (f(Normal()) for BlendNormal, ...); false for a value outside the
// enumeration.
template <typename F> bool withMode(BlendMode mode, F&& f) {
    switch (mode) {
    case BlendNormal:
        f(Normal());
        return true;
    case BlendAdd:
        f(Add());
        return true;
    case BlendSubtract:
        f(Subtract());
        return true;
    case BlendDifference:
        f(Difference());
        return true;
    case BlendMultiply:
        f(Multiply());
        return true;
    case BlendScreen:
        f(Screen());
        return true;
    case BlendOverlay:
        f(Overlay());
        return true;
    case BlendHardLight:
        f(HardLight());
        return true;
    case BlendColorBurn:
        f(ColorBurn());
        return true;
    }
    return false;
}

// The merged alpha of a four-channel base under a four-channel top: (AT + AB) x o + AB x (1 - o), that is
// AB + o x AT capped at 255.
inline unsigned char mergeAlpha(unsigned char AB, unsigned char AT, float opacity, float inverse) {
    const float b = AB, t = AT;
    return store((t + b) * opacity + b * inverse);
}

// mergeAlpha over the fourth bytes of a run of pixels.
void mergeAlphaRun(unsigned char* base, const unsigned char* top, size_t pixels, float opacity);

// The mode values of every (B, T) pair, indexed B x 256 + T. The value depends only on the two bytes, so
// one table per mode serves every run; it is built on first use and kept.
const float* modeTable(BlendMode mode);

// The plain-form result of every (B, T) pair for one opacity, indexed B x 256 + T: the whole blend as one
// lookup per byte. The last table of each mode is kept for the next run.
std::shared_ptr<const std::vector<unsigned char>> mixTable(BlendMode mode, float opacity);

// The plain form over count bytes of base and top in vector lanes, for the modes whose arithmetic beats
// the table there: the form for the running processor, or nullptr when the mode or the processor has none.
// Picked once per pass, not per row.
typedef void (*MixRun)(unsigned char* base, const unsigned char* top, size_t count, float opacity);
MixRun mixRunForm(BlendMode mode);

// The alpha-weighted form over pixels of a base with baseChannels channels (three or four) and a
// four-channel top, in vector lanes, with mergeAlpha (four-channel base only) also the merged alpha; nullptr
// when the processor or the layout has none.
typedef void (*MixAlphaRun)(unsigned char* base, const unsigned char* top, size_t pixels, float opacity,
                            bool mergeAlpha);
MixAlphaRun mixAlphaRunForm(BlendMode mode, size_t baseChannels);

// What the alpha-weighted form reads where no vector form serves: the mode values (modeTable), the weight a
// of every alpha byte, the whole blend of an opaque top byte (mixTable) and whether a clear top pixel may
// keep the base as it is (any finite opacity).
struct AlphaTables {
    const float* modes;
    const float* weights;
    const unsigned char* mixes;
    bool skipClear;
};

// The alpha-weighted form of the base's first three channels over pixels of a base with baseChannels
// channels and a four-channel top, from the tables.
void mixAlphaRunTables(unsigned char* base, const unsigned char* top, size_t pixels, size_t baseChannels,
                       const AlphaTables& tables);
} // namespace blendop

// Blends a top image without alpha onto the base: x = M x o + B x (1 - o) for the first m_channelCount
// channels; the base's other channels (its alpha) stay.
template <typename Mode> class FilterFunctorBlendPlain : public FilterFunctor {
public:
    float m_opacity;
    float m_inverseOpacity;
    int m_channelCount;

    FilterFunctorBlendPlain(unsigned char* base, int baseChannels, const unsigned char* top, int topChannels,
                            float opacity)
        : FilterFunctor(base, baseChannels, top, topChannels), m_opacity(opacity),
          m_inverseOpacity(1.0f - opacity), m_channelCount(std::min(3, std::min(baseChannels, topChannels))),
          m_table(blendop::mixTable(Mode::mode, opacity)), m_lookup(m_table->data()),
          m_wide(blendop::mixRunForm(Mode::mode)) {}

    void operator()(int, int, size_t index) {
        unsigned char* b = m_data + index * size_t(m_channels);
        const unsigned char* t = m_data2 + index * size_t(m_channels2);
        for (int c = 0; c < m_channelCount; ++c)
            b[c] = m_lookup[size_t(b[c]) << 8 | t[c]];
    }

    void row(int y, int x0, int x1, size_t index0) {
        const size_t n = size_t(x1 - x0);
        unsigned char* b = m_data + index0 * size_t(m_channels);
        const unsigned char* t = m_data2 + index0 * size_t(m_channels2);
        const unsigned char* lookup = m_lookup;
        if (m_channels == m_channels2 && m_channels == m_channelCount) {
            // Same layout and every channel blended: one run over contiguous bytes.
            const size_t bytes = n * size_t(m_channels);
            if (m_wide) return m_wide(b, t, bytes, m_opacity);
            for (size_t i = 0; i < bytes; ++i)
                b[i] = lookup[size_t(b[i]) << 8 | t[i]];
        } else if (m_channelCount == 3) {
            const size_t cb = size_t(m_channels), ct = size_t(m_channels2);
            for (size_t i = 0; i < n; ++i, b += cb, t += ct) {
                b[0] = lookup[size_t(b[0]) << 8 | t[0]];
                b[1] = lookup[size_t(b[1]) << 8 | t[1]];
                b[2] = lookup[size_t(b[2]) << 8 | t[2]];
            }
        } else {
            size_t index = index0;
            for (int x = x0; x < x1; ++x, ++index)
                (*this)(x, y, index);
        }
    }

private:
    std::shared_ptr<const std::vector<unsigned char>> m_table;
    const unsigned char* m_lookup;
    blendop::MixRun m_wide;
};

// Blends a four-channel top image onto the base, weighted by the top's alpha: a = A / 255 x o and
// x = M x a + B x (1 - a) for the base's colour channels. With mergeAlpha, a four-channel base's alpha
// becomes blendop::mergeAlpha of the two in the same pass.
template <typename Mode> class FilterFunctorBlendAlpha : public FilterFunctor {
public:
    float m_opacity;
    int m_channelCount;
    bool m_mergeAlpha;

    FilterFunctorBlendAlpha(unsigned char* base, int baseChannels, const unsigned char* top, int topChannels,
                            float opacity, bool mergeAlpha = false)
        : FilterFunctor(base, baseChannels, top, topChannels), m_opacity(opacity),
          m_channelCount(std::min(3, baseChannels)), m_mergeAlpha(mergeAlpha && baseChannels == 4),
          m_modes(blendop::modeTable(Mode::mode)), m_mixes(blendop::mixTable(Mode::mode, opacity)),
          m_mix(m_mixes->data()), m_skipClear(std::isfinite(opacity)),
          m_wide(topChannels == 4 ? blendop::mixAlphaRunForm(Mode::mode, size_t(baseChannels)) : nullptr) {
        for (int A = 0; A < 256; ++A)
            m_weights[A] = blendop::norm(float(A)) * opacity;
    }

    void operator()(int, int, size_t index) {
        unsigned char* b = m_data + index * size_t(m_channels);
        const unsigned char* t = m_data2 + index * size_t(m_channels2);
        const float a = blendop::norm(t[3]) * m_opacity;
        const float ia = 1.0f - a;
        for (int c = 0; c < m_channelCount; ++c)
            b[c] = mix(m_modes, b[c], t[c], a, ia);
        if (m_mergeAlpha) b[3] = blendop::mergeAlpha(b[3], t[3], m_opacity, 1.0f - m_opacity);
    }

    void row(int y, int x0, int x1, size_t index0) {
        if (m_channelCount != 3 || m_channels2 != 4) {
            size_t index = index0;
            for (int x = x0; x < x1; ++x, ++index)
                (*this)(x, y, index);
            return;
        }
        const size_t n = size_t(x1 - x0);
        const size_t cb = size_t(m_channels);
        unsigned char* b = m_data + index0 * cb;
        const unsigned char* t = m_data2 + index0 * 4;
        if (m_wide) return m_wide(b, t, n, m_opacity, m_mergeAlpha);
        if (m_mergeAlpha) blendop::mergeAlphaRun(b, t, n, m_opacity);
        blendop::mixAlphaRunTables(b, t, n, cb, {m_modes, m_weights, m_mix, m_skipClear});
    }

private:
    const float* m_modes;
    std::shared_ptr<const std::vector<unsigned char>> m_mixes;
    const unsigned char* m_mix;
    bool m_skipClear;
    blendop::MixAlphaRun m_wide;
    float m_weights[256]; // a for every alpha byte

    static unsigned char mix(const float* modes, unsigned char base, unsigned char top, float a, float ia) {
        return blendop::store(modes[size_t(base) << 8 | top] * a + float(base) * ia);
    }
};

using FilterFunctorMix = FilterFunctorBlendPlain<blendop::Normal>;
using FilterFunctorOverlay = FilterFunctorBlendPlain<blendop::Overlay>;
using FilterFunctorMultiply = FilterFunctorBlendPlain<blendop::Multiply>;
using FilterFunctorAdd = FilterFunctorBlendPlain<blendop::Add>;
using FilterFunctorSubtract = FilterFunctorBlendPlain<blendop::Subtract>;
using FilterFunctorDifference = FilterFunctorBlendPlain<blendop::Difference>;
using FilterFunctorHardLight = FilterFunctorBlendPlain<blendop::HardLight>;
using FilterFunctorScreen = FilterFunctorBlendPlain<blendop::Screen>;
using FilterFunctorColorBurn = FilterFunctorBlendPlain<blendop::ColorBurn>;

using FilterFunctorMixAlpha = FilterFunctorBlendAlpha<blendop::Normal>;
using FilterFunctorOverlayAlpha = FilterFunctorBlendAlpha<blendop::Overlay>;
using FilterFunctorMultiplyAlpha = FilterFunctorBlendAlpha<blendop::Multiply>;
using FilterFunctorAddAlpha = FilterFunctorBlendAlpha<blendop::Add>;
using FilterFunctorSubtractAlpha = FilterFunctorBlendAlpha<blendop::Subtract>;
using FilterFunctorDifferenceAlpha = FilterFunctorBlendAlpha<blendop::Difference>;
using FilterFunctorHardLightAlpha = FilterFunctorBlendAlpha<blendop::HardLight>;
using FilterFunctorScreenAlpha = FilterFunctorBlendAlpha<blendop::Screen>;
using FilterFunctorColorBurnAlpha = FilterFunctorBlendAlpha<blendop::ColorBurn>;

// Merges the top's alpha into the base's (both four channels) as a pass of its own, blendop::mergeAlpha per
// pixel; the alpha-weighted blends do the same within their own pass.
class FilterFunctorAddChannel : public FilterFunctor {
public:
    int m_channel = 3;
    float m_opacity;
    float m_inverseOpacity;

    FilterFunctorAddChannel(unsigned char* base, const unsigned char* top, float opacity)
        : FilterFunctor(base, 4, top, 4), m_opacity(opacity), m_inverseOpacity(1.0f - opacity) {}

    void operator()(int, int, size_t index) {
        const size_t i = index * 4 + size_t(m_channel);
        m_data[i] = blendop::mergeAlpha(m_data[i], m_data2[i], m_opacity, m_inverseOpacity);
    }
};

} // namespace limnex
