/*
 * Darkens an image towards its corners and saves work through symmetry about the centre. A falloff
 * row is computed for the right half only, expanded to the full width and applied to two mirrored
 * rows. process() also keeps these half rows between calls, so a repeat at the same size and shape
 * only expands and applies them. Images one pixel wide or high take the plain row filter instead.
 */
#include "layers/filters/LayerVignette.h"
#include "layers/common/kernels/Vignette.h"

#include <cmath>

namespace limnex {

std::vector<kt::parameter_map_t> LayerVignette::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerVignette::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        m_parameterDescriptors.push_back(sliderDescriptor("Radius", "r", 1.0f, 1.0f, 5.0f));
        m_parameterDescriptors.push_back(sliderDescriptor("Power", "p", 0.8f, 0.1f, 2.0f));
    }
    return m_parameterDescriptors;
}

FilterFunctorVignette::FilterFunctorVignette(unsigned char* data, int channels, float radius, float power)
    : FilterFunctor(data, channels), m_radius(radius), m_power(power) {}

// Derives its results from m_radius without changing it, so it may run repeatedly. At 800 x 600
// and a radius of 1 the centre is 400, 300 and the reach 500; pixel 0, 0 lies at that distance,
// and a power of 0.8 leaves it cos(0.8)^4, about 0.24 of its value.
void FilterFunctorVignette::setSize(int width, int height) {
    FilterFunctor::setSize(width, height);
    m_centerX = float(width) * 0.5f;
    m_centerY = float(height) * 0.5f;
    m_reach = std::sqrt(m_centerX * m_centerX + m_centerY * m_centerY) * m_radius;
}

// A width of 5 has its centre at 2.5 and starts at column 3: columns 3, 4 and 5 serve 2, 1 and 0.
// A width of 4 starts at column 2, which is its own mirror.
int FilterFunctorVignette::firstMirroredColumn() const {
    return int(std::ceil(m_centerX));
}

void FilterFunctorVignette::fullRowFalloff(float dy2, float* mirror) {
    // Columns x and width - x lie at opposite offsets from the centre, so a full row needs the falloff of
    // its right half only (and of the column at the left edge, mirrored past the right one).
    if (!mirror) {
        m_mirror.resize(size_t(mirroredRowLength()));
        mirror = m_mirror.data();
    }
    vignette::rowFalloffFor(mirror, firstMirroredColumn(), mirroredRowLength(), m_centerX, dy2, m_reach,
                            m_power);
    expandMirror(mirror);
}

void FilterFunctorVignette::expandMirror(const float* mirror) {
    m_falloff.resize(size_t(m_width));
    vignette::expandMirror(mirror, size_t(firstMirroredColumn()), size_t(m_width), m_falloff.data());
}

void FilterFunctorVignette::row(int y, int x0, int x1, size_t index0) {
    const float dy = float(y) - m_centerY;
    const float dy2 = dy * dy;
    const int count = x1 - x0;
    if (x0 == 0 && x1 == m_width && m_width > 1) {
        fullRowFalloff(dy2);
    } else {
        // For part of a row, entry 0 of the falloff belongs to column x0, matching index0 below.
        m_falloff.resize(size_t(count));
        vignette::rowFalloffFor(m_falloff.data(), x0, count, m_centerX, dy2, m_reach, m_power);
    }
    vignette::applyFalloff(m_data + index0 * size_t(m_channels), m_channels, m_falloff.data(), size_t(count));
}

int FilterFunctorVignette::firstMirroredRow() const {
    return int(std::ceil(m_centerY));
}

