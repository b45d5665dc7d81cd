#include "layers/filters/LayerBrightnessContrast.h"
#include "engine/simd/Level.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace limnex {

std::vector<kt::parameter_map_t> LayerBrightnessContrast::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerBrightnessContrast::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        m_parameterDescriptors.push_back(sliderDescriptor("Brightness", "brightness", 0.0f, -255.0f, 255.0f));
        m_parameterDescriptors.push_back(sliderDescriptor("Contrast", "contrast", 1.0f, 0.0f, 5.0f));
    }
    return m_parameterDescriptors;
}

FilterFunctorGetAverage::FilterFunctorGetAverage(unsigned char* data, int channels)
    : FilterFunctor(data, channels), m_sums(size_t(channels), 0) {}

void FilterFunctorGetAverage::operator()(int, int, size_t index) {
    const unsigned char* pixel = m_data + index * size_t(m_channels);
    for (int c = 0; c < m_channels; ++c)
        m_sums[size_t(c)] += pixel[c];
}

namespace {

// The plain sums of a run of pixels: a row's sums fit 32 bits, and plain counters per channel let the loop
// run without touching the vector.
template <int Channels> void sumRunPlain(const unsigned char* pixel, size_t pixels, uint64_t* sums) {
    uint32_t partial[Channels] = {};
    for (size_t x = 0; x < pixels; ++x, pixel += Channels)
        for (int c = 0; c < Channels; ++c)
            partial[c] += pixel[c];
    for (int c = 0; c < Channels; ++c)
        sums[c] += partial[c];
}

#if defined(__x86_64__)

// The wider forms add the bytes of each channel with sums of absolute differences against zero, one mask
// a channel; the sums are exact integers whatever the order.
template <int Channels>
LIMNEX_TARGET_AVX2 void sumRunAvx2(const unsigned char* bytes, size_t pixels, uint64_t* sums) {
    // Three vectors of three-channel pixels start on each channel once; four channels divide 32.
    constexpr int kPeriod = 32 % Channels == 0 ? 1 : Channels;
    static constexpr unsigned char kCycle[40] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1,
                                                 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
    __m256i mask[kPeriod][Channels];
    for (int p = 0; p < kPeriod; ++p) {
        const __m256i channel =
            Channels == 3 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kCycle + (32 * p) % 3))
                          : _mm256_and_si256(_mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                                              14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                                                              26, 27, 28, 29, 30, 31),
                                             _mm256_set1_epi8(Channels - 1));
        for (int c = 0; c < Channels; ++c)
            mask[p][c] = _mm256_cmpeq_epi8(channel, _mm256_set1_epi8(char(c)));
    }
    __m256i acc[Channels];
    for (int c = 0; c < Channels; ++c)
        acc[c] = _mm256_setzero_si256();
    const size_t count = pixels * Channels;
    size_t o = 0;
    for (; o + 32 * kPeriod <= count; o += 32 * kPeriod)
        for (int p = 0; p < kPeriod; ++p) {
            const __m256i x =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + o + 32 * size_t(p)));
            for (int c = 0; c < Channels; ++c)
                acc[c] = _mm256_add_epi64(
                    acc[c], _mm256_sad_epu8(_mm256_and_si256(x, mask[p][c]), _mm256_setzero_si256()));
        }
    for (int c = 0; c < Channels; ++c) {
        alignas(32) uint64_t lanes[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc[c]);
        sums[c] += lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
    sumRunPlain<Channels>(bytes + o, (count - o) / Channels, sums);
}

template <int Channels>
LIMNEX_TARGET_AVX512 void sumRunAvx512(const unsigned char* bytes, size_t pixels, uint64_t* sums) {
    constexpr int kPeriod = 64 % Channels == 0 ? 1 : Channels;
    constexpr uint64_t kEvery = Channels == 3 ? 0x9249249249249249u : 0x1111111111111111u;
    __m512i acc[Channels];
    for (int c = 0; c < Channels; ++c)
        acc[c] = _mm512_setzero_si512();
    auto add = [&](__m512i x, int phase) __attribute__((always_inline, target("avx512f,avx512bw"))) {
        for (int c = 0; c < Channels; ++c) {
            const __mmask64 channel = kEvery << ((c - phase + Channels) % Channels);
            acc[c] = _mm512_add_epi64(
                acc[c], _mm512_sad_epu8(_mm512_maskz_mov_epi8(channel, x), _mm512_setzero_si512()));
        }
    };
    const size_t count = pixels * Channels;
    size_t o = 0;
    for (; o + 64 * kPeriod <= count; o += 64 * kPeriod)
        for (int p = 0; p < kPeriod; ++p)
            add(_mm512_loadu_si512(bytes + o + 64 * size_t(p)), (64 * p) % Channels);
    for (int phase = 0; o < count; o += 64, phase = (phase + 64) % Channels) {
        const __mmask64 part = count - o >= 64 ? ~uint64_t(0) : (uint64_t(1) << (count - o)) - 1;
        add(_mm512_maskz_loadu_epi8(part, bytes + o), phase);
    }
    for (int c = 0; c < Channels; ++c) {
        alignas(64) uint64_t lanes[8];
        _mm512_store_si512(lanes, acc[c]);
        for (uint64_t lane : lanes)
            sums[c] += lane;
    }
}

