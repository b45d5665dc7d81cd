#pragma once

#include "layers/filters/LayerFilter.h"
#include "layers/sketch/LayerSketchSharedData.h"
#include "layers/sketch/SketchPaintThreads.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace limnex {

class Image;

// Redraws the image below as straight pencil or pen strokes laid along one main direction, spaced by
// brightness and ended where the colour changes. Ten steps: step 0 prepares the shared data, steps 1–9 each
// generate and paint one band of strokes.
class LayerSketch : public LayerFilter {
public:
    static constexpr int kType = 25;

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
    // Generates and paints one band (0–8) on the paint threads.
    SketchBandStats doWork(LayerSketchSharedData& shared, int band) const;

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
    float relativeSize(const kt::parameter_map_t& parameters, const char* key, float fallback) const;

    boost::shared_ptr<LayerSketchSharedData> m_sharedData;
    std::vector<kt::parameter_map_t> m_descriptors;
    std::string m_algorithm = "pencil1";
    // Longer side of the target image of the running evaluation, for the relative sizes.
    int m_longerSide = 0;

    static std::vector<kt::parameter_map_t> m_fullSubDescriptors;
    static std::vector<kt::parameter_map_t> m_pencil1SubDescriptors;
    static std::vector<kt::parameter_map_t> m_pen1SubDescriptors;
};

// Adds the sketch layer to the layer-type registry.
void registerSketchLayer();

} // namespace limnex
