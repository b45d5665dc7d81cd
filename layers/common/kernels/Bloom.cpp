/*
 * Adds glow by table lookup alone, one colour channel over the whole run at a time.
 */
#include "layers/common/kernels/Bloom.h"

namespace limnex::bloom {

void addGlow(const unsigned char* sums, const unsigned char* planes, size_t planeStride, int colorChannels,
             const unsigned char* source, size_t sourceStep, unsigned char* target, size_t targetStep,
             size_t n) {
    for (int c = 0; c < colorChannels; ++c) {
        const unsigned char* blurred = planes + size_t(c) * planeStride;
        const unsigned char* from = source + size_t(c);
        unsigned char* to = target + size_t(c);
        // The table needs 65536 entries: blurred byte 200 and source byte 10 read entry 200 x 256
        // + 10 = 51210.
        for (size_t i = 0; i < n; ++i)
            to[i * targetStep] = sums[size_t(blurred[i]) * 256 + from[i * sourceStep]];
    }
}

} // namespace limnex::bloom
