#include "layers/common/kernels/RecursiveBlur.h"

#include "engine/simd/Dispatch.h"
#include "engine/simd/Intrinsics.h"

#include <algorithm>
#include <cstring>

namespace limnex::recursiveblur {

namespace {

// ---- 16-byte blocks ---------------------------------------------------------------------------------

#if defined(__SSE2__)
using Block = __m128i;
inline Block loadBlock(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void storeBlock(unsigned char* p, Block b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), b);
}
inline Block zeroBlock() {
    return _mm_setzero_si128();
}

// r[i] byte j becomes r[j] byte i.
inline void transpose(Block r[16]) {
    Block a[16], b[16];
    for (int i = 0; i < 8; ++i) {
        a[i] = _mm_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
        a[i + 8] = _mm_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
    }
    // a[i] (i < 8): rows 2i, 2i+1 interleaved for columns 0..7; a[i + 8]: columns 8..15.
    for (int h = 0; h < 2; ++h)
        for (int i = 0; i < 4; ++i) {
            b[h * 8 + i] = _mm_unpacklo_epi16(a[h * 8 + 2 * i], a[h * 8 + 2 * i + 1]);
            b[h * 8 + i + 4] = _mm_unpackhi_epi16(a[h * 8 + 2 * i], a[h * 8 + 2 * i + 1]);
        }
    // b[h*8 + i] (i < 4): rows 4i..4i+3 for columns h*8 + 0..3; b[h*8 + i + 4]: columns h*8 + 4..7.
    for (int q = 0; q < 4; ++q)
        for (int i = 0; i < 2; ++i) {
            a[q * 4 + i] = _mm_unpacklo_epi32(b[q * 4 + 2 * i], b[q * 4 + 2 * i + 1]);
            a[q * 4 + i + 2] = _mm_unpackhi_epi32(b[q * 4 + 2 * i], b[q * 4 + 2 * i + 1]);
        }
    // a[q*4 + i] (i < 2): rows 8i..8i+7 for columns 4q + 0..1; a[q*4 + i + 2]: columns 4q + 2..3.
    for (int p = 0; p < 8; ++p) {
        r[2 * p] = _mm_unpacklo_epi64(a[2 * p], a[2 * p + 1]);
        r[2 * p + 1] = _mm_unpackhi_epi64(a[2 * p], a[2 * p + 1]);
    }
}
#else
struct Block {
    unsigned char b[16];
};
inline Block loadBlock(const unsigned char* p) {
    Block b;
    std::memcpy(b.b, p, 16);
    return b;
}
inline void storeBlock(unsigned char* p, Block b) {
    std::memcpy(p, b.b, 16);
}
inline Block zeroBlock() {
    return Block{};
}
inline void transpose(Block r[16]) {
    Block t[16];
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            t[j].b[i] = r[i].b[j];
    for (int i = 0; i < 16; ++i)
        r[i] = t[i];
}
#endif

// The first n bytes of a block; the rest of the 16 are zero.
inline Block loadPartial(const unsigned char* p, int n) {
    unsigned char bytes[16] = {};
    std::memcpy(bytes, p, size_t(n));
    return loadBlock(bytes);
}
inline void storePartial(unsigned char* p, Block b, int n) {
    unsigned char bytes[16];
    storeBlock(bytes, b);
    std::memcpy(p, bytes, size_t(n));
}

// ---- The recursion over units, one form per instruction set -----------------------------------------

// Plain lanes of two doubles (what every x86-64 has).
struct PlainOps {
    typedef double V __attribute__((vector_size(16)));
    static constexpr int kWidth = 2;
    static constexpr int kUnits = 1;

    static void set(V& out, double v) { out = V{v, v}; }
#if defined(__SSE2__)
    static void load(const unsigned char* p, V* out) {
        const __m128i b = loadBlock(p), zero = _mm_setzero_si128();
        const __m128i w[2] = {_mm_unpacklo_epi8(b, zero), _mm_unpackhi_epi8(b, zero)};
        for (int h = 0; h < 2; ++h) {
            const __m128i lo = _mm_unpacklo_epi16(w[h], zero), hi = _mm_unpackhi_epi16(w[h], zero);
            out[4 * h] = (V)_mm_cvtepi32_pd(lo);
            out[4 * h + 1] = (V)_mm_cvtepi32_pd(_mm_srli_si128(lo, 8));
            out[4 * h + 2] = (V)_mm_cvtepi32_pd(hi);
            out[4 * h + 3] = (V)_mm_cvtepi32_pd(_mm_srli_si128(hi, 8));
        }
    }
    // Truncation to int, then the low byte, as the casts of the portable form.
    static void store(unsigned char* p, const V* in) {
        const __m128i low = _mm_set1_epi32(0xff);
        __m128i q[4];
        for (int k = 0; k < 4; ++k)
            q[k] = _mm_and_si128(_mm_unpacklo_epi64(_mm_cvttpd_epi32((__m128d)in[2 * k]),
                                                    _mm_cvttpd_epi32((__m128d)in[2 * k + 1])),
                                 low);
        storeBlock(p, _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3])));
    }