// A height of 4 gives the pairs 2 and 2, 3 and 1, 4 and 0. With `known`, rightHalf must not be
// null, as it is read without a check.
void FilterFunctorVignette::mirroredRows(int pair, float* rightHalf, bool known) {
    // Row height itself lies outside the image; its mirror is row 0.
    const int y = firstMirroredRow() + pair, mirror = m_height - y;
    const float dy = float(y) - m_centerY;
    if (known)
        expandMirror(rightHalf);
    else
        fullRowFalloff(dy * dy, rightHalf);
    const size_t rowBytes = size_t(m_width) * size_t(m_channels);
    if (y < m_height)
        vignette::applyFalloff(m_data + size_t(y) * rowBytes, m_channels, m_falloff.data(), size_t(m_width));
    // At an even height the middle row is its own mirror and would otherwise be darkened twice.
    if (mirror != y && mirror >= 0)
        vignette::applyFalloff(m_data + size_t(mirror) * rowBytes, m_channels, m_falloff.data(),
                               size_t(m_width));
}

namespace {

// Runs the vignette over pairs of mirrored rows, so that each falloff row is computed once for two. With
// `kept`, rows of mirroredRowLength() floats a pair, the falloff goes there, or with `known` comes from
// there.
class FilterFunctorVignettePairs : public FilterFunctorVignette {
public:
    // The shape must already have its size, since the setSize() below ignores the one Filter
    // passes.
    FilterFunctorVignettePairs(const FilterFunctorVignette& shape, float* kept, bool known)
        : FilterFunctorVignette(shape), m_kept(kept), m_known(known) {}
    // The filter runs over the pairs; the image keeps its own size.
    void setSize(int, int) override {}
    void row(int pair, int, int, size_t) {
        if (!m_kept) return mirroredRows(pair);
        // Pairs use separate stretches of the buffer, so those running at the same time do not
        // overwrite each other.
        mirroredRows(pair, m_kept + size_t(pair) * size_t(mirroredRowLength()), m_known);
    }

private:
    // Not owned: it points into the layer's kept vector, which must not be resized during the run.
    float* m_kept;
    bool m_known;
};

} // namespace

void FilterFunctorVignette::operator()(int x, int y, size_t index) {
    const float dy = float(y) - m_centerY;
    float falloff;
    vignette::rowFalloffFor(&falloff, x, 1, m_centerX, dy * dy, m_reach, m_power);
    vignette::applyFalloff(m_data + index * size_t(m_channels), m_channels, &falloff, 1);
}

LayerVignette::LayerVignette(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerVignette::getParameterDescriptors());
}

int LayerVignette::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    if (!acquireImage(image)) return 2;
    const kt::parameter_map_t parameters = parametersInRange(getParameterDescriptors());
    float radius = 1.0f, power = 0.8f;
    kt::get_param("r", parameters, radius);
    kt::get_param("p", parameters, power);

    FilterFunctorVignette vignette(image->data, image->channels, radius, power);
    vignette.setSize(image->width, image->height);
    if (image->width > 1 && image->height > 1) {
        // An empty record has width 0 and cannot match here, so `known` implies that the falloff
        // is filled in.
        const bool known = m_kept.width == image->width && m_kept.height == image->height &&
                           m_kept.radius == radius && m_kept.power == power;
        // A quarter of the pixels at four bytes each: 1920 x 1080 needs 541 rows of 961 floats,
        // about 2 MB. Larger images than the limit drop the record and compute their falloff in
        // the functor's own row.
        if (!known && size_t(image->width) * size_t(image->height) <= kKeptFalloffPixels) {
            m_kept = KeptFalloff{image->width, image->height, radius, power, {}};
            m_kept.pairs.resize(size_t(vignette.mirroredRowCount()) * size_t(vignette.mirroredRowLength()));
        } else if (!known) {
            m_kept = KeptFalloff();
        }
        float* kept = m_kept.pairs.empty() ? nullptr : m_kept.pairs.data();
        Filter<FilterFunctorVignettePairs> pairs(image->width, vignette.mirroredRowCount(),
                                                 FilterFunctorVignettePairs(vignette, kept, known));
        if (!pairs.doWork()) {
            // The record already carries the new size and shape, so a partly filled falloff would
            // pass as known next time.
            m_kept = KeptFalloff();
            return fail("Unable to apply vignette filter");
        }
        return 1;
    }
    Filter<FilterFunctorVignette> filter(image->width, image->height, vignette);
    if (!filter.doWork()) return fail("Unable to apply vignette filter");
    return 1;
}

} // namespace limnex
