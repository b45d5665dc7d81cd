#pragma once
// Text conversions between UTF-8 std::string (the system's internal form) and std::wstring (one 32-bit
// code point per character), wide string records in binary files, small path helpers, a reader front end
// that normalises a text stream to UTF-8, and a mipmap generator for 8-bit pixel buffers.
//
// The UTF-8 decoder is strict: overlong forms, surrogates, code points above U+10FFFF and truncated
// sequences make the whole text invalid, and an invalid text converts to the empty string.
// The encoder refuses surrogates and values above U+10FFFF the same way.

#include <boost/function.hpp>

#include <cstdio>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace kt {

// Core conversions. Out-parameter forms replace the whole output.
void WStringToUTF8(const wchar_t* text, std::string& out);
void WStringToUTF8(const std::wstring& text, std::string& out);
std::string WStringToUTF8(const std::wstring& text);
std::string WStringToUTF8(const wchar_t* text);
void stdStringToUTF8(const std::wstring& text, std::string& out);
std::string stdStringToUTF8(const std::wstring& text);

// Decode up to the first NUL of the C string.
void UTF8ToWString(const char* utf8, std::wstring& out);
std::wstring UTF8ToWString(const char* utf8);
void UTF8ToWString(const std::string& utf8, std::wstring& out);
std::wstring UTF8ToWString(const std::string& utf8);
void UTF8ToStdString(const char* utf8, std::wstring& out);
std::wstring UTF8ToStdString(const char* utf8);
void UTF8ToStdString(const std::string& utf8, std::wstring& out);
std::wstring UTF8ToStdString(const std::string& utf8);

void unicodeToMultiByte(const std::wstring& text, std::string& out);
void stdStringToMultiByte(const std::wstring& text, std::string& out);
// Decodes the whole string (bytes after a NUL are validated too); the result ends at the first NUL.
void multiByteToUnicode(const std::string& utf8, std::wstring& out);
std::wstring toStdString(const char* utf8);
std::wstring toStdString(const wchar_t* text);
void stdStringToUnicode(const std::wstring& text, std::wstring& out);
// The text as a display shows it: valid UTF-8 in which each byte that starts no well-formed sequence (a
// file name in another encoding) has become U+FFFD. Valid text comes back unchanged.
std::string displayUTF8(const std::string& bytes);

// Lenient encoder: values that are not Unicode scalar values are skipped instead of failing the text.
void stdString_to_UTF8(const std::wstring& text, std::string& out);
// Low eight bits of each character, one byte per character.
std::string to_string(const std::wstring& text);

// Wide string record: uint32 count (length + 1), uint32 character size (4 when written), then the
// characters with a terminating NUL. Readers return false on a damaged or short record and leave `text`
// unchanged; writers return false when the stream fails.
bool saveStringToFile(const std::wstring& text, FILE* file);
bool saveStringToFile(const std::wstring& text, std::ostream& stream);
bool loadStringFromFile(std::wstring& text, FILE* file);
bool loadStringFromFile(std::wstring& text, std::istream& stream);

// Grid record: uint32 row count, then per row a uint32 cell count and one string record per cell.
// The grid is replaced only when the whole record was read.
bool saveStringGridToFile(const std::vector<std::vector<std::wstring>>& grid, std::ostream& stream);
bool loadStringGridFromFile(std::vector<std::vector<std::wstring>>& grid, std::istream& stream);

// Removes `folder` (and the separator after it) from the front of `path`; the caller passes a folder
// that `path` begins with. False, with `path` unchanged, when `folder` is empty or not shorter.
bool cutFolderPath(std::wstring& path, const std::wstring& folder);
// `path` up to and including its last '/' or '\\'; the whole path when it has neither.
void extractFolder(const std::wstring& path, std::wstring& folder);

// Calls `reader` with a stream of UTF-8 bytes: a UTF-16 text (byte-order mark FF FE or FE FF) is
// converted first; otherwise `in` itself is passed, positioned after a UTF-8 byte-order mark if any.
void streamToUTF8Stream(std::istream& in, boost::function<void(std::istream&)> reader);

// Fills levels 1.. from level 0 by 2x2 box filtering down to 1x1. bytesPerPixel is 3 or 4; alphaMode
// 1 takes the largest alpha of a block, 2 the first, anything else the block's alpha nearest its mean.
void generateMipMap(int width, int height, unsigned char** levels, int bytesPerPixel, int alphaMode);

} // namespace kt
