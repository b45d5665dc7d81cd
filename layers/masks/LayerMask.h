#pragma once

#include "engine/Image.h"
#include "layers/masks/FilterFunctorMask.h"
#include "params/ParameterMap.h"

#include <boost/shared_ptr.hpp>

#include <string>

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

} // namespace limnex
