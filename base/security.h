#pragma once

#include <string>

namespace kt {
namespace security {

// AES (Rijndael with 16-byte blocks) in ECB mode over the data zero-padded to a multiple of 16 bytes.
// A key that is not 16, 24 or 32 bytes long gives an empty result; empty data throws.
std::string encryptRijndael(const std::string& data, const std::string& key);
// The reverse; the result keeps every decrypted byte, the zero padding included.
std::string decryptRijndael(const std::string& data, const std::string& key);

// RFC 4648 Base64 with "=" padding and no line breaks.
std::string stringToBase64(const std::string& data);
// Decodes Base64 exactly, so binary data (trailing zero bytes too) round-trips. Padding may be left out.
// Throws boost::archive::iterators::dataflow_exception on a character outside the alphabet, padding
// before the end, or text too short to give a byte.
std::string base64ToString(const std::string& text);

// Percent-encoding of every byte for which `keep` is false, with upper-case hex digits.
std::string percentEncode(const std::string& text, bool (*keep)(unsigned char));
// Percent-encoding of every byte outside the unreserved set of RFC 3986.
std::string urlEncode(const std::string& text);
// The reverse of urlEncode ("+" is kept as it is); a malformed escape is kept literally.
std::string urlDecode(const std::string& text);

} // namespace security
} // namespace kt