#else
    static void load(const unsigned char* p, V* out) {
        for (int k = 0; k < 8; ++k)
            out[k] = V{double(p[2 * k]), double(p[2 * k + 1])};
    }
    static void store(unsigned char* p, const V* in) {
        for (int j = 0; j < 16; ++j)
            p[j] = static_cast<unsigned char>(static_cast<int>(in[j / 2][j % 2]));
    }
#endif
    // count samples of one channel from the first pixel at p on; zero past them.
    static Block loadSamples(const unsigned char* p, ptrdiff_t pixelStep, int channel, int count) {
        p += channel;
        if (pixelStep == 1) return count == 16 ? loadBlock(p) : loadPartial(p, count);
        unsigned char bytes[16] = {};
        for (int j = 0; j < count; ++j)
            bytes[j] = p[j * pixelStep];
        return loadBlock(bytes);
    }
    static void storePixels(unsigned char* p, ptrdiff_t pixelStep, const Block* planes, int count, int n) {
        unsigned char bytes[kMaxPlanes][16];
        for (int c = 0; c < count; ++c)
            storeBlock(bytes[c], planes[c]);
        for (int j = 0; j < n; ++j)
            for (int c = 0; c < count; ++c)
                p[j * pixelStep + c] = bytes[c][j];
    }
};

// The byte shuffles that gather channel `channel` of 16 pixels of `step` bytes (3 or 4) from the 16-byte
// blocks of those pixels, and spread it back.
struct ChannelShuffle {
    unsigned char mask[4][16];
    ChannelShuffle(int step, int channel) {
        for (int v = 0; v < 4; ++v)
            for (int j = 0; j < 16; ++j) {
                const int s = step * j + channel;
                mask[v][j] = s / 16 == v ? static_cast<unsigned char>(s % 16) : 0x80;
            }
    }
};

const ChannelShuffle& gatherShuffle(int step, int channel) {
    static const ChannelShuffle three[3] = {{3, 0}, {3, 1}, {3, 2}};
    static const ChannelShuffle four[4] = {{4, 0}, {4, 1}, {4, 2}, {4, 3}};
    return step == 3 ? three[channel] : four[channel];
}

// Byte j of block v of 16 pixels of `step` bytes: from plane (s % step)'s lane s / step, s = 16v + j.
struct SpreadShuffle {
    unsigned char mask[4][4][16]; // [block][channel][byte]
    unsigned char keep[4][16];    // 0xff where the byte belongs to no blurred channel
    SpreadShuffle(int step, int count) {
        for (int v = 0; v < step; ++v)
            for (int j = 0; j < 16; ++j) {
                const int s = 16 * v + j, c = s % step;
                for (int k = 0; k < 4; ++k)
                    mask[v][k][j] = k == c && k < count ? static_cast<unsigned char>(s / step) : 0x80;
                keep[v][j] = c < count ? 0x00 : 0xff;
            }
    }
};

const SpreadShuffle& spreadShuffle(int step, int count) {
    static const SpreadShuffle three[4] = {{3, 0}, {3, 1}, {3, 2}, {3, 3}};
    static const SpreadShuffle four[5] = {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}};
    return step == 3 ? three[count] : four[count];
}

struct Avx2Ops {
    typedef __m256d V;
    static constexpr int kWidth = 4;
    static constexpr int kUnits = 1;

