/*
 * The layers' output can be worked out by hand: the image layer paints a plain colour and leaves
 * the blending to combineImage, the mask writes one alpha value into the layer image it is given,
 * and the filter inverts bytes in place. A layer's constructor seeds its parameters from a static
 * descriptor list, the base class's entries plus its own, and its methods read them back with
 * get_param. Public members let a test count calls, see the steps taken or force a failure. The
 * type numbers reach the factory through registerTestLayers, so call it before asking the factory
 * for them.
 */
#pragma once
// Small layers of each family for the engine's tests: an image source (type 15), a mask (type 16) and a
// filter (type 5), registered in the stack's factory by registerTestLayers().

#include "engine/Image.h"
#include "engine/Layer.h"
#include "engine/LayerFactory.h"
#include "engine/LayerImage.h"

#include <boost/make_shared.hpp>

namespace testlayers {

const int kImage = 15;
const int kMask = 16;
const int kFilter = 5;

// The stored type is that of the argument: 128 is held as an int and false as a bool, so a literal
// has to match the type its reader asks for.
inline kt::parameter_map_t descriptor(const char* bind, const char* type, const boost::any& value) {
    kt::parameter_map_t d;
    kt::set_param("name", d, std::string(bind));
    kt::set_param("bind", d, std::string(bind));
    kt::set_param("type", d, std::string(type));
    d["default"] = value;
    return d;
}

// Makes an 8 x 8 picture of its "color" and blends it; starts from a grey view when below is empty.
class ImageLayer : public limnex::LayerImage {
public:
    explicit ImageLayer(int id) : LayerImage(id) {
        m_type = kImage;
        // Named with its class because a constructor cannot dispatch to a class derived from this
        // one.
        makeDefaultParameters(ImageLayer::getParameterDescriptors());
    }
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override {
        static std::vector<kt::parameter_map_t> list;
        // Built on the first call and shared by every instance; it is returned by mutable
        // reference, so a caller's change would last.
        if (list.empty()) {
            list = LayerImage::getParameterDescriptors();
            list.push_back(descriptor("color", "color", kt::math::vec4<float>(1.0f, 0.0f, 0.0f, 1.0f)));
        }
        return list;
    }
    int process(boost::shared_ptr<limnex::Image>& image, int step, int& steps) override {
        ++processCalls;
        // Later steps blend the layer image made here, so a run has to begin with step 0.
        if (step == 0) {
            startProcess();
            if (!image) image.reset(new limnex::Image(8, 8, 3, 100));
            kt::math::vec4<float> color;
            kt::get_param("color", m_parameters, color);
            m_layerImage.reset(new limnex::Image(image->width, image->height, 4, 255));
            m_layerImage->fillRGB(color);
        }
        return combineImage(image, m_layerImage, step, steps);
    }
    int processCalls = 0;
};

// Writes "alpha" into the layer image's alpha over "passes" steps.
class MaskLayer : public limnex::Layer {
public:
    explicit MaskLayer(int id) : Layer(id) {
        m_type = kMask;
        makeDefaultParameters(MaskLayer::getParameterDescriptors());
    }
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override {
        static std::vector<kt::parameter_map_t> list;
        if (list.empty()) {
            list = Layer::getParameterDescriptors();
            list.push_back(descriptor("passes", "int", 1));
            list.push_back(descriptor("alpha", "int", 128));
        }
        return list;
    }
    bool affectPreviousOnly() const override { return true; }
    bool isMask() const override { return true; }
    int getRequiredSteps() const override {
        int passes = 1;
        kt::get_param("passes", m_parameters, passes);
        return passes;
    }
    // A mask needs a layer image to write to, which this form does not receive; the overload below
    // does the work.
    int process(boost::shared_ptr<limnex::Image>&, int, int&) override { return limnex::LayerFailed; }
    int process(boost::shared_ptr<limnex::Image>&, boost::shared_ptr<limnex::Image>&,
                boost::shared_ptr<limnex::Image>& layerImage, int step, int& steps) override {
        // Recorded before the failure check, so a failing step is listed too.
        seenSteps.push_back(step);
        steps = 1;
        if (fail) {
            m_errorMessage = "mask failed";
            return limnex::LayerFailed;
        }
        // With "passes" 3, steps 0 and 1 ask to be called again and step 2 writes the alpha; with
        // 1 or less, step 0 writes it.
        if (step + 1 < getRequiredSteps()) return limnex::LayerAgain;
        int alpha = 128;
        kt::get_param("alpha", m_parameters, alpha);
        // The index assumes four bytes a pixel, as in the image layer's own picture.
        for (size_t i = 0; i < layerImage->pixelCount(); ++i)
            layerImage->data[i * 4 + 3] = static_cast<unsigned char>(alpha);
        return limnex::LayerDone;
    }
    std::vector<int> seenSteps;
    bool fail = false;
};

// Inverts the image; a child of the image layer before it when "affect_previous_only" is set.
class FilterLayer : public limnex::Layer {
public:
    explicit FilterLayer(int id) : Layer(id) {
        m_type = kFilter;
        makeDefaultParameters(FilterLayer::getParameterDescriptors());
    }
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override {
        static std::vector<kt::parameter_map_t> list;
        if (list.empty()) {
            list = Layer::getParameterDescriptors();
            list.push_back(descriptor("affect_previous_only", "bool", false));
            list.push_back(descriptor("amount", "int", 10));
        }
        return list;
    }
    bool affectPreviousOnly() const override {
        bool value = false;
        kt::get_param("affect_previous_only", m_parameters, value);
        return value;
    }
    int process(boost::shared_ptr<limnex::Image>& image, int, int&) override {
        // The grey 100 is inverted as well, so an empty start gives bytes of 155.
        if (!image) image.reset(new limnex::Image(8, 8, 3, 100));
        // Alpha is inverted too on a four-channel image: 255 becomes 0.
        for (size_t i = 0; i < image->byteCount(); ++i)
            image->data[i] = static_cast<unsigned char>(255 - image->data[i]);
        return limnex::LayerDone;
    }
};

inline void registerTestLayers() {
    limnex::registerLayerType(kImage, [](int id) { return boost::make_shared<ImageLayer>(id); });
    limnex::registerLayerType(kMask, [](int id) { return boost::make_shared<MaskLayer>(id); });
    limnex::registerLayerType(kFilter, [](int id) { return boost::make_shared<FilterLayer>(id); });
}

} // namespace testlayers
