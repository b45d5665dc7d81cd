/*
 * Gives image layers their shared blend and depth-mask parameters, and puts a layer's image onto
 * the stack's image below it. A run begins with startProcess; combineImage then passes the layer
 * image through the visible mask children, possibly over several calls, and blends the result into
 * the base. The process state, child index and child start step carry the run from one call to the
 * next, and clearProcess drops them when it succeeds or fails. fullProcess decides separately
 * whether changed parameters need the image made again or just recombined.
 */
#include "engine/LayerImage.h"

#include "engine/BlendMode.h"
#include "engine/Composite.h"
#include "engine/Image.h"
#include "engine/Translate.h"
#include "params/DescriptorLookup.h"
#include "params/Equality.h"
#include "params/ParameterMapVector.h"

namespace limnex {

std::vector<kt::parameter_map_t> LayerImage::m_parameterDescriptors;

namespace {
const char* const kDescriptorNameKey = "__descriptor_name__";
}

// The first half of each choice is the translated label; the second is the stored id that
// findBlendMode later looks up, so it must not be translated.
kt::parameter_map_t getBlendModeDescriptor() {
    static const char* const kLabels[][2] = {
        {"Normal", "normal"},         {"Overlay", "overlay"},
        {"Multiply", "multiply"},     {"Add", "add"},
        {"Subtract", "subtract"},     {"Difference", "difference"},
        {"Hard light", "hard_light"}, {"Screen", "screen"},
        {"Color burn", "color_burn"},
    };
    std::vector<std::pair<std::string, std::string>> choices;
    for (const auto& label : kLabels)
        choices.emplace_back(translate(label[0]), label[1]);
    kt::parameter_map_t descriptor;
    kt::set_param("name", descriptor, translate("Blend mode"));
    kt::set_param("bind", descriptor, std::string("blend_mode"));
    kt::set_param("type", descriptor, std::string("choice"));
    kt::set_param("choices", descriptor, choices);
    kt::set_param("default", descriptor, std::string("normal"));
    return descriptor;
}

// The keys listed here are ones fullProcess skips. A parameter that alters the layer's own pixels
// must stay out of the list, or changing it would not count as needing a full process.
LayerImage::LayerImage(int id)
    : Layer(id), m_recombineOnlyParameters{"blend_mode", "opacity", "depth_as_mask", "invert_mask",
                                           "smooth_mask"} {
    makeDefaultParameters(LayerImage::getParameterDescriptors());
}

std::vector<kt::parameter_map_t>& LayerImage::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        // The base list is copied, so the entries added here do not leak into it. Building in a
        // local list and swapping at the end keeps the static list empty if something throws, and
        // the next call starts again.
        std::vector<kt::parameter_map_t> list = Layer::getParameterDescriptors();
        list.push_back(getBlendModeDescriptor());
        const kt::math::vec2<int> size(getParamDescriptorsWidth(), -1);
        auto flag = [&](const char* name, const char* bind, bool conditional) {
            kt::parameter_map_t d;
            kt::set_param("name", d, translate(name));
            kt::set_param("bind", d, std::string(bind));
            kt::set_param("type", d, std::string("bool"));
            // Inverting and smoothing have no effect without the depth mask, so their visibility
            // is tied to depth_as_mask being true.
            if (conditional) {
                kt::set_param("visible_bool_cond", d, std::string("depth_as_mask"));
                kt::set_param("visible_bool_cond_val", d, true);
            }
            kt::set_param("size", d, size);
            kt::set_param("default", d, false);
            return d;
        };
        kt::parameter_map_t opacity;
        kt::set_param("name", opacity, translate("Opacity"));
        kt::set_param("bind", opacity, std::string("opacity"));
        kt::set_param("type", opacity, std::string("float"));
        kt::set_param("control_type", opacity, std::string("slider"));
        kt::set_param("slider_size", opacity, getParamDescriptorsSliderWidth());
        kt::set_param("size", opacity, size);
        kt::set_param("default", opacity, 0.5f);
        kt::set_param("min", opacity, 0.0f);
        kt::set_param("max", opacity, 1.0f);
        list.push_back(opacity);
        list.push_back(flag("Use depth as mask", "depth_as_mask", false));
        list.push_back(flag("Invert mask", "invert_mask", true));
        list.push_back(flag("Smooth mask", "smooth_mask", true));
        m_parameterDescriptors.swap(list);
    }
    return m_parameterDescriptors;
}

// One step for the layer itself plus those of its visible children: two visible masks of one step
// each and a hidden one give 3.
int LayerImage::getRequiredSteps() const {
    int steps = 1;
    for (const auto& child : m_children)
        if (child->visible()) steps += child->getRequiredSteps();
    return steps;
}

// Must be asked while m_parameters still holds the old values. Keys absent from newParameters are
// not examined, so a partial map compares just what it contains.
bool LayerImage::fullProcess(const kt::parameter_map_t& newParameters) const {
    const std::vector<kt::parameter_map_t>& descriptors =
        const_cast<LayerImage*>(this)->getParameterDescriptors();
    for (const auto& [key, value] : newParameters) {
        if (m_recombineOnlyParameters.count(key)) continue;
        const auto current = m_parameters.find(key);
        if (key == kDescriptorNameKey) {
            // Bookkeeping of the default builder, not a parameter: only a change of it counts.
            std::string stored, incoming;
            if (current == m_parameters.end() || !kt::get_param(key.c_str(), m_parameters, stored) ||
                !kt::get_param(key.c_str(), newParameters, incoming) || stored != incoming)
                return true;
            continue;
        }
        const int index = kt::getDescriptorByBind(key, descriptors);
        // Without a descriptor or an old value there is nothing to compare with, so the key counts
        // as changed.
        if (index < 0 || current == m_parameters.end()) return true;
        if (!kt::equal(value, current->second, descriptors[size_t(index)])) return true;
    }
    return false;
}

