/*
 * Masks an image by a picture file. process settles the image first, because its size decides how
 * the file is loaded, then picks the functor that reads either the picture's colours or its alpha.
 * Each failure leaves a message in m_errorMessage.
 */
#include "layers/masks/LayerMaskImage.h"

#include "engine/PictureFile.h"
#include "engine/Translate.h"
#include "layers/masks/MaskDescriptors.h"
#include "params/MathTypes.h"

namespace limnex {

// Kept apart from LayerMask's list, which is copied into this one and must not gain the file
// entries itself.
std::vector<kt::parameter_map_t> LayerMaskImage::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerMaskImage::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        std::vector<kt::parameter_map_t> list = LayerMask::getParameterDescriptors();
        kt::parameter_map_t file;
        file["name"] = translate("File name");
        file["bind"] = std::string("file_name");
        file["type"] = std::string("file");
        file["size"] = kt::math::vec2<int>(200, -1);
        file["span"] = kt::math::vec2<int>(1, 5);
        file["default"] = std::string();
        list.push_back(file);
        list.push_back(maskBoolDescriptor("Use transparency as mask", "alpha_as_mask", false));
        m_parameterDescriptors.swap(list);
    }
    return m_parameterDescriptors;
}

boost::shared_ptr<Image> loadMaskPicture(const std::string& name, int width, int height, std::string* error) {
    boost::shared_ptr<Image> picture;
    Layer::initImageFromFile(name, width, height, nullptr, false, picture, error);
    return picture;
}

LayerMaskImage::LayerMaskImage(int id) : LayerMask(id) {
    m_type = 18;
    makeDefaultParameters(LayerMaskImage::getParameterDescriptors());
}

int LayerMaskImage::process(boost::shared_ptr<Image>& image, int, int& steps) {
    steps = 1;
    std::string fileName;
    kt::get_param("file_name", m_parameters, fileName);
    // Tested before the capture, so a layer without a file name leaves image as it was.
    if (fileName.empty()) {
        m_errorMessage = translate("No image specified");
        return LayerFailed;
    }
    // Not left to processTemplate, because the width and height are needed to load the picture.
    // Its own capture then finds a usable image and does nothing.
    captureViewIfEmpty(image);
    if (!image || !image->isOk() || image->width < 1 || image->height < 1) {
        m_errorMessage = translate("No image to process");
        return LayerFailed;
    }
    std::string reason;
    const boost::shared_ptr<Image> picture = loadMaskPicture(fileName, image->width, image->height, &reason);
    if (!picture->isOk()) {
        m_errorMessage = pictureError(fileName, reason);
        return LayerFailed;
    }
    // The shapes address the picture with the image's pixel index.
    if (picture->width != image->width || picture->height != image->height || picture->channels < 3) {
        m_errorMessage = translate("The mask image does not match the image size");
        return LayerFailed;
    }
    bool alphaAsMask = false;
    kt::get_param("alpha_as_mask", m_parameters, alphaAsMask);
    // A picture without alpha falls back to its colours even when alpha was asked for. For the
    // bytes 30, 60, 90, 255 the alpha shape takes 255 and the colour shape the mean, 60.
    if (alphaAsMask && picture->channels == 4)
        return processTemplate<FilterFunctorMaskImageAlpha>(image, picture->data, 4);
    return processTemplate<FilterFunctorMaskImage>(image, picture->data, picture->channels);
}

} // namespace limnex
