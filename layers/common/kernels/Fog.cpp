#include "layers/common/kernels/Fog.h"

#include "engine/simd/Lanes.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>

namespace limnex::fog {

namespace {

// The fog of a run in lanes of N, pixels for the fog factors and bytes for the blend; the tails, single
// pixels and pixels of other than three or four channels in one lane.
template <typename Op> struct FogLanes {
    // The fog factors of the N pixels from `first` on: the scene distance, the clamp and the curve, with
    // branches as selections.
    template <int N> static typename lanes::Of<N>::F factors(const FogRow& fog, size_t first) {
        using L = lanes::Of<N>;
        using F = typename L::F;
        using I = typename L::I;
        const F d = L::load(fog.depth + first);
        F z = 2.0f * fog.nearPlane * fog.farPlane /
              (fog.nearPlane + fog.farPlane - (2.0f * d - 1.0f) * (fog.farPlane - fog.nearPlane));
        // Planes that give no finite distance (a parallel projection) give the far plane.
        const I finite = (F)((I)z & 0x7fffffff) <= FLT_MAX;
        z = L::pick(finite, z, L::splat(fog.farPlane));
        const F t = (z - fog.start) / fog.range;
        return Op::apply(L::pick(t > 0.0f, L::min(t, L::splat(1.0f)), F{}) * fog.amount);
    }

    // N bytes blended towards their fog colour by their factor, held to 0..255 (NaN giving 0).
    template <int N> static void blend(uint8_t* p, const float* colour, const float* factor) {
        using L = lanes::Of<N>;
        using F = typename L::F;
        const F f = L::load(factor);
        const F x = L::load(colour) * f + L::toFloat(L::widen(p)) * (1.0f - f);
        const F low = L::pick(x > 0.0f, x, F{});
        L::narrow(p, L::toInt(L::pick(low < 255.0f, low, L::splat(255.0f))));
    }

    // Pixels of Channels bytes in chunks: the factors first, then one flat run over the bytes, each byte
    // with its own colour and factor (alpha with factor 0, which gives it back).
    template <int N, size_t Channels> static void chunks(const FogRow& fog) {
        constexpr size_t kChunk = 64;
        float colour[kChunk * Channels], factor[kChunk], perByte[kChunk * Channels];
        for (size_t i = 0; i < kChunk * Channels; ++i)
            colour[i] = i % Channels < 3 ? float(fog.rgb[i % Channels]) : 0.0f;
        for (size_t first = 0; first < fog.count; first += kChunk) {
            const size_t n = std::min(kChunk, fog.count - first);
            size_t i = 0;
            for (; i + N <= n; i += N)
                lanes::Of<N>::store(factor + i, factors<N>(fog, first + i));
            for (; i < n; ++i)
                lanes::Of<1>::store(factor + i, factors<1>(fog, first + i));
            for (size_t k = 0; k < n; ++k) {
                perByte[k * Channels] = perByte[k * Channels + 1] = perByte[k * Channels + 2] = factor[k];
                if (Channels == 4) perByte[k * 4 + 3] = 0.0f;
            }
            uint8_t* p = fog.pixels + first * Channels;
            const size_t bytes = n * Channels;
            for (i = 0; i + N <= bytes; i += N)
                blend<N>(p + i, colour + i, perByte + i);
            for (; i < bytes; ++i)
                blend<1>(p + i, colour + i, perByte + i);
        }
    }

    // Pixels of any other width, one lane a pixel and a colour byte.
    static void eachPixel(const FogRow& fog) {
        const size_t channels = size_t(fog.channels), colours = std::min<size_t>(channels, 3);
        const float colour[3] = {float(fog.rgb[0]), float(fog.rgb[1]), float(fog.rgb[2])};
        for (size_t i = 0; i < fog.count; ++i) {
            float f;
            lanes::Of<1>::store(&f, factors<1>(fog, i));
            for (size_t c = 0; c < colours; ++c)
                blend<1>(fog.pixels + i * channels + c, colour + c, &f);
        }
    }

    template <int N> static void run(const FogRow& row) {
        // A copy of its own: the bytes written cannot alias it, so its fields stay in registers.
        const FogRow fog = row;
        if (fog.channels == 3)
            chunks<N, 3>(fog);
        else if (fog.channels == 4)
            chunks<N, 4>(fog);
        else
            eachPixel(fog);
    }
};

} // namespace

template <typename Op> void fogRow(const FogRow& fog) {
    lanes::runKernel<FogLanes<Op>>(simd::level(), fog);
}

template void fogRow<FogOperatorLinear>(const FogRow&);
template void fogRow<FogOperatorQuadratic>(const FogRow&);
template void fogRow<FogOperatorCubic>(const FogRow&);

} // namespace limnex::fog
