/*
 * Converts text between UTF-8 and wide strings, stores wide strings and grids of them as binary
 * records, cuts paths, prepares encoded text streams for a reader and builds mipmap levels. The
 * strict conversions go through encodeUTF8 and decodeUTF8, which reject malformed input as a
 * whole, while displayUTF8 and stdString_to_UTF8 carry on past it. The C-string forms stop at the
 * first NUL and give an empty string for null or malformed input. The record and grid loaders
 * check counts against limits and the bytes left before allocating, and change the caller's object
 * only on success.
 */
#include "base/StringUtils.h"

#include <algorithm>
#include <codecvt>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

namespace kt {

namespace {

// The casts between wchar_t and uint32_t and the 4-byte characters of the string records rely on
// this.
static_assert(sizeof(wchar_t) == 4, "wide strings hold one 32-bit code point per character");

// Surrogates, 0xD800 to 0xDFFF, are halves of UTF-16 pairs and not characters, so they are refused
// along with values above the Unicode range.
bool isScalarValue(uint32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Does not check c, so callers must pass a scalar value. The lead byte carries the top bits and
// each following byte six more: U+20AC becomes E2 82 AC.
void appendUTF8(uint32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Strict encoder over [text, text + n); false when a character is not a Unicode scalar value.
bool encodeUTF8(const wchar_t* text, size_t n, std::string& out) {
    // Built aside so that out keeps its old content when a later character is refused.
    std::string result;
    result.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = static_cast<uint32_t>(text[i]);
        if (!isScalarValue(c)) return false;
        appendUTF8(c, result);
    }
    out.swap(result);
    return true;
}

// The well-formed byte sequence of the Unicode standard that starts s[0] (n bytes available): its length,
// with its code point in c, or 0 when s[0] starts none.
size_t decodeSequence(const unsigned char* s, size_t n, uint32_t& c) {
    const unsigned char b0 = s[0];
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        c = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0; // no overlong forms
        if (b0 == 0xED) hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        c = b0 & 0x07;
        // F0 followed by less than 0x90 would encode a value below 0x10000, for which three bytes
        // are enough.
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Must come before the loop, which reads len bytes; a sequence cut off at the end counts as
    // malformed.
    if (n < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char b = s[k];
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
        // Each following byte appends six bits. For E2 82 AC, c goes from 2 to 0x82 to 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    return len;
}

// Strict decoder over [s, s + n).
bool decodeUTF8(const unsigned char* s, size_t n, std::wstring& out) {
    std::wstring result;
    result.reserve(n);
    for (size_t i = 0; i < n;) {
        uint32_t c = 0;
        const size_t len = decodeSequence(s + i, n - i, c);
        // One bad sequence fails the whole text, and out is left as it was.
        if (!len) return false;
        result += static_cast<wchar_t>(c);
        i += len;
    }
    out.swap(result);
    return true;
}

// Null and malformed input both end as an empty string, so a caller cannot tell them from empty
// text.
void decodeCString(const char* utf8, std::wstring& out) {
    if (!utf8) {
        out.clear();
        return;
    }
    if (!decodeUTF8(reinterpret_cast<const unsigned char*>(utf8), std::strlen(utf8), out)) out.clear();
}

void encodeCString(const wchar_t* text, std::string& out) {
    if (!text) {
        out.clear();
        return;
    }
    if (!encodeUTF8(text, std::wcslen(text), out)) out.clear();
}

} // namespace

void WStringToUTF8(const wchar_t* text, std::string& out) {
    encodeCString(text, out);
}
// Passing c_str() cuts the text at an embedded NUL; unicodeToMultiByte encodes the full length
// instead.
void WStringToUTF8(const std::wstring& text, std::string& out) {
    encodeCString(text.c_str(), out);
}
std::string WStringToUTF8(const std::wstring& text) {
    std::string out;
    encodeCString(text.c_str(), out);
    return out;
}
std::string WStringToUTF8(const wchar_t* text) {
    std::string out;
    encodeCString(text, out);
    return out;
}
void stdStringToUTF8(const std::wstring& text, std::string& out) {
    encodeCString(text.c_str(), out);
}
std::string stdStringToUTF8(const std::wstring& text) {
    return WStringToUTF8(text);
}

void UTF8ToWString(const char* utf8, std::wstring& out) {
    decodeCString(utf8, out);
}
std::wstring UTF8ToWString(const char* utf8) {
    std::wstring out;
    decodeCString(utf8, out);
    return out;
}
// Bytes behind an embedded NUL are neither converted nor checked, unlike in multiByteToUnicode.
void UTF8ToWString(const std::string& utf8, std::wstring& out) {
    decodeCString(utf8.c_str(), out);
}
std::wstring UTF8ToWString(const std::string& utf8) {
    return UTF8ToWString(utf8.c_str());
}
void UTF8ToStdString(const char* utf8, std::wstring& out) {
    decodeCString(utf8, out);
}
std::wstring UTF8ToStdString(const char* utf8) {
    return UTF8ToWString(utf8);
}
void UTF8ToStdString(const std::string& utf8, std::wstring& out) {
    decodeCString(utf8.c_str(), out);
}
std::wstring UTF8ToStdString(const std::string& utf8) {
    return UTF8ToWString(utf8.c_str());
}

// Encodes by size, so embedded NULs are kept as zero bytes. A character that is no scalar value
// empties the whole result.
void unicodeToMultiByte(const std::wstring& text, std::string& out) {
    std::string result;
    if (!encodeUTF8(text.data(), text.size(), result)) result.clear();
    out.swap(result);
}
void stdStringToMultiByte(const std::wstring& text, std::string& out) {
    unicodeToMultiByte(text, out);
}

// Decodes the full length first and cuts at the first NUL afterwards, so malformed bytes behind a
// NUL still make the result empty.
void multiByteToUnicode(const std::string& utf8, std::wstring& out) {
    std::wstring result;
    if (!decodeUTF8(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), result)) {
        out.clear();
        return;
    }
    const size_t nul = result.find(L'\0');
    if (nul != std::wstring::npos) result.resize(nul);
    out.swap(result);
}

// Copies well-formed sequences unchanged and puts U+FFFD in place of each byte that starts none,
// so the result is well-formed UTF-8. A cut-off E2 82 at the end gives two replacement characters,
// one per byte.
std::string displayUTF8(const std::string& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        uint32_t c = 0;
        const size_t len = decodeSequence(s + i, bytes.size() - i, c);
        if (len) {
            out.append(bytes, i, len);
            i += len;
        } else {
            appendUTF8(0xFFFD, out);
            // Moves on by a single byte so that a valid sequence right after a bad byte is still
            // found.
            ++i;
        }
    }
    return out;
}

std::wstring toStdString(const char* utf8) {
    std::wstring out;
    multiByteToUnicode(utf8 ? std::string(utf8) : std::string(), out);
    return out;
}
std::wstring toStdString(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring();
}
void stdStringToUnicode(const std::wstring& text, std::wstring& out) {
    out = text;
}

// Leaves out characters that are no scalar values and keeps the rest, where the strict encoder
// would give up the whole text.
void stdString_to_UTF8(const std::wstring& text, std::string& out) {
    std::string result;
    result.reserve(text.size());
    for (wchar_t ch : text) {
        const uint32_t c = static_cast<uint32_t>(ch);
        if (isScalarValue(c)) appendUTF8(c, result);
    }
    out.swap(result);
}

// Keeps only the low byte of each character, so the length stays the same but text above U+00FF is
// lost: U+20AC becomes the byte AC.
std::string to_string(const std::wstring& text) {
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(static_cast<uint32_t>(text[i]) & 0xFF);
    return out;
}

namespace {

// Longest record the readers accept; also keeps a damaged count from sizing an allocation.
const uint32_t kMaxRecordChars = 1000000;
// Applies to the number of rows and, separately, to the number of cells in each row.
const uint32_t kMaxGridCount = 100000;

// Builds the record bytes once so both writer forms share one layout.
std::string stringRecord(const std::wstring& text) {
    // The count includes the terminating NUL, which the zero-filled buffer already supplies. For
    // "ab" the record has count 3, character size 4 and 8 + 12 = 20 bytes, with numbers in the
    // machine's byte order.
    const uint32_t count = static_cast<uint32_t>(text.size() + 1);
    const uint32_t charSize = 4;
    std::string bytes(8 + size_t(count) * 4, '\0');
    std::memcpy(&bytes[0], &count, 4);
    std::memcpy(&bytes[4], &charSize, 4);
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t c = static_cast<uint32_t>(text[i]);
        std::memcpy(&bytes[8 + i * 4], &c, 4);
    }
    return bytes;
}

// Characters of a record body: units of `charSize` bytes; size 4 is taken whole, any other size by its
// first byte (zero-extended), up to the first NUL and at most count - 1 characters.
std::wstring recordText(const std::string& body, uint32_t count, uint32_t charSize) {
    std::wstring text;
    // The last unit is the terminator and is not read as text; the test for 0 keeps the
    // subtraction from wrapping.
    const uint32_t limit = count > 0 ? count - 1 : 0;
    for (uint32_t i = 0; i < limit; ++i) {
        const char* unit = body.data() + size_t(i) * charSize;
        uint32_t c;
        if (charSize == 4) {
            std::memcpy(&c, unit, 4);
        } else {
            c = static_cast<unsigned char>(unit[0]);
        }
        if (c == 0) break;
        text += static_cast<wchar_t>(c);
    }
    return text;
}

// Bytes left between the stream's position and its end, or max when the stream cannot tell.
uint64_t remainingBytes(std::istream& in) {
    const std::streampos here = in.tellg();
    if (here == std::streampos(-1)) return std::numeric_limits<uint64_t>::max();
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    in.seekg(here);
    if (end == std::streampos(-1) || end < here) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(end - here);
}

uint64_t remainingBytes(FILE* file) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return std::numeric_limits<uint64_t>::max();
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    if (end < here) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(end - here);
}

