#pragma once

#include "engine/Image.h"
#include "engine/Layer.h"
#include "layers/masks/FilterFunctorMask.h"
#include "params/ParameterMap.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace limnex {

// Gives an image without an alpha channel one of 255, through the same pointer so that the caller sees
// the new image; false with a message when there is no picture to work on.
bool ensureMaskAlpha(boost::shared_ptr<Image>& image, std::string& error);

// Applies shape F with the operation and invert flag of parameters ("operation", "invert_mask") to the
// alpha channel of image, which gains one when it has none. data2 and channels2 are the shape's second
// picture, of the image's size (null and 0 for shapes that need none). 1 on success; 2 with error set.
template <class F>
int applyMaskShape(boost::shared_ptr<Image>& image, const unsigned char* data2, int channels2,
                   const kt::parameter_map_t& parameters, std::string& error);

// The failure text of an operation that is not one of the three.
std::string maskOperationError();

template <class F>
int applyMaskShape(boost::shared_ptr<Image>& image, const unsigned char* data2, int channels2,
                   const kt::parameter_map_t& parameters, std::string& error) {
    if (!ensureMaskAlpha(image, error)) return 2;
    std::string operation;
    kt::get_param("operation", parameters, operation);
    bool invert = false;
    kt::get_param("invert_mask", parameters, invert);
    const F shape(image->data, image->channels, data2, channels2, parameters);
    if (runMaskOperation(image->width, image->height, shape, operation, invert)) return 1;
    error = maskOperationError();
    return 2;
}

// Base of the mask layers: a mask belongs to the image layer before it and writes only that layer's
// alpha, combining its shape with the alpha left by the masks before it ("operation", "invert_mask").
class LayerMask : public Layer {
public:
    explicit LayerMask(int id);

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    bool affectPreviousOnly() const override { return true; }
    bool isMask() const override { return true; }

    // The "operation" parameter; operation is left as it was when the key is absent.
    bool getOperation(std::string& operation) const;

    // Runs shape F over image with the layer's operation; see applyMaskShape.
    template <class F>
    int processTemplate(boost::shared_ptr<Image>& image, const unsigned char* data2, int channels2) {
        captureViewIfEmpty(image);
        return applyMaskShape<F>(image, data2, channels2, m_parameters, m_errorMessage);
    }

    // A mask handed no image works on the view: it is captured into image first, at the layer's processing
    // size. The image stays empty when the capture fails.
    void captureViewIfEmpty(boost::shared_ptr<Image>& image) const;

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;
};

} // namespace limnex
