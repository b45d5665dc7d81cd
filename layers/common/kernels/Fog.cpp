// First: its pragmas must hold where the curves of Fog.h are defined, as they run on vectors too.
#include "engine/simd/Intrinsics.h"

#include "layers/common/kernels/Fog.h"

#include "engine/simd/Dispatch.h"
#include "engine/simd/Lanes.h"
#include "layers/common/kernels/Depth.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>

namespace limnex::fog {

namespace {

// The row of a fog operator over three- or four-channel pixels, in lanes of Floats: the fog factors of a
// run of pixels first, then one flat loop over their bytes; the same operations as the one-pixel form.
template <typename Op, int N, size_t Channels>
inline __attribute__((always_inline)) void fogRowIn(const FogRow& fog) {
    typedef typename lanes::Of<N>::F Floats;
    typedef typename lanes::Of<N>::I Ints;
    constexpr size_t kLanes = N;
    constexpr size_t kChunk = 64;
    // The fog colour byte by byte; an alpha byte gets factor 0, which gives 0 x 0 + A x 1 = A back.
    float color[kChunk * 4];
    for (size_t i = 0; i < kChunk * Channels; ++i)
        color[i] = i % Channels < 3 ? float(fog.rgb[i % Channels]) : 0.0f;
    const float nearPlane = fog.nearPlane, farPlane = fog.farPlane, start = fog.start, range = fog.range,
                amount = fog.amount;
    const size_t count = fog.count;
    const float twiceNearFar = 2.0f * nearPlane * farPlane, sum = nearPlane + farPlane,
                span = farPlane - nearPlane;
    float factor[kChunk], perByte[kChunk * 4];
    for (size_t first = 0; first < count; first += kChunk) {
        const size_t n = std::min(kChunk, count - first);
        const float* depth = fog.depth + first;
        size_t i = 0;
        for (; i + kLanes <= n; i += kLanes) {
            // sceneDistance and the clamp of operator(), lane by lane, branches as selections.
            Floats d;
            std::memcpy(&d, depth + i, sizeof d);
            Floats z = twiceNearFar / (sum - (2.0f * d - 1.0f) * span);
            const Ints finite = (Floats)((Ints)z & 0x7fffffff) <= FLT_MAX;
            z = (Floats)(((Ints)z & finite) | ((Ints)(Floats{} + farPlane) & ~finite));
            Floats t = (z - start) / range;
            const Ints above = 1.0f < t, positive = t > 0.0f;
            t = (Floats)((((Ints)t & ~above) | ((Ints)(Floats{} + 1.0f) & above)) & positive);
            const Floats f = Op::apply(t * amount);
            std::memcpy(factor + i, &f, sizeof f);
        }
        for (; i < n; ++i) {
            float t = (sceneDistance(depth[i], nearPlane, farPlane) - start) / range;
            t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
            factor[i] = Op::apply(t * amount);
        }
        for (size_t i = 0; i < n; ++i) {
            perByte[i * Channels] = perByte[i * Channels + 1] = perByte[i * Channels + 2] = factor[i];
            if (Channels == 4) perByte[i * 4 + 3] = 0.0f;
        }
        // One flat loop over the bytes, the same operations as the one-pixel form.
        unsigned char* p = fog.pixels + first * Channels;
        const size_t bytes = n * Channels;
        for (size_t i = 0; i < bytes; ++i) {
            const float x = color[i] * perByte[i] + float(p[i]) * (1.0f - perByte[i]);
            // clampToByte as selections: NaN and below 0 give 0, from 255 on 255.
            const float low = x > 0.0f ? x : 0.0f;
            p[i] = static_cast<unsigned char>(int(low < 255.0f ? low : 255.0f));
        }
    }
}

template <typename Op> void fogRowPlain(const FogRow& fog) {
    if (fog.channels == 3)
        fogRowIn<Op, 4, 3>(fog);
    else
        fogRowIn<Op, 4, 4>(fog);
}

template <typename Op> LIMNEX_TARGET_AVX2 void fogRowAvx2(const FogRow& fog) {
    if (fog.channels == 3)
        fogRowIn<Op, 8, 3>(fog);
    else
        fogRowIn<Op, 8, 4>(fog);
}

template <typename Op> LIMNEX_TARGET_AVX512 void fogRowAvx512(const FogRow& fog) {
    if (fog.channels == 3)
        fogRowIn<Op, 16, 3>(fog);
    else
        fogRowIn<Op, 16, 4>(fog);
}

} // namespace

template <typename Op> void fogRow(const FogRow& fog) {
    simd::pick(fogRowPlain<Op>, fogRowAvx2<Op>, fogRowAvx512<Op>)(fog);
}

template void fogRow<FogOperatorLinear>(const FogRow&);
template void fogRow<FogOperatorQuadratic>(const FogRow&);
template void fogRow<FogOperatorCubic>(const FogRow&);

} // namespace limnex::fog
