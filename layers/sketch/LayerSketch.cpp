/*
 * Runs the sketch as a resumable series of calls to process(). Step 0 builds fresh shared data,
 * turns the parameters into stroke settings and either blurs and measures the guide at once or
 * leaves that to later calls; nextStep() then blurs the planes still waiting and paints band after
 * band. Return values 3, 1 and 2 stand for more to do, finished and failed, while steps is set to
 * 0 by a call that completes none of the counted ten. Shared data, band number and generator
 * persist between calls, so step 0 has to come first.
 */
#include "layers/sketch/LayerSketch.h"

#include "engine/Image.h"
#include "engine/LayerFactory.h"
#include "engine/Translate.h"
#include "layers/sketch/SketchWorkers.h"
#include "params/MathTypes.h"
#include "params/Util.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>

namespace limnex {

namespace {

SketchPixels pixelsOf(Image& image) {
    return SketchPixels{image.width, image.height, image.channels, image.data};
}

// A float parameter; the field keeps its value when the parameter is missing or not a usable number.
void readFloat(const kt::parameter_map_t& parameters, const char* key, float& field) {
    float value = field;
    if (kt::get_param(key, parameters, value) && std::isfinite(value)) field = value;
}

void readBool(const kt::parameter_map_t& parameters, const char* key, bool& field) {
    kt::get_param(key, parameters, field);
}

} // namespace

LayerSketch::LayerSketch(int id) : LayerFilter(id) {
    m_type = kType;
    makeDefaultParameters(getParameterDescriptors());
}

float LayerSketch::relativeSize(const kt::parameter_map_t& parameters, const char* key,
                                float fallback) const {
    float value = fallback;
    readFloat(parameters, key, value);
    return value / 1000.0f * float(m_longerSide);
}

int LayerSketch::process(boost::shared_ptr<Image>& image, int step, int& steps) {
    return process(image, image, image, step, steps);
}

int LayerSketch::process(boost::shared_ptr<Image>&, boost::shared_ptr<Image>& parentImage,
                         boost::shared_ptr<Image>& targetImage, int step, int& steps) {
    m_errorMessage.clear();
    steps = 1;
    try {
        if (step == 0) return step0(parentImage, targetImage);
        if (!m_sharedData) return fail("The sketch was not prepared");
        LayerSketchSharedData& shared = *m_sharedData;
        // The flag, coverage and guide buffers were sized in step 0, so painting cannot go on in
        // an image of another size.
        if (!targetImage || !targetImage->isOk() || targetImage->width != shared.m_width ||
            targetImage->height != shared.m_height || targetImage->channels < 3)
            return fail("The image changed size while it was being sketched");
        if (targetImage->data != shared.m_target.data) {
            // The processor now holds another image of the same size; paint on into that one.
            shared.m_target = pixelsOf(*targetImage);
            shared.m_targetOwner = targetImage;
        }
        return nextStep(shared, steps);
    } catch (const std::exception& e) {
        // The generator refers to the shared data, so it goes first. With the data gone, later
        // steps fail until step 0 runs again.
        m_generator.reset();
        m_sharedData.reset();
        m_errorMessage = translate("Sketching failed") + ": " + e.what();
        return 2;
    }
}

int LayerSketch::nextStep(LayerSketchSharedData& shared, int& steps) {
    // One colour plane per call. The levels are measured only after the third, since they come
    // from the blurred bytes of all three.
    if (m_nextBlurPlane < 3) {
        shared.blurGuidePlane(m_nextBlurPlane);
        if (++m_nextBlurPlane == 3) shared.measureGuide();
        steps = 0;
        return 3;
    }
    if (m_band >= kSketchBands) return 1;
    // Kept across calls until its band is done, so a band cut into parts resumes where the last
    // call stopped.
    if (!m_generator) m_generator = std::make_unique<SketchBandGenerator>(shared, m_band, shared.m_random);
    runSketchBandPart(shared, *m_generator, m_stepPixels, sketchPaintThreads(shared.pixelCount()));
    if (!m_generator->done()) {
        steps = 0;
        return 3;
    }
    m_generator.reset();
    ++m_band;
    return m_band >= kSketchBands ? 1 : 3;
}

int LayerSketch::step0(boost::shared_ptr<Image>& parentImage, boost::shared_ptr<Image>& targetImage) {
    // The generator of an abandoned evaluation refers to the shared data about to be replaced.
    m_generator.reset();
    m_band = 0;
    m_nextBlurPlane = 3;
    if (!acquireImage(targetImage)) return 2;
    if (!acquireImage(parentImage)) return 2;
    if (parentImage->width != targetImage->width || parentImage->height != targetImage->height ||
        parentImage->channels < 3 || targetImage->channels < 3)
        return fail("The image below and the working image differ in size");
    // The old shared data stays alive until the assignment, so the new object can take over its
    // buffers instead of allocating them again.
    m_sharedData = boost::make_shared<LayerSketchSharedData>(pixelsOf(*parentImage), pixelsOf(*targetImage),
                                                             targetImage, m_sharedData.get());
    m_longerSide = std::max(targetImage->width, targetImage->height);

    std::string algorithm;
    kt::get_param("algorithm", m_parameters, algorithm);
    if (algorithm == "full_parameters")
        initFullParameters(*m_sharedData);
    else if (algorithm == "pencil1")
        initPencil1Parameters(*m_sharedData);
    else if (algorithm == "pen1")
        initPen1Parameters(*m_sharedData);
    else
        return fail("Unknown algorithm");

    bool useBackground = false;
    kt::get_param("use_background_color", m_parameters, useBackground);
    // The fill has to follow the construction of the shared data: parent and target may be the
    // same image, and the guide must be copied from it before the colour covers it.
    if (useBackground) {
        kt::math::vec4<float> color(1, 1, 1, 1);
        kt::get_param("background_color", m_parameters, color);
        targetImage->fillRGB(color);
    }
    // With the default limit the threshold is 9 × 65536 = 589824 pixels, so a 1920 × 1080 image
    // (2073600) is blurred in three later calls, while a 640 × 480 one (307200) is prepared here.
    // Without a blur there is nothing to split.
    if (m_sharedData->pixelCount() > size_t(kSketchBands) * m_stepPixels &&
        m_sharedData->m_detailSize > FLT_EPSILON)
        m_nextBlurPlane = 0;
    else
        precompute(*m_sharedData);
    return 3;
}

void LayerSketch::initFullParameters(LayerSketchSharedData& s) {
    std::vector<kt::parameter_map_t>& full = getFullSubDescriptors();
    // Missing keys are added to the layer's own parameters; the settings are then read from p,
    // whose values are held within each descriptor's range.
    kt::makeDefault(m_parameters, kt::ParameterMapVector(full), true, true);
    const kt::parameter_map_t p = parametersInRange(full);
    s.m_startRadius = std::max(1.0f, relativeSize(p, "start_radius", 1.0f));
    s.m_endRadius = std::max(1.0f, relativeSize(p, "end_radius", 1.0f));
    readFloat(p, "radius_variance", s.m_radiusVariance);
    readFloat(p, "stroke_weight", s.m_strokeWeight);
    readFloat(p, "stroke_fill", s.m_strokeFill);
    readFloat(p, "stroke_start_opacity", s.m_strokeStartOpacity);
    readFloat(p, "stroke_end_opacity", s.m_strokeEndOpacity);
    s.m_detailSize = relativeSize(p, "detail_size", 1.0f);
    s.m_minDistance = relativeSize(p, "min_distance", 0.0f);
    s.m_maxDistance = relativeSize(p, "max_distance", 0.0f);
    readFloat(p, "max_length_variance", s.m_maxLengthVariance);
    s.m_minLength = relativeSize(p, "min_length", 0.0f);
    s.m_maxLength = relativeSize(p, "max_length", 0.0f);
    readFloat(p, "max_color_variation", s.m_maxColorVariation);
    readFloat(p, "color_mix", s.m_colorMix);
    readFloat(p, "direction", s.m_direction);
    readFloat(p, "direction_variance", s.m_directionVariance);
    readFloat(p, "max_brightness", s.m_maxBrightness);
    readBool(p, "extremities_overlap", s.m_extremitiesOverlap);
    readBool(p, "use_custom_color", s.m_useCustomColor);
    readBool(p, "greyscale", s.m_greyscale);
    kt::math::vec4<float> custom(s.m_customColor[0], s.m_customColor[1], s.m_customColor[2],
                                 s.m_customColor[3]);
    if (kt::get_param("custom_color", p, custom)) {
        s.m_customColor[0] = custom.x;
        s.m_customColor[1] = custom.y;
        s.m_customColor[2] = custom.z;
        s.m_customColor[3] = custom.w;
    }
    std::string blend;
    kt::get_param("blend_mode", p, blend);
    s.m_strokeBlend = blend == "pen" ? 1 : 0;
}

LayerSketch::SimpleSet LayerSketch::initSimpleSet(LayerSketchSharedData& s,
                                                  std::vector<kt::parameter_map_t>& set, float spacingSpread,
                                                  float spacingOffset) {
    // Comes first because it reads the brightness used below and fills the settings that the
    // simple sets do not derive; the later lines then override some of its results.
    initFullParameters(s);
    kt::makeDefault(m_parameters, kt::ParameterMapVector(set), true, true);
    const kt::parameter_map_t p = parametersInRange(set);
    SimpleSet simple;
    simple.radius = relativeSize(p, "radius", 1.0f);
    readFloat(p, "density", simple.density);
    readFloat(p, "variance", simple.variance);
    const float r = simple.radius, d = simple.density, v = simple.variance;
    s.m_startRadius = s.m_endRadius = r;
    // Denser strokes lie closer. With r = 10, d = 0.8 and full brightness, the pencil (spread 5,
    // offset 1) gets 2 + 10 = 12 up to 10 + 10 = 20 pixels, the pen (2 and 0.3) 2 + 3 = 5 up to 4
    // + 3 = 7.
    s.m_minDistance = r * (1.0f - d) * s.m_maxBrightness + spacingOffset * r;
    s.m_maxDistance = spacingSpread * r * (1.0f - d) * s.m_maxBrightness + spacingOffset * r;
    s.m_maxLengthVariance = v;
    s.m_strokeStartOpacity = 1.0f;
    s.m_colorMix = 1.0f;
    return simple;
}

void LayerSketch::initPencil1Parameters(LayerSketchSharedData& s) {
    const float v = initSimpleSet(s, getPencil1SubDescriptors(), 5.0f, 1.0f).variance;
    s.m_radiusVariance = v;
    // A variance of 0.1 gives a fill of 0.5; from 0.18 upwards it stays at the floor of 0.1.
    s.m_strokeFill = std::max(1.0f - 5.0f * v, 0.1f);
    s.m_strokeEndOpacity = 0.8f;
    s.m_directionVariance = 5.0f * v;
    s.m_extremitiesOverlap = false;
    s.m_strokeBlend = 0;
    // Already in pixels, unlike the relative "min_length" of the full set.
    s.m_minLength = 2.0f;
}

void LayerSketch::initPen1Parameters(LayerSketchSharedData& s) {
    const float v = initSimpleSet(s, getPen1SubDescriptors(), 2.0f, 0.3f).variance;
    s.m_radiusVariance = 0.5f * v;
    s.m_directionVariance = 3.0f * v;
    s.m_extremitiesOverlap = true;
    s.m_strokeBlend = 1;
    s.m_strokeFill = 0.8f;
    s.m_strokeEndOpacity = 1.0f;
    // Zero switches the guide blur off, so step0() prepares a pen sketch in one call whatever its
    // size.
    s.m_detailSize = 0.0f;
    s.m_maxColorVariation = 0.05f;
    s.m_minLength = 0.5f;
}

void LayerSketch::precompute(LayerSketchSharedData& shared) const {
    shared.precompute();
}

void registerSketchLayer() {
    registerLayerType(LayerSketch::kType,
                      [](int id) { return boost::shared_ptr<Layer>(new LayerSketch(id)); });
}

} // namespace limnex