    LIMNEX_TARGET_AVX2 static void set(V& out, double v) { out = _mm256_set1_pd(v); }
    LIMNEX_TARGET_AVX2 static void load(const unsigned char* p, V* out) {
        const __m128i b = loadBlock(p);
        out[0] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(b));
        out[1] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(b, 4)));
        out[2] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(b, 8)));
        out[3] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(b, 12)));
    }
    // Truncation to int, then the low byte, as the plain form's casts.
    LIMNEX_TARGET_AVX2 static void store(unsigned char* p, const V* in) {
        const __m128i low = _mm_set1_epi32(0xff);
        const __m128i q0 = _mm_and_si128(_mm256_cvttpd_epi32(in[0]), low);
        const __m128i q1 = _mm_and_si128(_mm256_cvttpd_epi32(in[1]), low);
        const __m128i q2 = _mm_and_si128(_mm256_cvttpd_epi32(in[2]), low);
        const __m128i q3 = _mm_and_si128(_mm256_cvttpd_epi32(in[3]), low);
        storeBlock(p, _mm_packus_epi16(_mm_packus_epi32(q0, q1), _mm_packus_epi32(q2, q3)));
    }
    LIMNEX_TARGET_AVX2 static Block loadSamples(const unsigned char* p, ptrdiff_t pixelStep, int channel,
                                                int count) {
        if (count == 16 && (pixelStep == 3 || pixelStep == 4)) {
            const ChannelShuffle& s = gatherShuffle(int(pixelStep), channel);
            __m128i r = _mm_setzero_si128();
            for (int v = 0; v < pixelStep; ++v)
                r = _mm_or_si128(r, _mm_shuffle_epi8(loadBlock(p + 16 * v), loadBlock(s.mask[v])));
            return r;
        }
        return PlainOps::loadSamples(p, pixelStep, channel, count);
    }
    LIMNEX_TARGET_AVX2 static void storePixels(unsigned char* p, ptrdiff_t pixelStep, const Block* planes,
                                               int count, int n) {
        if (n == 16 && (pixelStep == 3 || pixelStep == 4)) {
            const SpreadShuffle& s = spreadShuffle(int(pixelStep), count);
            for (int v = 0; v < pixelStep; ++v) {
                __m128i r = count < pixelStep ? _mm_and_si128(loadBlock(p + 16 * v), loadBlock(s.keep[v]))
                                              : _mm_setzero_si128();
                for (int c = 0; c < count; ++c)
                    r = _mm_or_si128(r, _mm_shuffle_epi8(planes[c], loadBlock(s.mask[v][c])));
                storeBlock(p + 16 * v, r);
            }
            return;
        }
        PlainOps::storePixels(p, pixelStep, planes, count, n);
    }
};

struct Avx512Ops {
    typedef __m512d V;
    static constexpr int kWidth = 8;
    static constexpr int kUnits = 3;

    LIMNEX_TARGET_AVX512 static void set(V& out, double v) { out = _mm512_set1_pd(v); }
    LIMNEX_TARGET_AVX512 static void load(const unsigned char* p, V* out) {
        const __m512i w = _mm512_cvtepu8_epi32(loadBlock(p));
        out[0] = _mm512_cvtepi32_pd(_mm512_castsi512_si256(w));
        out[1] = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(w, 1));
    }
    // Truncation to int, then the low byte, as the plain form's casts.
    LIMNEX_TARGET_AVX512 static void store(unsigned char* p, const V* in) {
        const __m512i w = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(in[0])),
                                             _mm512_cvttpd_epi32(in[1]), 1);
        storeBlock(p, _mm512_cvtepi32_epi8(w));
    }
    LIMNEX_TARGET_AVX512 static Block loadSamples(const unsigned char* p, ptrdiff_t pixelStep, int channel,
                                                  int count) {
        return Avx2Ops::loadSamples(p, pixelStep, channel, count);
    }
    LIMNEX_TARGET_AVX512 static void storePixels(unsigned char* p, ptrdiff_t pixelStep, const Block* planes,
                                                 int count, int n) {
        Avx2Ops::storePixels(p, pixelStep, planes, count, n);
    }
};

