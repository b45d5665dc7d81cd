#pragma once

#include "params/ParameterMap.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace limnex {

// Descriptor builders the image-source layers share beside those of the filter layers; labels go through
// the translation catalogue.

// A whole number typed into a value field of the shared width.
kt::parameter_map_t intFieldDescriptor(const char* label, const char* bind, int def, int min, int max);
// A file name with the ">" button that opens the file dialog; default empty.
kt::parameter_map_t fileDescriptor(const char* label, const char* bind);

// The image-layer list followed by what extra gives, built into list on the first call only.
class LayerImage;
std::vector<kt::parameter_map_t>&
imageLayerDescriptors(LayerImage& layer, std::vector<kt::parameter_map_t>& list,
                      const std::function<std::vector<kt::parameter_map_t>()>& extra);

class Image;

// The layer's depth mask (null when it uses none) for an image of the given size; false when the mask is
// made at another size than the image's, so that it cannot be laid over it.
bool takeDepthMask(const LayerImage& layer, const Image& image, std::unique_ptr<unsigned char[]>& mask);

// The one step of a source layer that makes its image once and blends it onto the image below: takes the
// image below (the view when none is given) and the layer's depth mask, lets build make the layer image
// from them, then blends. build returns false with the layer's error message set when it cannot; an image
// below that is missing takes invalidImage, the layer's own (translated) message.
int runSourceStep(
    LayerImage& layer, boost::shared_ptr<Image>& image, int step, int& steps, const std::string& invalidImage,
    const std::function<bool(const boost::shared_ptr<Image>& image, const unsigned char* mask)>& build);

} // namespace limnex