// Ignored between startProcess and the first combineImage, while the layer's image is still being
// made and there is no finished one to recombine.
void LayerImage::setMustRecombineOnly() {
    if (m_processState != 1) Layer::setMustRecombineOnly();
}

void LayerImage::startProcess() {
    clearProcess();
    m_processState = 1;
}

// Leaves m_errorMessage alone, so failure paths can set the message first and then clear the run.
void LayerImage::clearProcess() {
    m_layerImage.reset();
    m_parentImage.reset();
    m_processState = 0;
    m_childIndex = 0;
    m_childStartStep = 0;
}

namespace {
struct DepthMaskOptions {
    bool depthAsMask = false, invertMask = false, smoothMask = false;
    explicit DepthMaskOptions(const kt::parameter_map_t& parameters) {
        kt::get_param("depth_as_mask", parameters, depthAsMask);
        kt::get_param("invert_mask", parameters, invertMask);
        kt::get_param("smooth_mask", parameters, smoothMask);
    }
};
} // namespace

void LayerImage::initImageFromViewport(boost::shared_ptr<Image>& image) const {
    const DepthMaskOptions o(m_parameters);
    Layer::initImageFromViewport(image, o.depthAsMask, o.invertMask, o.smoothMask);
}

// The caller owns the returned array. Null means either that depth_as_mask is off or that no mask
// could be made.
unsigned char* LayerImage::getDepthMask() const {
    const DepthMaskOptions o(m_parameters);
    return o.depthAsMask ? getMaskViewportDepth(o.invertMask, o.smoothMask) : nullptr;
}

int LayerImage::combineImage(boost::shared_ptr<Image>& base, boost::shared_ptr<Image>& layerImage, int step,
                             int& steps) {
    std::string blendMode;
    kt::get_param("blend_mode", m_parameters, blendMode);
    float opacity = 0.5f;
    kt::get_param("opacity", m_parameters, opacity);
    return combineImage(base, layerImage, blendMode, opacity, step, steps);
}

// Call again with the next step while this answers LayerAgain; any other answer has ended the run.
// Child steps are added to steps, not assigned.
int LayerImage::combineImage(boost::shared_ptr<Image>& base, boost::shared_ptr<Image>& layerImage,
                             const std::string& blendMode, float opacity, int step, int& steps) {
    m_errorMessage.clear();
    if (!base || !layerImage || !base->isOk() || !layerImage->isOk()) {
        m_errorMessage = translate("Invalid image");
        clearProcess();
        return LayerFailed;
    }
    // True just for the first call after startProcess; later calls find state 2 and resume at the
    // stored child.
    if (m_processState == 1) {
        m_processState = 2;
        m_childIndex = 0;
        m_childStartStep = step;
        if (!m_parentImage) {
            for (const auto& child : m_children) {
                if (child->processRequireParentImage()) {
                    // The copy is taken before any mask runs, because the masks receive layerImage
                    // by reference and may change it. It is made once, and only if some child asks
                    // for it; otherwise the children get a null parent image.
                    m_parentImage.reset(new Image(*layerImage));
                    break;
                }
            }
        }
    }
    while (m_childIndex < int(m_children.size())) {
        // Holding a shared pointer keeps the child alive through its step even if the list changes
        // meanwhile.
        const boost::shared_ptr<Layer> child = m_children[size_t(m_childIndex)];
        if (!child->visible()) {
            ++m_childIndex;
            continue;
        }
        int childSteps = 0;
        // Each child counts its steps from 0. If the run starts at step 2 and the first mask needs
        // two calls, it sees 0 and 1; the second mask then starts at 0 within the same call, at
        // step 3.
        const int result =
            child->process(base, m_parentImage, layerImage, step - m_childStartStep, childSteps);
        if (result == LayerDone) {
            steps += childSteps;
            ++m_childIndex;
            m_childStartStep = step;
        } else if (result == LayerAgain) {
            // Index and start step stay as they are, so the next call returns to this same child.
            steps += childSteps;
            return LayerAgain;
        } else {
            // Any result other than done or again ends the run, and the child's message becomes
            // the layer's own because the caller looks at this layer.
            m_errorMessage = child->m_errorMessage;
            if (m_errorMessage.empty()) m_errorMessage = translate("A mask layer failed");
            clearProcess();
            return LayerFailed;
        }
    }
    const int result = combineImageNoChildren(base, layerImage, blendMode, opacity);
    clearProcess();
    return result;
}

int LayerImage::combineImageNoChildren(boost::shared_ptr<Image>& base, boost::shared_ptr<Image>& layerImage,
                                       const std::string& blendMode, float opacity) {
    // Checked again because the children were handed both images by reference and could have
    // replaced or emptied them.
    if (!base || !layerImage || !base->isOk() || !layerImage->isOk()) {
        m_errorMessage = translate("Invalid image");
        return LayerFailed;
    }
    BlendMode mode = BlendNormal;
    if (!findBlendMode(blendMode, mode)) {
        m_errorMessage = translate("Unknown blend mode") + ": \"" + blendMode + "\"";
        return LayerFailed;
    }
    // Written as a negated comparison so that NaN also becomes 0; a plain "less than 0" test would
    // let it through. An opacity of 1.7 becomes 1.
    if (!(opacity >= 0.0f)) opacity = 0.0f;
    if (opacity > 1.0f) opacity = 1.0f;
    std::string error;
    if (!compositeImage(*base, *layerImage, mode, opacity, error)) {
        m_errorMessage = error;
        return LayerFailed;
    }
    return LayerDone;
}

} // namespace limnex