// Filters G units of n samples, sample m of unit g at line[g] + m x step, in place. Each of the 16 lines
// of a unit sees exactly CImg's operations in CImg's order (Neumann boundaries); the lanes and units
// side by side only hide the latency of the recursion. `forward` holds n x G x 16 doubles.
template <class O, int G>
inline void filterUnits(unsigned char* const* line, ptrdiff_t step, int n, const Deriche& d,
                        double* forward) {
    using V = typename O::V;
    constexpr int K = kLanes / O::kWidth;
    // Vectors leave the instruction set's helpers through references, never by value, so no call passes
    // one in registers of an instruction set its caller lacks.
    V a0, a1, a2, a3, b1, b2;
    O::set(a0, d.a0);
    O::set(a1, d.a1);
    O::set(a2, d.a2);
    O::set(a3, d.a3);
    O::set(b1, d.b1);
    O::set(b2, d.b2);
    {
        V xp[G][K], yp[G][K], yb[G][K];
        V coefp;
        O::set(coefp, d.coefp);
        for (int g = 0; g < G; ++g) {
            O::load(line[g], xp[g]);
            for (int k = 0; k < K; ++k)
                yb[g][k] = yp[g][k] = coefp * xp[g][k];
        }
        for (int m = 0; m < n; ++m) {
            V* y = reinterpret_cast<V*>(forward + size_t(m) * G * kLanes);
            for (int g = 0; g < G; ++g) {
                V xc[K];
                O::load(line[g] + m * step, xc);
                for (int k = 0; k < K; ++k) {
                    const V yc = a0 * xc[k] + a1 * xp[g][k] - b1 * yp[g][k] - b2 * yb[g][k];
                    y[g * K + k] = yc;
                    xp[g][k] = xc[k];
                    yb[g][k] = yp[g][k];
                    yp[g][k] = yc;
                }
            }
        }
    }
    V xn[G][K], xa[G][K], yn[G][K], ya[G][K];
    V coefn;
    O::set(coefn, d.coefn);
    for (int g = 0; g < G; ++g) {
        O::load(line[g] + (n - 1) * step, xn[g]);
        for (int k = 0; k < K; ++k) {
            xa[g][k] = xn[g][k];
            yn[g][k] = ya[g][k] = coefn * xn[g][k];
        }
    }
    for (int m = n - 1; m >= 0; --m) {
        const V* y = reinterpret_cast<const V*>(forward + size_t(m) * G * kLanes);
        for (int g = 0; g < G; ++g) {
            V xc[K], out[K];
            O::load(line[g] + m * step, xc);
            for (int k = 0; k < K; ++k) {
                const V yc = a2 * xn[g][k] + a3 * xa[g][k] - b1 * yn[g][k] - b2 * ya[g][k];
                xa[g][k] = xn[g][k];
                xn[g][k] = xc[k];
                ya[g][k] = yn[g][k];
                yn[g][k] = yc;
                out[k] = y[g * K + k] + yc;
            }
            O::store(line[g] + m * step, out);
        }
    }
}