// Takes the bytes in the machine's order, as stringRecord writes them, and leaves v untouched on a
// short read.
bool readU32(std::istream& in, uint32_t& v) {
    char b[4];
    if (!in.read(b, 4)) return false;
    std::memcpy(&v, b, 4);
    return true;
}

} // namespace

bool saveStringToFile(const std::wstring& text, FILE* file) {
    if (!file) return false;
    const std::string bytes = stringRecord(text);
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool saveStringToFile(const std::wstring& text, std::ostream& stream) {
    const std::string bytes = stringRecord(text);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(stream);
}

// Returns false with text unchanged when the record is short or its numbers are out of range. The
// file position is not put back.
bool loadStringFromFile(std::wstring& text, FILE* file) {
    if (!file) return false;
    uint32_t header[2];
    if (std::fread(header, 4, 2, file) != 2) return false;
    const uint32_t count = header[0], charSize = header[1];
    // A count of 0 is accepted here as empty text, with only the 8 header bytes consumed. The
    // stream version refuses such a record.
    if (count == 0) {
        text.clear();
        return true;
    }
    if (count > kMaxRecordChars || charSize < 2 || charSize > 4) return false;
    // Computed in 64 bits and compared with the bytes left before the buffer is allocated.
    const uint64_t bytes = uint64_t(count) * charSize;
    if (bytes > remainingBytes(file)) return false;
    std::string body(static_cast<size_t>(bytes), '\0');
    if (std::fread(&body[0], 1, body.size(), file) != body.size()) return false;
    text = recordText(body, count, charSize);
    return true;
}

bool loadStringFromFile(std::wstring& text, std::istream& stream) {
    uint32_t count, charSize;
    if (!readU32(stream, count) || !readU32(stream, charSize)) return false;
    // Even an empty string is written with count 1 for its NUL, so 0 is treated as damage here.
    if (count == 0 || count > kMaxRecordChars) return false;
    if (charSize < 2 || charSize > 4) return false;
    const uint64_t bytes = uint64_t(count) * charSize;
    if (bytes > remainingBytes(stream)) return false;
    std::string body(static_cast<size_t>(bytes), '\0');
    if (!stream.read(&body[0], static_cast<std::streamsize>(body.size()))) return false;
    text = recordText(body, count, charSize);
    return true;
}

// Layout: the row count, then for each row its cell count followed by one string record per cell.
bool saveStringGridToFile(const std::vector<std::vector<std::wstring>>& grid, std::ostream& stream) {
    const uint32_t rows = static_cast<uint32_t>(grid.size());
    stream.write(reinterpret_cast<const char*>(&rows), 4);
    for (const auto& row : grid) {
        const uint32_t cells = static_cast<uint32_t>(row.size());
        stream.write(reinterpret_cast<const char*>(&cells), 4);
        for (const auto& cell : row)
            saveStringToFile(cell, stream);
    }
    // A failed write leaves the stream in a failed state, so this one test also covers the cells,
    // whose own results are not looked at.
    return static_cast<bool>(stream);
}

bool loadStringGridFromFile(std::vector<std::vector<std::wstring>>& grid, std::istream& stream) {
    uint32_t rows;
    if (!readU32(stream, rows) || rows > kMaxGridCount) return false;
    // A row takes at least its 4-byte cell count, so a count beyond that is damage.
    if (uint64_t(rows) * 4 > remainingBytes(stream)) return false;
    // Reading goes into a separate grid, so a failure halfway leaves the caller's grid as it was.
    std::vector<std::vector<std::wstring>> result = grid;
    result.resize(rows);
    for (auto& row : result) {
        uint32_t cells;
        if (!readU32(stream, cells) || cells > kMaxGridCount) return false;
        // Each cell needs at least the 8-byte header of its record.
        if (uint64_t(cells) * 8 > remainingBytes(stream)) return false;
        row.resize(cells);
        for (auto& cell : row)
            if (!loadStringFromFile(cell, stream)) return false;
    }
    grid.swap(result);
    return true;
}

// Cuts by length only and does not compare the text, so the caller must pass a folder that path
// really begins with. Returns false and leaves path alone when folder is empty or not shorter than
// path.
bool cutFolderPath(std::wstring& path, const std::wstring& folder) {
    if (folder.empty() || folder.size() >= path.size()) return false;
    const wchar_t last = folder.back();
    // Without a trailing separator in folder, one more character is dropped for the separator in
    // path. Both "C:/a" and "C:/a/" turn "C:/a/b.txt" into "b.txt".
    const size_t cut = (last == L'\\' || last == L'/') ? folder.size() : folder.size() + 1;
    path = cut < path.size() ? path.substr(cut) : std::wstring();
    return true;
}

// The folder keeps its trailing separator: "a/b.txt" gives "a/". A path without a separator is
// returned whole.
void extractFolder(const std::wstring& path, std::wstring& folder) {
    const size_t sep = path.find_last_of(L"\\/");
    folder = sep == std::wstring::npos ? path : path.substr(0, sep + 1);
}

// Looks for a byte order mark and calls reader with the text behind it. UTF-16 is converted to
// UTF-8 in memory and read from a temporary stream; other input is read from `in` itself. The
// stream should stand at its beginning, because without a mark it is rewound there.
void streamToUTF8Stream(std::istream& in, boost::function<void(std::istream&)> reader) {
    unsigned char mark[3] = {0, 0, 0};
    in.read(reinterpret_cast<char*>(mark), 2);
    const bool two = in.gcount() == 2;
    if (two && ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF))) {
        const bool little = mark[0] == 0xFF;
        std::vector<uint16_t> units;
        unsigned char pair[2];
        // Units are assembled from single bytes, so the machine's own byte order does not matter.
        // An odd last byte is dropped.
        while (in.read(reinterpret_cast<char*>(pair), 2))
            units.push_back(little ? uint16_t(pair[0] | (pair[1] << 8)) : uint16_t((pair[0] << 8) | pair[1]));
        // With nothing behind the mark, reader is not called at all, whereas invalid text calls it
        // with an empty stream.
        if (units.empty()) return;
        // Decode as a C string of UTF-16 units; an unpaired surrogate makes the text invalid.
        std::wstring text;
        bool valid = true;
        for (size_t i = 0; i < units.size() && units[i] != 0; ++i) {
            const uint32_t u = units[i];
            if (u >= 0xD800 && u <= 0xDBFF) {
                if (i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                    // Each half of the pair gives ten bits. D83D DE00 becomes 0x10000 + 0xF400 +
                    // 0x200 = U+1F600, and the extra ++i skips the second half.
                    text += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
                    ++i;
                } else {
                    valid = false;
                    break;
                }
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                valid = false;
                break;
            } else {
                text += static_cast<wchar_t>(u);
            }
        }
        std::string utf8;
        if (valid) WStringToUTF8(text, utf8);
        std::istringstream converted(utf8);
        reader(converted);
        return;
    }
    bool utf8Mark = false;
    if (two) {
        in.read(reinterpret_cast<char*>(mark + 2), 1);
        utf8Mark = in.gcount() == 1 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF;
    }
    if (!utf8Mark) {
        // A stream shorter than the mark is in a failed state after the reads, and seeking would
        // fail unless that is cleared first.
        in.clear();
        in.seekg(0, std::ios::beg);
    }
    // Wide extraction through this stream decodes UTF-8.
    const std::locale utf8Locale(in.getloc(), new std::codecvt_utf8<wchar_t>);
    // The stream keeps this locale after the call. The locale owns the codecvt facet and deletes
    // it with its last copy.
    in.imbue(utf8Locale);
    if (in.rdbuf()) in.rdbuf()->pubimbue(utf8Locale);
    reader(in);
}

