/*
 * Checks from the first bytes of a Windows module whether it is built for x64, and words the
 * reason when it is not. The 64-byte leading header gives the position of the PE header, whose
 * signature and machine field decide. Reading goes through the caller's function, so no file is
 * opened here.
 */
#include "loader/PeHeader.h"

#include <cstdio>
#include <cstring>

namespace loader {

namespace {

const uint64_t kMzHeaderSize = 64;
const uint64_t kPeHeaderOffsetAt = 0x3c;
// The signature "PE\0\0" and the file header that follows it, whose first field is the machine.
const uint64_t kPeHeaderSize = 4 + 20;

const uint16_t kMachineX64 = 0x8664;
const uint16_t kMachineX86 = 0x014c;
const uint16_t kMachineArm64 = 0xaa64;
const uint16_t kMachineArm = 0x01c0;
const uint16_t kMachineArmThumb2 = 0x01c4;

// Takes at most 4 bytes, lowest first: 64 86 gives 0x8664.
uint32_t little(const unsigned char* bytes, size_t count) {
    uint32_t value = 0;
    for (size_t i = count; i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

const char* processorName(uint16_t machine) {
    switch (machine) {
    case kMachineX86:
        return "x86 (32-bit)";
    case kMachineArm64:
        return "ARM64";
    case kMachineArm:
    case kMachineArmThumb2:
        return "ARM";
    default:
        return nullptr;
    }
}

} // namespace

std::string peHeaderFault(uint64_t fileSize, const ReadAt& readAt) {
    unsigned char mz[kMzHeaderSize];
    // The size is tested first so that a file under 64 bytes is reported as damaged, not as
    // unreadable.
    if (fileSize >= sizeof mz && !readAt(mz, sizeof mz, 0)) return "cannot be read";
    if (fileSize < sizeof mz || mz[0] != 'M' || mz[1] != 'Z')
        return "is damaged: it does not begin with a module header";
    const uint64_t at = little(mz + kPeHeaderOffsetAt, 4);
    // The first test keeps the subtraction from wrapping. A header at 128 in a 150-byte file has
    // 22 bytes left of the 24 needed and is refused.
    if (at > fileSize || kPeHeaderSize > fileSize - at)
        return "is damaged: its PE header lies past the end of the file";
    unsigned char pe[kPeHeaderSize];
    if (!readAt(pe, sizeof pe, at)) return "cannot be read";
    if (std::memcmp(pe, "PE\0\0", 4) != 0) return "is damaged: its PE header has no signature";

    const uint16_t machine = uint16_t(little(pe + 4, 2));
    if (machine == kMachineX64) return std::string();
    // A null name means the machine is not in the list, and its number is shown in hexadecimal
    // instead.
    const char* const name = processorName(machine);
    char unknown[32];
    std::snprintf(unknown, sizeof unknown, "an unknown processor (0x%04X)", unsigned(machine));
    return std::string("is built for ") + (name ? std::string("another processor (") + name + ")" : unknown) +
           " and cannot run on this one (x64)";
}

} // namespace loader
