#pragma once

#include "layers/common/LayerFilter.h"
#include "layers/sketch/LayerSketchSharedData.h"
#include "layers/sketch/SketchPaintThreads.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace limnex {

class Image;

// Redraws the image below as straight pencil or pen strokes laid along one main direction, spaced by
// brightness and ended where the colour changes. Ten steps: step 0 prepares the shared data, steps 1–9 each
// generate and paint one band of strokes. On a large image the guide blur and the bands are cut into more,
// shorter steps (counted as none of the ten), so that the view stays responsive; the picture is the same.
class LayerSketch : public LayerFilter {
public:
    static constexpr int kType = 25;
    // The most pixels one step scans, about a quarter of a band at 1920 × 1080. Images of more than nine
    // times this also blur the guide one plane per step.
    static constexpr size_t kStepPixels = size_t(1) << 16;

    explicit LayerSketch(int id);

    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    int process(boost::shared_ptr<Image>& image, boost::shared_ptr<Image>& parentImage,
                boost::shared_ptr<Image>& targetImage, int step, int& steps) override;
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    bool requireNewDescriptors(const kt::parameter_map_t& parameters) const override;
    int getRequiredSteps() const override { return 10; }
    bool processRequireParentImage() const override { return true; }

    // The 25 stroke parameters, and the pencil and pen sets derived from them; each built on first use.
    static std::vector<kt::parameter_map_t>& getFullSubDescriptors();
    static std::vector<kt::parameter_map_t>& getPencil1SubDescriptors();
    static std::vector<kt::parameter_map_t>& getPen1SubDescriptors();

    // Stroke settings in pixels from the layer's parameters for the given algorithm; each adds the full-set
    // keys (and those of its own set) that the parameters lack. Values outside a descriptor's range are
    // read as the nearer end of it.
    void initFullParameters(LayerSketchSharedData& shared);
    void initPencil1Parameters(LayerSketchSharedData& shared);
    void initPen1Parameters(LayerSketchSharedData& shared);
    void precompute(LayerSketchSharedData& shared) const;
    // Tests cut small images into many steps with a lower limit; at least one pixel.
    void setStepPixels(size_t pixels) { m_stepPixels = pixels > 0 ? pixels : 1; }

    const boost::shared_ptr<LayerSketchSharedData>& sharedData() const { return m_sharedData; }

private:
    // What the pencil and pen sets share: the full set's settings, then their own set defaulted and put in
    // range, with its radius (in pixels), density and variance.
    struct SimpleSet {
        float radius = 1.0f;
        float density = 1.0f;
        float variance = 1.0f;
    };
    // Also sets what the two derive alike from the set: both radii, the length variance, the start opacity,
    // the colour mix, and a stroke spacing from r × (1 − d) × brightness + offset × r (the least) up to
    // spread times that product + offset × r (the most).
    SimpleSet initSimpleSet(LayerSketchSharedData& shared, std::vector<kt::parameter_map_t>& set,
                            float spacingSpread, float spacingOffset);

    int step0(boost::shared_ptr<Image>& parentImage, boost::shared_ptr<Image>& targetImage);
    // One step after the first: a guide plane's blur, or the next part of the current band.
    int nextStep(LayerSketchSharedData& shared, int& steps);
    float relativeSize(const kt::parameter_map_t& parameters, const char* key, float fallback) const;

    boost::shared_ptr<LayerSketchSharedData> m_sharedData;
    std::vector<kt::parameter_map_t> m_descriptors;
    std::string m_algorithm = "pencil1";
    // Longer side of the target image of the running evaluation, for the relative sizes.
    int m_longerSide = 0;
    size_t m_stepPixels = kStepPixels;
    // Where the running evaluation stands: the guide plane to blur next (3 once all are), the band being
    // drawn and, while one is under way, its generator. The generator refers to m_sharedData.
    int m_nextBlurPlane = 3;
    int m_band = 0;
    std::unique_ptr<SketchBandGenerator> m_generator;

    static std::vector<kt::parameter_map_t> m_fullSubDescriptors;
    static std::vector<kt::parameter_map_t> m_pencil1SubDescriptors;
    static std::vector<kt::parameter_map_t> m_pen1SubDescriptors;
};

// Adds the sketch layer to the layer-type registry.
void registerSketchLayer();

} // namespace limnex
