/*
 * Blurs an image in place according to how far each pixel's depth lies from a focus distance. The
 * "box" algorithm finishes in one call: it builds a pyramid of ever smaller images and blends each
 * pixel between two neighbouring levels. The "gaussian" algorithm first stores a defocus value per
 * pixel, cuts the rows into bands of similar work, and then gathers one band per process call. Its
 * state lives in m_run from step 0 until the last band or a failure, so the later steps must be
 * given an image of the same size and channel count.
 */
#include "layers/filters/LayerDOF.h"
#include "engine/ImageBuffers.h"
#include "layers/common/kernels/Depth.h"
#include "layers/common/kernels/DepthOfField.h"

#include <algorithm>
#include <cmath>

namespace limnex {

std::vector<kt::parameter_map_t> LayerDOF::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerDOF::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors = LayerFilter::getParameterDescriptors();
        m_parameterDescriptors.push_back(choiceDescriptor(
            "Algorithm", "algorithm", "gaussian", {{"Gaussian", "gaussian"}, {"Box filtering", "box"}}));
        m_parameterDescriptors.push_back(fieldDescriptor("Focus Z", "f_z", 0.5f, 0.0f, 100000.0f));
        m_parameterDescriptors.push_back(boolDescriptor("Autofocus", "autofocus", true, true));
        m_parameterDescriptors.push_back(sliderDescriptor("Power", "power", 3.0f, 0.0f, 10.0f));
    }
    return m_parameterDescriptors;
}

float FilterFunctorDOFBase::defocus(float depth) const {
    return dof::defocus(depth, m_near, m_far, m_focus, m_power);
}

FilterFunctorDOF::FilterFunctorDOF(unsigned char* data, int channels, const float* depth, float nearPlane,
                                   float farPlane, float focus, float power)
    : FilterFunctor(data, channels), FilterFunctorDOFBase(depth, nearPlane, farPlane, focus, power),
      m_colorChannels(std::min(channels, 3)) {}

// Must run before operator(), which only reads the pyramid. A 100 x 40 image gives levels of 50 x
// 20, 25 x 10 and 12 x 5; the loop then ends because 5 is below 9. The old levels are dropped
// first, so a second call starts afresh.
void FilterFunctorDOF::setSize(int width, int height) {
    FilterFunctor::setSize(width, height);
    m_pyramid.clear();
    const unsigned char* source = m_data;
    int w = width, h = height;
    while (h >= 9 && w >= 9) {
        const int halfWidth = w / 2, halfHeight = h / 2;
        boost::shared_ptr<Image> level(new Image(halfWidth, halfHeight, m_channels, 0));
        Filter<FilterFunctorBox> box(
            halfWidth, halfHeight,
            FilterFunctorBox(source, m_channels, level->data, m_channels, w, h, m_colorChannels));
        // A failed level ends the pyramid without an error: the levels built so far stay in use,
        // and the strongest blur is then the last of them.
        if (!box.doWork()) break;
        m_pyramid.push_back(level);
        // The next pass reads straight from this level's memory, which the shared pointer just
        // stored in m_pyramid keeps alive.
        source = level->data;
        w = halfWidth;
        h = halfHeight;
    }
}

void FilterFunctorDOF::compute(int x, int y, const Image& level, float* out) const {
    dof::sample(level.data, level.width, level.height, level.channels, m_colorChannels, x, y, m_width,
                m_height, out);
}

void FilterFunctorDOF::operator()(int x, int y, size_t index) {
    const int n = int(m_pyramid.size());
    if (n == 0) return;
    // Mean window depth of the pixel and its right, lower and lower-right neighbours, where they exist.
    const size_t w = size_t(m_width);
    const bool right = x < m_width - 1, below = y < m_height - 1;
    float depth = m_depth[index];
    if (right && below)
        depth = (((depth + m_depth[index + 1]) + m_depth[index + w]) + m_depth[index + w + 1]) * 0.25f;
    else if (right)
        depth = (depth + m_depth[index + 1]) * 0.5f;
    else if (below)
        depth = (depth + m_depth[index + w]) * 0.5f;

    // Turns defocus into a position on the pyramid, where 0 is the image itself and n the coarsest
    // level. With n = 3, a defocus of 0.5 gives 1.505: 50.5% of m_pyramid[1] and 49.5% of
    // m_pyramid[0]. The added 0.01 lets a defocus just under 1, here from about 0.997, take the
    // coarsest level unmixed.
    const float level = (float(n) + 0.01f) * defocus(depth);
    unsigned char* pixel = m_data + index * size_t(m_channels);
    float coarse[3], fine[3];
    if (level >= float(n)) {
        compute(x, y, *m_pyramid[size_t(n - 1)], coarse);
        for (int c = 0; c < m_colorChannels; ++c)
            pixel[c] = clampToByte(coarse[c]);
        return;
    }
    // The branch above has returned for level >= n, so i is at most n - 1 and a valid index.
    const int i = int(level);
    const float t = level - float(i);
    compute(x, y, *m_pyramid[size_t(i)], coarse);
    // Below position 1 the finer partner is the full-size pixel itself, read here before the last
    // loop overwrites it.
    if (i == 0) {
        for (int c = 0; c < m_colorChannels; ++c)
            fine[c] = float(pixel[c]);
    } else {
        compute(x, y, *m_pyramid[size_t(i - 1)], fine);
    }
    for (int c = 0; c < m_colorChannels; ++c)
        pixel[c] = clampToByte(coarse[c] * t + fine[c] * (1.0f - t));
}