// The work of one group of up to 16 lines of every plane, for one instruction set.
template <class O> struct Pass {
    // Filters `count` units, O::kUnits at a time.
    static void units(unsigned char* const* line, int count, ptrdiff_t step, int n, const Deriche& d,
                      double* forward) {
        for (int first = 0; first < count; first += O::kUnits) {
            switch (std::min(O::kUnits, count - first)) {
            case 1:
                filterUnits<O, 1>(line + first, step, n, d, forward);
                break;
            case 2:
                filterUnits<O, 2>(line + first, step, n, d, forward);
                break;
            case 3:
                filterUnits<O, 3>(line + first, step, n, d, forward);
                break;
            default:
                filterUnits<O, 4>(line + first, step, n, d, forward);
                break;
            }
        }
    }

    // `strips` strips of 16 rows from row y0 on (fewer at the bottom), every plane, from source to target
    // (planar): each plane's strip is transposed into a unit, filtered, and transposed back.
    static void rows(const Layout& source, const Layout& target, int width, int height, int y0, int strips,
                     const Deriche& d, unsigned char* lines, double* forward) {
        const int planes = target.count;
        const size_t unitBytes = size_t(width + kLanes) * kLanes;
        unsigned char* line[kMaxPlanes];
        int count = 0;
        for (int s = 0; s < strips && y0 + s * kLanes < height; ++s)
            for (int c = 0; c < planes; ++c, ++count)
                line[count] = lines + size_t(count) * unitBytes;
        for (int u = 0; u < count; ++u) {
            const int c = u % planes, y = y0 + (u / planes) * kLanes, rows = std::min(kLanes, height - y);
            for (int x = 0; x < width; x += kLanes) {
                const int samples = std::min(kLanes, width - x);
                Block r[16];
                for (int i = 0; i < kLanes; ++i)
                    r[i] = i < rows ? O::loadSamples(source.pixel(c, x, y + i), source.pixelStep,
                                                     source.channel[c], samples)
                                    : zeroBlock();
                transpose(r);
                for (int j = 0; j < kLanes; ++j)
                    storeBlock(line[u] + size_t(x + j) * kLanes, r[j]);
            }
        }
        units(line, count, kLanes, width, d, forward);
        for (int u = 0; u < count; ++u) {
            const int c = u % planes, y = y0 + (u / planes) * kLanes, rows = std::min(kLanes, height - y);
            for (int x = 0; x < width; x += kLanes) {
                const int samples = std::min(kLanes, width - x);
                Block r[16];
                for (int j = 0; j < kLanes; ++j)
                    r[j] = loadBlock(line[u] + size_t(x + j) * kLanes);
                transpose(r);
                for (int i = 0; i < rows; ++i) {
                    unsigned char* p = target.at(c, x, y + i);
                    if (samples == kLanes)
                        storeBlock(p, r[i]);
                    else
                        storePartial(p, r[i], samples);
                }
            }
        }
    }

    // `groups` groups of 16 columns from column x0 on (fewer at the right), every plane of `planes`
    // (planar), in place; then, when the result goes elsewhere, copied to target.
    static void columns(const Layout& planes, const Layout* target, int width, int height, int x0, int groups,
                        const Deriche& d, unsigned char* lines, double* forward) {
        const int count = planes.count;
        const int end = std::min(width, x0 + groups * kLanes), whole = x0 + (end - x0) / kLanes * kLanes;
        unsigned char* line[kMaxPlanes];
        int n = 0;
        for (int x = x0; x < whole; x += kLanes)
            for (int c = 0; c < count; ++c)
                line[n++] = planes.at(c, x, 0);
        if (n > 0) units(line, n, planes.rowStep, height, d, forward);
        if (whole < end) {
            // The last few columns: through whole units of scratch, so no other group's bytes are touched.
            const int columns = end - whole;
            for (int c = 0; c < count; ++c) {
                line[c] = lines + size_t(c) * height * kLanes;
                for (int y = 0; y < height; ++y)
                    storeBlock(line[c] + size_t(y) * kLanes, loadPartial(planes.at(c, whole, y), columns));
            }
            units(line, count, kLanes, height, d, forward);
            for (int c = 0; c < count; ++c)
                for (int y = 0; y < height; ++y)
                    std::memcpy(planes.at(c, whole, y), line[c] + size_t(y) * kLanes, size_t(columns));
        }
        if (!target) return;
        for (int x = x0; x < end; x += kLanes) {
            const int columns = std::min(kLanes, end - x);
            for (int y = 0; y < height; ++y) {
                Block b[kMaxPlanes];
                for (int c = 0; c < count; ++c)
                    b[c] = columns == kLanes ? loadBlock(planes.at(c, x, y))
                                             : loadPartial(planes.at(c, x, y), columns);
                O::storePixels(target->pixel(0, x, y), target->pixelStep, b, count, columns);
            }
        }
    }
};

template <class O> void runRows(const PassJob& j) {
    Pass<O>::rows(*j.source, *j.target, j.width, j.height, j.first, j.groups, *j.deriche, j.lines, j.forward);
}
template <class O> void runColumns(const PassJob& j) {
    Pass<O>::columns(*j.source, j.target, j.width, j.height, j.first, j.groups, *j.deriche, j.lines,
                     j.forward);
}

__attribute__((flatten)) LIMNEX_TARGET_AVX2 void rowsAvx2(const PassJob& j) {
    runRows<Avx2Ops>(j);
}
__attribute__((flatten)) LIMNEX_TARGET_AVX512 void rowsAvx512(const PassJob& j) {
    runRows<Avx512Ops>(j);
}
__attribute__((flatten)) LIMNEX_TARGET_AVX2 void columnsAvx2(const PassJob& j) {
    runColumns<Avx2Ops>(j);
}
__attribute__((flatten)) LIMNEX_TARGET_AVX512 void columnsAvx512(const PassJob& j) {
    runColumns<Avx512Ops>(j);
}

template <class O> int unitsOf() {
    return O::kUnits;
}

} // namespace

int unitsAtOnce() {
    return simd::pick(unitsOf<PlainOps>, unitsOf<Avx2Ops>, unitsOf<Avx512Ops>)();
}

void filterRows(const PassJob& job) {
    simd::pick(runRows<PlainOps>, rowsAvx2, rowsAvx512)(job);
}

void filterColumns(const PassJob& job) {
    simd::pick(runColumns<PlainOps>, columnsAvx2, columnsAvx512)(job);
}

} // namespace limnex::recursiveblur
