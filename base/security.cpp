/*
 * Enciphers byte strings with AES and converts them to and from Base64 and percent-encoding, in
 * functions that keep no state between calls. Both cipher directions share `runCipher`, and
 * `urlEncode` is `percentEncode` with a fixed set of kept characters. Bad input is answered
 * differently by each group: a wrong key length gives an empty string, bad Base64 throws, and a
 * malformed percent escape passes through unchanged.
 */
#include "base/security.h"

#include "base/Rijndael.h"

#include <boost/archive/iterators/dataflow_exception.hpp>

namespace kt {
namespace security {

namespace {

bool validKeyLength(size_t n) {
    return n == 16 || n == 24 || n == 32;
}

std::string runCipher(const std::string& data, const std::string& key, bool encrypt) {
    if (!validKeyLength(key.size())) return std::string();
    CRijndael cipher;
    cipher.MakeKey(key.data(), CRijndael::sm_chain0, static_cast<int>(key.size()), 16);
    std::string buffer = data;
    // Rounds up to whole blocks: 17 bytes become 32, while 16 stay 16. The original length is not
    // recorded, so decryption cannot tell padding from zeros that belonged to the data.
    buffer.resize((data.size() + 15) / 16 * 16, '\0');
    std::string out(buffer.size(), '\0');
    if (encrypt)
        cipher.Encrypt(buffer.data(), &out[0], buffer.size(), CRijndael::ECB);
    else
        cipher.Decrypt(buffer.data(), &out[0], buffer.size(), CRijndael::ECB);
    return out;
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Takes an unsigned char so that bytes from 128 up do not arrive as negative numbers. '=' gives -1
// too, which is how padding in the middle of a text is rejected.
int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

[[noreturn]] void invalidBase64() {
    throw boost::archive::iterators::dataflow_exception(
        boost::archive::iterators::dataflow_exception::invalid_base64_character);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::string encryptRijndael(const std::string& data, const std::string& key) {
    return runCipher(data, key, true);
}

std::string decryptRijndael(const std::string& data, const std::string& key) {
    return runCipher(data, key, false);
}

std::string stringToBase64(const std::string& data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    // Three bytes form one 24-bit number that is cut into four 6-bit indices: "Man" is 0x4D616E,
    // giving 19, 22, 5, 46 and so "TWFu". Writing the test as `i + 3 <= size` avoids the unsigned
    // underflow of `size - 3` on short input.
    for (; i + 3 <= data.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(data[i]) << 16 |
                           static_cast<unsigned char>(data[i + 1]) << 8 |
                           static_cast<unsigned char>(data[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const size_t rest = data.size() - i;
    if (rest > 0) {
        // The missing low bytes count as zero. One left-over byte gives two characters and "==",
        // two give three and "=": "M" becomes "TQ==".
        unsigned v = static_cast<unsigned char>(data[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(data[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string base64ToString(const std::string& text) {
    size_t end = text.size();
    size_t padding = 0;
    // At most two '=' are stripped; a third stays in the text and fails the alphabet check below.
    while (end > 0 && text[end - 1] == '=' && padding < 2) {
        --end;
        ++padding;
    }
    // A single left-over character carries only 6 bits, too few for a byte.
    if (end % 4 == 1) invalidBase64();

    std::string out;
    out.reserve(end / 4 * 3 + 2);
    unsigned bits = 0;
    int count = 0;
    for (size_t i = 0; i < end; ++i) {
        const int v = base64Value(static_cast<unsigned char>(text[i]));
        if (v < 0) invalidBase64();
        // Older bits shift out at the top, which is harmless because only the newest `count` bits
        // are still needed. After each group of four characters `count` is back to 0; bits left
        // over at the end are dropped.
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

std::string percentEncode(const std::string& text, bool (*keep)(unsigned char)) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // The unsigned loop variable keeps `c >> 4` within 0 to 15 for bytes above 127, so 0xE9
    // becomes "%E9".
    for (unsigned char c : text) {
        if (keep(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string urlEncode(const std::string& text) {
    return percentEncode(text, [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '.' || c == '_' || c == '~';
    });
}

std::string urlDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" is copied as it stands. Decoded
        // characters are not scanned again: "%2541" gives "%41", not "A".
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace security
} // namespace kt
