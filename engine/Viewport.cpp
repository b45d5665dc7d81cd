/*
 * Turns the host's view into depth maps, colour images with an optional depth mask, and lengths
 * relative to an image's size. A capture with -1 for a side reads the GL view back as it stands,
 * while one with a size asks the host to render at exactly that size. A depth map is read at the
 * GL size and then resampled if another size was asked for. Failures give empty results, and those
 * that are recorded stay in a file-wide text and counter across calls.
 */
#include "engine/HostView.h"
#include "engine/Image.h"
#include "engine/ImageBuffers.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/RenderTimes.h"
#include "engine/Translate.h"

#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace limnex {

namespace {

// width x height values in size_t, or 0 when a side is negative or the product overflows.
size_t valueCount(int width, int height) {
    // byteCount throws for a size it cannot hold; the 0 given instead also stands for an empty
    // size, so a caller that accepts empty sizes must look at the sides too.
    try {
        return Image::byteCount(width, height, 1);
    } catch (const std::length_error&) {
        return 0;
    }
}

// Source index of each target index for nearest-neighbour resampling with both ends aligned.
std::vector<int> sourceIndices(int target, int source) {
    std::vector<int> indices(size_t(target), 0);
    // A single line on either side has no second end to align and would make the scale 0 or divide
    // by zero, so every target takes source 0.
    if (target < 2 || source < 2) return indices;
    const float scale = float(target - 1) / float(source - 1);
    for (int i = 0; i < target; ++i) {
        // For 5 targets over 3 sources the scale is 4 / 2 = 2 and the targets take 0, 0, 1, 1, 2;
        // the clamp below keeps float rounding inside the source.
        const int s = int(float(i) / scale);
        indices[size_t(i)] = s < 0 ? 0 : (s > source - 1 ? source - 1 : s);
    }
    return indices;
}

unsigned hostRenders = 0;
std::string lastCaptureFailure;
unsigned captureFailureCount = 0;

// Records a failure; the text is never cleared by a later success, so only a change of the count
// shows a new one.
void captureFailed(int width, int height, const std::string& reason) {
    lastCaptureFailure = translate("the view could not be captured at") + " " + std::to_string(width) + "x" +
                         std::to_string(height) + (reason.empty() ? "" : ": " + reason);
    ++captureFailureCount;
}

template <typename T, typename Read>
imagebuffers::Pooled<T> createDepth(const char* name, int width, int height, Read read) {
    HostView* view = hostView();
    int glWidth = 0, glHeight = 0;
    Layer::getScreenSizeGL(glWidth, glHeight);
    // What a read-back depends on differs between machines; it is logged once, and whenever the view is
    // empty, so that a report of a blank picture says why.
    if (!Layer::g_bLog) {
        writeLog(name);
        createLog();
        Layer::g_bLog = true;
    }
    if (glWidth < 1 || glHeight < 1) {
        createLog();
        return imagebuffers::Pooled<T>();
    }
    if (!view || width < 0 || height < 0) return imagebuffers::Pooled<T>();
    const size_t glCount = valueCount(glWidth, glHeight);
    const size_t count = valueCount(width, height);
    // A count of 0 with both sides positive means overflow and is refused; a zero side is let
    // through.
    if (glCount == 0 || (count == 0 && width > 0 && height > 0)) return imagebuffers::Pooled<T>();
    imagebuffers::Pooled<T> buffer = imagebuffers::tryTakeArray<T>(glCount);
    if (!buffer) captureFailed(width, height, translate("not enough memory"));
    if (!buffer || !read(*view, glWidth, glHeight, buffer.get())) return imagebuffers::Pooled<T>();
    if (width == glWidth && height == glHeight) return buffer;
    // At least one value, so an empty size still gives a buffer that callers can tell from a
    // failure.
    imagebuffers::Pooled<T> resampled = imagebuffers::tryTakeArray<T>(count > 0 ? count : 1);
    if (!resampled) captureFailed(width, height, translate("not enough memory"));
    if (!resampled) return imagebuffers::Pooled<T>();
    const std::vector<int> columns = sourceIndices(width, glWidth);
    const std::vector<int> rows = sourceIndices(height, glHeight);
    for (int y = 0; y < height; ++y) {
        const T* source = buffer.get() + size_t(rows[size_t(y)]) * size_t(glWidth);
        T* target = resampled.get() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            target[x] = source[columns[size_t(x)]];
    }
    return resampled;
}

} // namespace

const std::string& Layer::captureFailure() {
    return lastCaptureFailure;
}

unsigned Layer::captureFailures() {
    return captureFailureCount;
}

unsigned Layer::hostRenderCount() {
    return hostRenders;
}

void Layer::getScreenSize(int& width, int& height) {
    width = height = 0;
    if (HostView* view = hostView()) view->hostSize(width, height);
}