// Fills levels[1] onwards from levels[0], halving each side until both are 1. The caller must have
// allocated every level with tightly packed rows; an 8 x 2 picture needs 4 x 1, 2 x 1 and 1 x 1.
// Nothing is written when a side is below 2 or the pixel size is not 3 or 4 bytes.
void generateMipMap(int width, int height, unsigned char** levels, int bytesPerPixel, int alphaMode) {
    if (width < 2 || height < 2 || !levels || (bytesPerPixel != 3 && bytesPerPixel != 4)) return;
    const size_t bpp = static_cast<size_t>(bytesPerPixel);
    int w = width, h = height;
    for (int level = 1; w > 1 || h > 1; ++level) {
        const unsigned char* src = levels[level - 1];
        unsigned char* dst = levels[level];
        // Halves are rounded down but not below 1. With a width of 5 the next level has 2 columns,
        // made from columns 0 to 3, and the last one is left out.
        const int nw = std::max(w >> 1, 1), nh = std::max(h >> 1, 1);
        for (int y = 0; y < nh; ++y) {
            for (int x = 0; x < nw; ++x) {
                unsigned char* out = dst + (size_t(y) * nw + x) * bpp;
                // Both sides must be at least 2 here, or the 2 x 2 block would reach outside the
                // source.
                if (w >= 2 && h >= 2) {
                    const unsigned char* p[4] = {src + (size_t(2 * y) * w + 2 * x) * bpp,
                                                 src + (size_t(2 * y) * w + 2 * x + 1) * bpp,
                                                 src + (size_t(2 * y + 1) * w + 2 * x) * bpp,
                                                 src + (size_t(2 * y + 1) * w + 2 * x + 1) * bpp};
                    for (int c = 0; c < 3; ++c)
                        out[c] = (p[0][c] + p[1][c] + p[2][c] + p[3][c]) >> 2;
                    if (bpp == 4) {
                        if (alphaMode == 1) {
                            // Takes the largest alpha, so a block with one opaque pixel stays
                            // opaque.
                            out[3] = std::max(std::max(p[0][3], p[1][3]), std::max(p[2][3], p[3][3]));
                        } else if (alphaMode == 2) {
                            out[3] = p[0][3];
                        } else {
                            // Picks the existing alpha closest to the mean, so no new value
                            // arises. For 0, 0, 0 and 255 the mean is 63 and the result is 0; on a
                            // tie the earlier pixel wins.
                            const int mean = (p[0][3] + p[1][3] + p[2][3] + p[3][3]) >> 2;
                            int best = 0;
                            for (int k = 1; k < 4; ++k)
                                if (std::abs(p[k][3] - mean) < std::abs(p[best][3] - mean)) best = k;
                            out[3] = p[best][3];
                        }
                    }
                } else {
                    // One side is already 1: take every second pixel along the other side.
                    const unsigned char* s = w == 1 ? src + size_t(2 * y) * bpp : src + size_t(2 * x) * bpp;
                    for (size_t c = 0; c < bpp; ++c)
                        out[c] = s[c];
                }
            }
        }
        // The level just written is the source of the next one, so its size takes over only after
        // all its pixels are done.
        w = nw;
        h = nh;
    }
}

} // namespace kt
