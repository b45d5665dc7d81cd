#include "layers/filters/LayerGradient.h"

#include "layers/filters/LayerFilter.h"
#include "params/MathTypes.h"

#include <algorithm>
#include <string>

#define cimg_display 0
#include <CImg.h>

namespace limnex {

std::vector<kt::parameter_map_t> LayerGradient::m_parameterDescriptors;

std::vector<kt::parameter_map_t>& LayerGradient::getParameterDescriptors() {
    if (m_parameterDescriptors.empty()) {
        m_parameterDescriptors.push_back(sliderDescriptor("Power", "power", 2, 2, 10));
        m_parameterDescriptors.push_back(choiceDescriptor(
            "Mode", "mode", "color",
            {{"Color only", "color"}, {"Depth only", "depth"}, {"Color and depth", "color_depth"}}));
        m_parameterDescriptors.push_back(boolDescriptor("Grayscale", "grayscale", false, true));
    }
    return m_parameterDescriptors;
}

namespace {

// sqrt(Gx^power + Gy^power) of CImg's rotation-invariant gradient, scaled to 0..255. CImg leaves out the
// axis of a side one pixel long, so a single row or column has one component and a single pixel none.
cimg_library::CImg<float> magnitude(const cimg_library::CImg<unsigned char>& input, int power) {
    cimg_library::CImgList<float> gradient = input.get_gradient(nullptr, 3);
    if (gradient.size() == 0)
        return cimg_library::CImg<float>(input.width(), input.height(), input.depth(), input.spectrum(),
                                         0.0f);
    // In place on the first component: the same sums and roots without two more full-size images.
    cimg_library::CImg<float>& m = gradient[0];
    m.pow(power);
    if (gradient.size() == 2) m += gradient[1].pow(power);
    m.sqrt().normalize(0, 255);
    cimg_library::CImg<float> result;
    m.move_to(result);
    return result;
}

} // namespace

int LayerGradient::getGradient(boost::shared_ptr<Image> source, const unsigned char* depth,
                               const unsigned char* alpha, const kt::parameter_map_t& parameters,
                               boost::shared_ptr<Image>& result) const {
    int power = 2;
    std::string mode = "color";
    bool grayscale = false;
    kt::get_param("power", parameters, power);
    kt::get_param("mode", parameters, mode);
    kt::get_param("grayscale", parameters, grayscale);
    // A power from an edited file is held to the descriptor's 2..10, where the raised components stay finite;
    // an even power keeps every one of them non-negative.
    power = std::min(std::max(power, 2), 10) / 2 * 2;

    const int width = source->width, height = source->height;
    result.reset(new Image(width, height, kt::math::vec4<float>(0.0f, 0.0f, 0.0f, 1.0f), alpha));

    cimg_library::CImg<unsigned char> colour, depthPlane;
    if (mode == "color" || mode == "color_depth") source->getRGB(colour);
    if ((mode == "depth" || mode == "color_depth") && depth)
        Image::getGrayscale(width, height, depth, depthPlane);

    cimg_library::CImg<float> r;
    if (!colour.is_empty() && !depthPlane.is_empty()) {
        r = magnitude(colour, power);
        r += magnitude(depthPlane, power);
        r.normalize(0, 255);
    } else if (!colour.is_empty()) {
        r = magnitude(colour, power);
    } else if (!depthPlane.is_empty()) {
        r = magnitude(depthPlane, power);
    } else {
        return 2;
    }

    const cimg_library::CImg<unsigned char> bytes(r);
    if (grayscale)
        result->setGrayscale(bytes);
    else
        result->setRGB(bytes);
    return 0;
}

} // namespace limnex