imagebuffers::Pooled<unsigned char> Layer::createViewportDepth(int width, int height) {
    return createDepth<unsigned char>(
        "createViewportDepth", width, height,
        [](HostView& view, int w, int h, unsigned char* out) { return view.readDepthBytes(w, h, out); });
}

imagebuffers::Pooled<float> Layer::createViewportDepthFloat(int width, int height) {
    return createDepth<float>(
        "createViewportDepthFloat", width, height,
        [](HostView& view, int w, int h, float* out) { return view.readDepth(w, h, out); });
}

void Layer::initImageFromViewport(boost::shared_ptr<Image>& image, bool useDepthMask, bool invertMask,
                                  bool smoothMask, int width, int height, const float* depthFloat) {
    // Cleared first, so that each early return leaves the caller with no image instead of an old
    // one.
    image.reset();
    HostView* view = hostView();
    if (!view) return;
    if (width == -1 || height == -1) {
        Layer::getScreenSizeGL(width, height);
        const size_t count = valueCount(width, height);
        if (width < 1 || height < 1 || count == 0 || count > size_t(-1) / 3) return;
        std::unique_ptr<unsigned char[]> rgb(imagebuffers::tryTake(count * 3));
        if (!rgb) captureFailed(width, height, translate("not enough memory"));
        if (!rgb || !view->readColor(width, height, rgb.get())) return;
        if (!useDepthMask) {
            // The image takes the array over; with a mask, below, both arrays stay owned here and
            // are freed on return.
            image.reset(new Image(width, height, 3, rgb.release()));
            return;
        }
        std::unique_ptr<unsigned char[]> mask(
            depthFloat ? getMaskViewportDepth(invertMask, smoothMask, depthFloat, width, height) : nullptr);
        if (!mask) return;
        image.reset(new Image(width, height, rgb.get(), mask.get()));
        return;
    }
    boost::shared_ptr<Image> rendered;
    // Counts requests to the host, failed ones included.
    if (width >= 1 && height >= 1) ++hostRenders;
    bool renderedView = false;
    if (width >= 1 && height >= 1) {
        RenderTimer timer(&RenderTimes::capture);
        ++RenderTimes::current().captures;
        renderedView = view->renderView(width, height, rendered);
    }
    // The size must match exactly: the mask and the copy below walk width x height pixels of the
    // result.
    if (!renderedView || !rendered || !rendered->isOk() || rendered->width != width ||
        rendered->height != height) {
        // The host's reason is asked for only when it reported failure; a wrong or missing picture
        // reported as success is recorded without one.
        if (width >= 1 && height >= 1)
            captureFailed(width, height, renderedView ? "" : view->renderFailure());
        return;
    }
    if (!useDepthMask) {
        image = rendered;
        return;
    }
    std::unique_ptr<unsigned char[]> mask(
        depthFloat ? getMaskViewportDepth(invertMask, smoothMask, depthFloat, width, height) : nullptr);
    if (!mask || rendered->channels < 3) return;
    const size_t count = valueCount(width, height);
    std::vector<unsigned char> rgb(count * 3);
    const int channels = rendered->channels;
    // Drops any channel past the third: with four channels, pixel 2 is read from bytes 8 to 10 and
    // written to 6 to 8.
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + size_t(c)] = rendered->data[i * size_t(channels) + size_t(c)];
    image.reset(new Image(width, height, rgb.data(), mask.get()));
}

void Layer::initImageFromViewport(boost::shared_ptr<Image>& image, bool useDepthMask, bool invertMask,
                                  bool smoothMask) const {
    initImageFromViewport(image, useDepthMask, invertMask, smoothMask, m_customWidth, m_customHeight,
                          m_viewportDepthFloat);
}

// The value is in thousandths of the longer side: 25 on a 1920 x 1080 image gives 48. Without an
// image the result is 0, whatever the parameter or default.
float Layer::getRelativeDimension(const std::string& key, const kt::parameter_map_t& parameters,
                                  const boost::shared_ptr<Image>& image, float defaultValue) {
    float value = defaultValue;
    if (!kt::get_param(key.c_str(), parameters, value)) {
        int whole = 0;
        if (kt::get_param(key.c_str(), parameters, whole)) value = float(whole);
    }
    if (!image) return 0.0f;
    return float(std::max(image->width, image->height)) * (value / 1000.0f);
}

int Layer::getRelativeDimension(const std::string& key, const kt::parameter_map_t& parameters,
                                const boost::shared_ptr<Image>& image, int defaultValue) {
    const float d = getRelativeDimension(key, parameters, image, float(defaultValue));
    // Rounds halves upwards, also below zero: 48.5 gives 49 and -2.5 gives -2.
    const float whole = std::floor(d);
    return int(d - whole >= 0.5f ? whole + 1.0f : whole);
}

} // namespace limnex