#endif

template <int Channels> void sumRun(const unsigned char* bytes, size_t pixels, uint64_t* sums) {
#if defined(__x86_64__)
    if (simd::atLeast(simd::Level::Avx512)) return sumRunAvx512<Channels>(bytes, pixels, sums);
    if (simd::atLeast(simd::Level::Avx2)) return sumRunAvx2<Channels>(bytes, pixels, sums);
#endif
    sumRunPlain<Channels>(bytes, pixels, sums);
}

} // namespace

void FilterFunctorGetAverage::row(int y, int x0, int x1, size_t index0) {
    const unsigned char* pixel = m_data + index0 * size_t(m_channels);
    if (m_channels == 3)
        sumRun<3>(pixel, size_t(x1 - x0), m_sums.data());
    else if (m_channels == 4)
        sumRun<4>(pixel, size_t(x1 - x0), m_sums.data());
    else
        for (int x = x0; x < x1; ++x)
            (*this)(x, y, index0 + size_t(x - x0));
}

void FilterFunctorGetAverage::combine(const FilterFunctor& other, int) {
    const auto& worker = static_cast<const FilterFunctorGetAverage&>(other);
    for (size_t c = 0; c < m_sums.size(); ++c)
        m_sums[c] += worker.m_sums[c];
}

std::vector<unsigned char> FilterFunctorGetAverage::averageBytes() const {
    const uint64_t pixels = uint64_t(m_width > 0 ? m_width : 0) * uint64_t(m_height > 0 ? m_height : 0);
    std::vector<unsigned char> averages(m_sums.size(), 0);
    if (pixels == 0) return averages;
    for (size_t c = 0; c < m_sums.size(); ++c)
        averages[c] = static_cast<unsigned char>(m_sums[c] / pixels);
    return averages;
}

FilterFunctorBrightnessContrast::FilterFunctorBrightnessContrast(unsigned char* data, int channels,
                                                                 const std::vector<unsigned char>& averages,
                                                                 float brightness, float contrast)
    : FilterFunctorChannelTable(data, channels), m_brightness(brightness), m_contrast(contrast) {
    for (int c = 0; c < m_colorChannels; ++c) {
        const int average = averages[size_t(c)];
        for (int v = 0; v < 256; ++v)
            m_table[c][v] = clampToByte(float(v - average) * contrast + float(average) + brightness);
    }
}

LayerBrightnessContrast::LayerBrightnessContrast(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerBrightnessContrast::getParameterDescriptors());
}

int LayerBrightnessContrast::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    if (!acquireImage(image)) return 2;
    const kt::parameter_map_t parameters = parametersInRange(getParameterDescriptors());
    float brightness = 0.0f, contrast = 0.0f;
    kt::get_param("brightness", parameters, brightness);
    kt::get_param("contrast", parameters, contrast);

    // First the average byte of every channel, then the adjustment around it.
    Filter<FilterFunctorGetAverage> average(image->width, image->height,
                                            FilterFunctorGetAverage(image->data, image->channels));
    average.m_minBandPixels = tableBandPixels();
    if (!average.doWork()) return fail("Unable to apply brightness, contrast filter");

    Filter<FilterFunctorBrightnessContrast> adjust(
        image->width, image->height,
        FilterFunctorBrightnessContrast(image->data, image->channels, average.m_functor.averageBytes(),
                                        brightness, contrast));
    adjust.m_minBandPixels = tableBandPixels();
    if (!adjust.doWork()) return fail("Unable to apply brightness, contrast filter");
    return 1;
}

} // namespace limnex
