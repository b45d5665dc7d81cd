#include "base/security.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

// Decoding never reads out of bounds, and whatever decodes re-encodes to text that decodes the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (kt::security::base64ToString(kt::security::stringToBase64(text)) != text) std::abort();
    try {
        const std::string bytes = kt::security::base64ToString(text);
        if (kt::security::base64ToString(kt::security::stringToBase64(bytes)) != bytes) std::abort();
    } catch (const std::exception&) {
    }
    const std::string encoded = kt::security::urlEncode(text);
    if (kt::security::urlDecode(encoded) != text) std::abort();
    return 0;
}