FilterFunctorBox::FilterFunctorBox(const unsigned char* source, int sourceChannels, unsigned char* target,
                                   int targetChannels, int sourceWidth, int sourceHeight, int colorChannels)
    : FilterFunctor(target, targetChannels, source, sourceChannels), m_sourceWidth(sourceWidth),
      m_sourceHeight(sourceHeight), m_colorChannels(colorChannels) {}

// m_data is the smaller target and m_data2 the finer source, so index counts target pixels while
// the source place is worked out from x and y.
void FilterFunctorBox::operator()(int x, int y, size_t index) {
    const size_t stride = size_t(m_sourceWidth) * size_t(m_channels2);
    // The target sides are the source sides halved and rounded down, so 2x + 1 and 2y + 1 stay
    // inside the source. An odd last column or row is left out: 25 columns give 12 outputs, which
    // read columns 0 to 23.
    const unsigned char* top =
        m_data2 + (size_t(2 * y) * size_t(m_sourceWidth) + size_t(2 * x)) * size_t(m_channels2);
    const unsigned char* bottom = top + stride;
    unsigned char* out = m_data + index * size_t(m_channels);
    for (int c = 0; c < m_colorChannels; ++c)
        out[c] = clampToByte((float(top[c]) + float(top[c + m_channels2]) + float(bottom[c]) +
                              float(bottom[c + m_channels2])) *
                             0.25f);
}

// The image base gets no data and no channels because this pass writes floats to the defocus plane
// and touches no pixel bytes.
FilterFunctorDOFGetDefocus::FilterFunctorDOFGetDefocus(const float* depth, float nearPlane, float farPlane,
                                                       float focus, float power, float* defocus)
    : FilterFunctor(nullptr, 0), FilterFunctorDOFBase(depth, nearPlane, farPlane, focus, power),
      m_defocus(defocus) {}

void FilterFunctorDOFGetDefocus::operator()(int, int, size_t index) {
    m_defocus[index] = defocus(m_depth[index]);
}

// Handles x1 - x0 pixels in one call. index0 is the plane index of pixel x0, so both pointers move
// by it and y is not needed.
void FilterFunctorDOFGetDefocus::row(int, int x0, int x1, size_t index0) {
    dof::defocusRun(m_depth + index0, size_t(x1 - x0), m_near, m_far, m_focus, m_power, m_defocus + index0);
}

// Expects an odd size, so that size / 2 is the centre cell. For size 3 and sigma 7 the centre
// weight comes to about 0.1126 and a corner to about 0.1104, close to a plain mean of nine.
void FilterFunctorGaussianBlurBase::calculateKernel(int size, double sigma,
                                                    std::pair<int, std::vector<float>>& kernel) {
    kernel.first = size;
    kernel.second.assign(size_t(size) * size_t(size), 0.0f);
    const int half = size / 2;
    double sum = 0.0;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            const double u = (i - half) / sigma, v = (j - half) / sigma;
            const float weight = float(std::exp(-0.5 * (u * u + v * v)) / (6.28318530718 * sigma * sigma));
            kernel.second[size_t(j * size + i)] = weight;
            sum += weight;
        }
    // The window cuts off the tails of the curve, so the raw weights add up to less than 1.
    // Dividing by their actual sum restores the total, and without it a flat area would change
    // brightness if the weights were used alone.
    const float total = float(sum);
    for (float& weight : kernel.second)
        weight /= total;
}

FilterFunctorGaussianBlur::FilterFunctorGaussianBlur(unsigned char* target, int targetChannels,
                                                     const unsigned char* source, int sourceChannels)
    : FilterFunctor(target, targetChannels, source, sourceChannels),
      m_colorChannels(std::min(std::min(targetChannels, sourceChannels), 3)) {}

