/*
 * Loads a picture file at the size of the image below and lets runSourceStep blend it. The
 * descriptor keys "file_name" and "preserve_proportion" are the ones process() reads back, so a
 * key has to change in both places.
 */
#include "layers/sources/LayerImageFile.h"

#include "engine/Image.h"
#include "engine/PictureFile.h"
#include "engine/Translate.h"
#include "layers/common/LayerFilter.h"
#include "layers/sources/SourceDescriptors.h"

namespace limnex {

std::vector<kt::parameter_map_t> LayerImageFile::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerImageFile::getParameterDescriptors() {
    // The builder captures nothing, so the list cannot depend on one layer's state and can live in
    // the static vector.
    return imageLayerDescriptors(*this, m_parameterDescriptors, [] {
        return std::vector<kt::parameter_map_t>{
            fileDescriptor("File name", "file_name"),
            boolDescriptor("Preserve proportion", "preserve_proportion", false, true)};
    });
}

LayerImageFile::LayerImageFile(int id) : LayerImage(id) {
    m_type = 11;
    makeDefaultParameters(LayerImageFile::getParameterDescriptors());
}

int LayerImageFile::process(boost::shared_ptr<Image>& image, int step, int& steps) {
    return runSourceStep(*this, image, step, steps, translate("Invalid image"),
                         [this](const boost::shared_ptr<Image>& below, const unsigned char* mask) {
                             std::string fileName;
                             bool preserveProportion = false;
                             kt::get_param("file_name", m_parameters, fileName);
                             kt::get_param("preserve_proportion", m_parameters, preserveProportion);
                             std::string reason;
                             // The loader gets the size to fit, the mask and the proportion flag,
                             // and hands back both the image and the reason for a failure.
                             initImageFromFile(fileName, below->width, below->height, mask,
                                               preserveProportion, m_layerImage, &reason);
                             if (m_layerImage && m_layerImage->isOk()) return true;
                             // The name is looked at after loading has failed: an empty one means
                             // that no file was chosen, any other is reported together with the
                             // loader's reason.
                             m_errorMessage = fileName.empty() ? translate("No image specified")
                                                               : pictureError(fileName, reason);
                             return false;
                         });
}

} // namespace limnex
