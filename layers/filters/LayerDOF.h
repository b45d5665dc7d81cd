#pragma once

#include "engine/Filter.h"
#include "layers/common/FilterFunctorDepth.h"
#include "layers/common/LayerFilter.h"
#include "layers/common/kernels/DepthOfField.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <utility>
#include <vector>

namespace limnex {

class FilterFunctorDOFBase : public FilterFunctorDepth {
public:
    FilterFunctorDOFBase(const float* depth, float nearPlane, float farPlane, float focus, float power)
        : FilterFunctorDepth(depth, nearPlane, farPlane), m_focus(focus), m_power(power) {}

    // 0 (sharp) to 1 (strongest blur): |z(D) - focus| x power / 1000, at most 1.
    float defocus(float depth) const;

    float m_focus;
    float m_power;
};

// "box": blends between the image and the levels of a pyramid of 2x2 box-filtered half-size images.
class FilterFunctorDOF : public FilterFunctor, public FilterFunctorDOFBase {
public:
    FilterFunctorDOF(unsigned char* data, int channels, const float* depth, float nearPlane, float farPlane,
                     float focus, float power);
    // Builds the pyramid, largest level first, down to a side of 8 pixels or less.
    void setSize(int width, int height) override;
    void operator()(int x, int y, size_t index);
    // Bilinear sample of a pyramid level at the place of the full-size pixel (x, y).
    void compute(int x, int y, const Image& level, float* out) const;

    int m_colorChannels;
    std::vector<boost::shared_ptr<Image>> m_pyramid;
};

// One pyramid level: each output pixel the mean of a 2x2 block of the finer image.
class FilterFunctorBox : public FilterFunctor {
public:
    FilterFunctorBox(const unsigned char* source, int sourceChannels, unsigned char* target,
                     int targetChannels, int sourceWidth, int sourceHeight, int colorChannels);
    void operator()(int x, int y, size_t index);

    int m_sourceWidth;
    int m_sourceHeight;
    int m_colorChannels;
};

class FilterFunctorDOFGetDefocus : public FilterFunctor, public FilterFunctorDOFBase {
public:
    FilterFunctorDOFGetDefocus(const float* depth, float nearPlane, float farPlane, float focus, float power,
                               float* defocus);
    void operator()(int x, int y, size_t index);
    void row(int y, int x0, int x1, size_t index0);

    float* m_defocus;
};

class FilterFunctorGaussianBlurBase {
public:
    // A size x size Gaussian of the given sigma, normalised to a sum of 1, row by row.
    static void calculateKernel(int size, double sigma, std::pair<int, std::vector<float>>& kernel);

    std::vector<std::pair<int, std::vector<float>>> m_kernels;
};

class FilterFunctorGaussianBlur : public FilterFunctor, public FilterFunctorGaussianBlurBase {
public:
    FilterFunctorGaussianBlur(unsigned char* target, int targetChannels, const unsigned char* source,
                              int sourceChannels);

    int m_colorChannels;
};

// "gaussian": gathers over a window whose size follows the pixel's own defocus, each neighbour weighted by
// its kernel weight times its own defocus, so sharp neighbours do not bleed into blurred ones.
class FilterFunctorDOFGaussian : public FilterFunctorGaussianBlur, public FilterFunctorDOFBase {
public:
    FilterFunctorDOFGaussian(const unsigned char* source, int sourceChannels, unsigned char* target,
                             int targetChannels, const float* depth, float nearPlane, float farPlane,
                             const float* defocus, float focus, float power);
    void operator()(int x, int y, size_t index);
    void row(int y, int x0, int x1, size_t index0);

    // Kernels of sides 3, 5, ..., 15.
    static constexpr int kKernelCount = 7;

    const float* m_defocus;

private:
    int radiusAt(size_t index) const;
    dof::Gather gather() const;
    void gatherFour(int x, int y, size_t index, int r);
};

// "gaussian" gathers in bands of rows over as many steps as the work needs, every row from the picture as
// it was at the first step, so the result is that of one pass; only the last step counts towards progress.
class LayerDOF : public LayerFilter {
public:
    static constexpr int kType = 4;
    // Work of one "gaussian" step per worker thread, in neighbours gathered: a pixel of radius r gathers
    // (2r + 1)^2 of them.
    static constexpr size_t kStepWorkPerThread = size_t(1) << 22;

    explicit LayerDOF(int id);
    ~LayerDOF() override;
    bool usesDepthFloats() const override { return true; }

    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    // Tests cut small images into many steps with a lower limit (0 restores the default); a step gathers
    // at least one row.
    void setStepWork(size_t work) { m_stepWork = work; }

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;

private:
    struct Run;
    int gatherBand(boost::shared_ptr<Image>& image, int& steps);

    size_t m_stepWork = 0;
    // The "gaussian" evaluation under way, between its first and its last step.
    std::unique_ptr<Run> m_run;
};

} // namespace limnex