FilterFunctorDOFGaussian::FilterFunctorDOFGaussian(const unsigned char* source, int sourceChannels,
                                                   unsigned char* target, int targetChannels,
                                                   const float* depth, float nearPlane, float farPlane,
                                                   const float* defocus, float focus, float power)
    : FilterFunctorGaussianBlur(target, targetChannels, source, sourceChannels),
      FilterFunctorDOFBase(depth, nearPlane, farPlane, focus, power), m_defocus(defocus) {
    // Entry j has side 2j + 3, so radius r uses entry r - 1: radius 3 takes m_kernels[2], which is
    // 7 x 7. The lookups in gatherFour and operator() depend on this order.
    m_kernels.resize(kKernelCount);
    for (int j = 0; j < kKernelCount; ++j)
        calculateKernel(2 * j + 3, 7.0, m_kernels[size_t(j)]);
}

int FilterFunctorDOFGaussian::radiusAt(size_t index) const {
    // The buffer holds this pixel's defocus already, computed by the same function from the same depth.
    return dof::radiusFor(m_defocus[index], int(m_kernels.size()));
}

// Walks the run from left to right and takes four pixels at once where it can, otherwise one, and
// then tries again from the next pixel.
void FilterFunctorDOFGaussian::row(int y, int x0, int x1, size_t index0) {
    size_t index = index0;
    for (int x = x0; x < x1;) {
        const int r = radiusAt(index);
        // The window of the first pixel must not pass the left edge, nor that of the fourth the
        // right edge. At width 100 and radius 2, a group can start at x = 2 to 94. The test x + 3
        // < x1 also keeps the radius lookups below within this run.
        const bool inside = r > 0 && x - r >= 0 && x + 3 + r < m_width && x + 3 < x1;
        if (inside && m_colorChannels == 3 && radiusAt(index + 1) == r && radiusAt(index + 2) == r &&
            radiusAt(index + 3) == r) {
            gatherFour(x, y, index, r);
            x += 4;
            index += 4;
        } else {
            (*this)(x, y, index);
            ++x;
            ++index;
        }
    }
}

dof::Gather FilterFunctorDOFGaussian::gather() const {
    return dof::Gather{m_data2,  size_t(m_channels2), m_data, size_t(m_channels), m_defocus, m_width,
                       m_height, m_colorChannels};
}

// Four neighbouring pixels of one window size, away from the side edges, gathered side by side: the four
// independent sums keep the processor busy instead of waiting on one chain of additions.
void FilterFunctorDOFGaussian::gatherFour(int x, int y, size_t index, int r) {
    const std::pair<int, std::vector<float>>& kernel = m_kernels[size_t(r - 1)];
    dof::gatherFour(gather(), x, y, index, r, kernel.second.data(), kernel.first);
}

// Radius 0 means the pixel is in focus and is copied; any other radius gathers with the kernel of
// that size.
void FilterFunctorDOFGaussian::operator()(int x, int y, size_t index) {
    const int r = radiusAt(index);
    if (r == 0) {
        // Only the colour channels are written, so a fourth channel in the target keeps its value.
        const unsigned char* in = m_data2 + index * size_t(m_channels2);
        unsigned char* out = m_data + index * size_t(m_channels);
        for (int c = 0; c < m_colorChannels; ++c)
            out[c] = in[c];
        return;
    }
    const std::pair<int, std::vector<float>>& kernel = m_kernels[size_t(r - 1)];
    dof::gatherOne(gather(), x, y, index, r, kernel.second.data(), kernel.first);
}

// What the later steps need from the first. The source is a copy because each band overwrites the
// image, while the windows of the next band still reach into rows already blurred. Planes, focus
// and power are kept too, so all bands use the values of step 0.
struct LayerDOF::Run {
    Image source;
    imagebuffers::Pooled<float> defocus;
    float nearPlane, farPlane, focus, power;
    // The last row (exclusive) of each step's band.
    std::vector<int> bandEnds;
    // Index into bandEnds of the band to gather next. The run is dropped after the last band, so
    // this stays a valid index between calls.
    size_t nextBand = 0;
};

LayerDOF::LayerDOF(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(LayerDOF::getParameterDescriptors());
}

// Defined here, where Run is a complete type, because the unique_ptr must be able to delete it.
LayerDOF::~LayerDOF() = default;

