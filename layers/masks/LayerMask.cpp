#include "layers/masks/LayerMask.h"

#include "engine/Translate.h"

#include <cstring>
#include <vector>

namespace limnex {

std::string maskOperationError() {
    return translate("Unable to apply mask");
}

bool ensureMaskAlpha(boost::shared_ptr<Image>& image, std::string& error) {
    if (!image || !image->isOk() || image->width < 1 || image->height < 1) {
        error = translate("No image to process");
        return false;
    }
    if (image->channels == 4) return true;
    if (image->channels != 3) {
        error = translate("Unsupported image format");
        return false;
    }
    const std::vector<unsigned char> opaque(image->pixelCount(), 255);
    image.reset(new Image(image->width, image->height, image->data, opaque.data()));
    return true;
}

} // namespace limnex
