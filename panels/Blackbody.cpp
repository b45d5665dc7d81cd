#include "panels/Blackbody.h"

namespace kt {
namespace image {

template <> void blackbodyToRGB<float>(float temperature, float& red, float& green, float& blue, bool clamp) {
    if (temperature < 1667.0f) temperature = 1667.0f;
    if (temperature > 25000.0f) temperature = 25000.0f;
    const double t = temperature;
    // Chromaticity x as a cubic in 1/T, one fit below and one above 4000 K.
    double x;
    if (t <= 4000.0)
        x = -0.2661239 * 1e9 / (t * t * t) - 0.234358 * 1e6 / (t * t) + 0.8776956 * 1e3 / t + 0.17991;
    else
        x = -3.0258469 * 1e9 / (t * t * t) + 2.1070379 * 1e6 / (t * t) + 0.2226347 * 1e3 / t + 0.24039;
    // Chromaticity y as a cubic in x, three fits.
    double y;
    if (t <= 2222.0)
        y = -1.1063814 * x * x * x - 1.3481102 * x * x + 2.18555832 * x - 0.20219683;
    else if (t <= 4000.0)
        y = -0.9549476 * x * x * x - 1.37418593 * x * x + 2.09137015 * x - 0.16748867;
    else
        y = 3.081758 * x * x * x - 5.8733867 * x * x + 3.75112997 * x - 0.37001483;
    // XYZ for luminance 1, then linear RGB.
    const float xf = float(x), yf = float(y);
    const float X = xf / yf;
    const float Z = float((1.0 - double(xf) - double(yf)) / double(yf));
    red = 3.24156f * X - 1.53767f - 0.4987f * Z;
    green = -0.9692f * X + 1.87589f + 0.04155f * Z;
    blue = 0.05562f * X - 0.20396f + 1.05686f * Z;
    if (clamp) {
        auto limit = [](float& c) { c = c > 1.0f ? 1.0f : (c < 0.0f ? 0.0f : c); };
        limit(red);
        limit(green);
        limit(blue);
    }
}

} // namespace image
} // namespace kt