// Step 0 reads the parameters and does all of "box", or prepares "gaussian" and gathers its first
// band. Later steps go straight to gatherBand and do not read the parameters again.
int LayerDOF::process(boost::shared_ptr<Image>& image, int step, int& steps) {
    if (step > 0) return gatherBand(image, steps);
    // A new evaluation discards one that was left between its steps.
    m_run.reset();
    steps = 1;
    if (!acquireImage(image)) return 2;
    const kt::parameter_map_t parameters = parametersInRange(getParameterDescriptors());
    std::string algorithm = "box";
    float focus = 0.0f, power = 0.0f;
    bool autofocus = true;
    kt::get_param("algorithm", parameters, algorithm);
    kt::get_param("f_z", parameters, focus);
    kt::get_param("power", parameters, power);
    kt::get_param("autofocus", parameters, autofocus);

    const float* depth = getViewportDepthFloat();
    if (!depth) return fail("Unable to apply DOF filter");
    const int width = image->width, height = image->height;
    if (!viewportDepthCovers(width, height))
        return fail("Unable to apply DOF filter: the depth is of another size");
    // Autofocus replaces the "f_z" value by the scene distance at the middle pixel. For 640 x 480
    // that is index 640 * 240 + 320 = 153920.
    if (autofocus)
        focus = FilterFunctorDepth(depth, m_near, m_far)
                    .sceneDistance(depth[size_t(width) * size_t(height / 2) + size_t(width / 2)]);

    if (algorithm == "box") {
        // An image with a side of 8 pixels or less has no pyramid level to blend with and stays as it is.
        Filter<FilterFunctorDOF> filter(
            width, height,
            FilterFunctorDOF(image->data, image->channels, depth, m_near, m_far, focus, power));
        if (!filter.doWork()) return fail("Unable to apply DOF filter");
        return 1;
    }
    if (algorithm != "gaussian") return fail("Unknown algorithm");

    // Every value of the defocus plane is written by the pass below.
    imagebuffers::Pooled<float> defocus = imagebuffers::tryTakeArray<float>(image->pixelCount());
    if (!defocus) return fail("Unable to apply DOF filter");
    // The image is copied before any band is written, so the run holds the untouched picture.
    std::unique_ptr<Run> run(new Run{Image(*image), std::move(defocus), m_near, m_far, focus, power, {}, 0});
    Filter<FilterFunctorDOFGetDefocus> defocusPass(
        width, height, FilterFunctorDOFGetDefocus(depth, m_near, m_far, focus, power, run->defocus.get()));
    if (!defocusPass.doWork()) return fail("Unable to apply DOF filter");

    // Bands of rows of about the same work, whatever the share of the picture out of focus.
    const size_t stepWork = m_stepWork > 0 ? m_stepWork : kStepWorkPerThread * size_t(workerThreadCount());
    const int kernels = FilterFunctorDOFGaussian::kKernelCount;
    size_t work = 0;
    for (int y = 0; y < height; ++y) {
        work += dof::work(run->defocus.get() + size_t(y) * size_t(width), size_t(width), kernels);
        // A band closes with the row that reaches the limit, so it can exceed the limit by part of
        // a row. The last row closes a band in any case, which makes the final entry equal to
        // height.
        if (work >= stepWork || y == height - 1) {
            run->bandEnds.push_back(y + 1);
            work = 0;
        }
    }
    m_run = std::move(run);
    return gatherBand(image, steps);
}

int LayerDOF::gatherBand(boost::shared_ptr<Image>& image, int& steps) {
    steps = 1;
    if (!m_run) return fail("The depth of field was not prepared");
    Run& run = *m_run;
    // The defocus plane and the band ends were made for the first step's size, so another size
    // would index them wrongly. The run is dropped as well, and further steps fail until step 0
    // runs again.
    if (!image || !image->isOk() || image->width != run.source.width || image->height != run.source.height ||
        image->channels != run.source.channels) {
        m_run.reset();
        return fail("The image changed size while its depth of field was applied");
    }
    // With band ends 120, 250 and 400, the second call covers rows 120 to 249.
    const int first = run.nextBand == 0 ? 0 : run.bandEnds[run.nextBand - 1];
    const int last = run.bandEnds[run.nextBand++];
    // The depth pointer is null because this functor takes its radius from the stored defocus and
    // does not read depth.
    FilterFunctorDOFGaussian band(run.source.data, run.source.channels, image->data, image->channels, nullptr,
                                  run.nearPlane, run.farPlane, run.defocus.get(), run.focus, run.power);
    // The margins hold the pass to this band: for rows 120 to 249 of 400 they are 120 and 150. The
    // filter still gets the full image size, so the windows can reach beyond the band.
    band.m_marginTop = first;
    band.m_marginBottom = image->height - last;
    Filter<FilterFunctorDOFGaussian> blur(image->width, image->height, band);
    // A pixel gathers up to hundreds of neighbours, so a row or two is band enough.
    blur.m_minBandPixels = size_t(image->width);
    if (!blur.doWork()) {
        m_run.reset();
        return fail("Unable to apply DOF filter");
    }
    if (last < image->height) {
        steps = 0;
        return LayerAgain;
    }
    // Releases the image copy and the pooled defocus plane as soon as the last band is done.
    m_run.reset();
    return 1;
}

} // namespace limnex
