/*
 * Pins down the text helpers of the kt namespace: strict and lenient conversion between UTF-8,
 * UTF-16 and wide text, length-prefixed string and grid records, folder paths and mipmap
 * generation. The tests share no state; each compares results with exact values. Output arguments
 * often hold a marker value before the call, so that a result that was cleared can be told from
 * one that was left alone. The expected values rest on a four-byte, little-endian wchar_t.
 */
#include "base/StringUtils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

// Takes ints so that values above 0x7F need no cast at the call, and appends them one by one so
// that zero bytes are kept, which a plain C literal would lose.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b)
        s += static_cast<char>(c);
    return s;
}

struct DecodeCase {
    const char* name;
    std::string utf8;
    std::wstring wide; // empty: the text is invalid
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class Utf8Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, StrictDecoderGivesTextOrEmpty) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(kt::UTF8ToWString(c.utf8), c.wide);
    EXPECT_EQ(kt::UTF8ToStdString(c.utf8.c_str()), c.wide);
    std::wstring out = L"previous";
    kt::UTF8ToStdString(c.utf8, out);
    EXPECT_EQ(out, c.wide);
}

// E2 82 AC carries the bits 0x2, 0x02 and 0x2C, and 0x2000 + 0x80 + 0x2C is 0x20AC. The refused
// forms would yield a number too: C0 AF and E0 80 AF both spell 0x2F in more bytes than needed, ED
// A0 80 gives the surrogate 0xD800 and F4 90 80 80 gives 0x110000. The names become parts of the
// test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decode,
    ::testing::Values(DecodeCase{"empty", "", L""}, DecodeCase{"ascii", "Blur", L"Blur"},
                      DecodeCase{"two_byte", bytes({0xC3, 0xA9}), L"\u00E9"},
                      DecodeCase{"three_byte", bytes({0xE2, 0x82, 0xAC}), L"\u20AC"},
                      DecodeCase{"four_byte", bytes({0xF0, 0x9F, 0x98, 0x80}), L"\U0001F600"},
                      DecodeCase{"last_scalar", bytes({0xF4, 0x8F, 0xBF, 0xBF}), L"\U0010FFFF"},
                      DecodeCase{"stops_at_nul", std::string("ab\0cd", 5), L"ab"},
                      DecodeCase{"lone_continuation", bytes({0x61, 0x80}), L""},
                      DecodeCase{"overlong_slash", bytes({0xC0, 0xAF}), L""},
                      DecodeCase{"overlong_three", bytes({0xE0, 0x80, 0xAF}), L""},
                      DecodeCase{"surrogate", bytes({0xED, 0xA0, 0x80}), L""},
                      DecodeCase{"above_max", bytes({0xF4, 0x90, 0x80, 0x80}), L""},
                      DecodeCase{"five_byte_form", bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), L""},
                      DecodeCase{"truncated", bytes({0x61, 0xE2, 0x82}), L""},
                      DecodeCase{"latin1_byte", bytes({0x63, 0x61, 0x66, 0xE9}), L""}),
    [](const ::testing::TestParamInfo<DecodeCase>& i) { return std::string(i.param.name); });

// Each byte that starts no sequence shows as one U+FFFD; the valid sequences around it are kept.
TEST(Utf8Display, StrayBytesShowAsReplacementCharacters) {
    const std::string fffd = bytes({0xEF, 0xBF, 0xBD});
    const struct {
        std::string in, out;
    } cases[] = {{"Blur", "Blur"},
                 {bytes({0x63, 0xC3, 0xA9}), bytes({0x63, 0xC3, 0xA9})},
                 {bytes({0x63, 0x61, 0x66, 0xE9}), "caf" + fffd},
                 {bytes({0x61, 0xE2, 0x82}), "a" + fffd + fffd},
                 {bytes({0xED, 0xA0, 0x80, 0x62}), fffd + fffd + fffd + "b"},
                 {bytes({0xFF, 0xF0, 0x9F, 0x98, 0x80}), fffd + bytes({0xF0, 0x9F, 0x98, 0x80})}};
    for (const auto& c : cases) {
        EXPECT_EQ(kt::displayUTF8(c.in), c.out) << c.in;
        // What is displayed must itself pass the strict decoder. An empty result means refusal
        // here, which holds only because no case has an empty input.
        EXPECT_FALSE(kt::UTF8ToWString(kt::displayUTF8(c.in)).empty()) << c.in;
    }
}

TEST(Utf8Encode, EncodesScalarValuesAndRefusesOthers) {
    EXPECT_EQ(kt::WStringToUTF8(std::wstring()), "");
    EXPECT_EQ(kt::WStringToUTF8(L"\U0001F600"), bytes({0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(kt::WStringToUTF8(L"a\u00E9\u20AC"), bytes({0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
    std::string out = "previous";
    // One lone surrogate voids the whole text: the "a" and "b" around it are not delivered either.
    kt::WStringToUTF8(std::wstring(L"a") + wchar_t(0xD800) + L"b", out);
    EXPECT_EQ(out, "");
    kt::stdStringToUTF8(std::wstring(1, wchar_t(0x110000)), out);
    EXPECT_EQ(out, "");
    // The string forms stop at an embedded NUL; the multibyte form keeps it.
    EXPECT_EQ(kt::WStringToUTF8(std::wstring(L"ab\0cd", 5)), "ab");
    kt::unicodeToMultiByte(std::wstring(L"ab\0cd", 5), out);
    EXPECT_EQ(out, std::string("ab\0cd", 5));
}

// The same "a", 0xD800, "b" that the strict encoder turns into an empty string comes out as "ab"
// here, since only the offending element is dropped.
TEST(Utf8Encode, LenientEncoderSkipsNonScalarValues) {
    std::string out;
    kt::stdString_to_UTF8(std::wstring(L"a") + wchar_t(0xD800) + L"b", out);
    EXPECT_EQ(out, "ab");
    kt::stdString_to_UTF8(std::wstring(L"\u00E9") + wchar_t(0x110000), out);
    EXPECT_EQ(out, bytes({0xC3, 0xA9}));
}

TEST(Utf8Convert, RoundTripsEveryPlane) {
    std::wstring text;
    // The values sit on both sides of each change of encoded length (0x7F and 0x80, 0x7FF and
    // 0x800, 0xFFFF and 0x10000) and next to the surrogate range, at 0xD7FF and 0xE000. Zero is
    // left out because the string forms end at it.
    for (wchar_t c : {0x1, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF})
        text += c;
    EXPECT_EQ(kt::UTF8ToWString(kt::WStringToUTF8(text)), text);
}

TEST(Utf8Convert, MultiByteFormValidatesWholeStringAndEndsAtNul) {
    std::wstring out = L"x";
    kt::multiByteToUnicode(std::string("ab\0cd", 5), out);
    EXPECT_EQ(out, L"ab");
    // The stray FF lies behind the NUL and would not be delivered, yet it voids the "ab" before
    // it: the check covers all four bytes before the text is cut.
    kt::multiByteToUnicode(std::string("ab\0\xFF", 4), out);
    EXPECT_EQ(out, L"");
    EXPECT_EQ(kt::toStdString("\xC3\xA9"), L"\u00E9");
    EXPECT_EQ(kt::toStdString(L"w"), L"w");
}

TEST(Utf8Convert, ToStringKeepsLowByte) {
    EXPECT_EQ(kt::to_string(L"\u00E9"), bytes({0xE9}));
    EXPECT_EQ(kt::to_string(L"a\u0141"), bytes({0x61, 0x41}));
}

TEST(StringRecord, WritesCountSizeAndCharacters) {
    std::ostringstream out;
    ASSERT_TRUE(kt::saveStringToFile(L"ab", out));
    // The count of 3 includes the terminating NUL and the 4 is the size of one character, so 3 * 4
    // = 12 bytes follow the eight of the header.
    EXPECT_EQ(out.str(), bytes({3, 0, 0, 0, 4, 0, 0, 0, 'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0, 0, 0}));
    std::istringstream in(out.str());
    std::wstring text;
    ASSERT_TRUE(kt::loadStringFromFile(text, in));
    EXPECT_EQ(text, L"ab");
}

TEST(StringRecord, FileFormRoundTrips) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(kt::saveStringToFile(L"\U0001F600z", f));
    std::rewind(f);
    std::wstring text;
    ASSERT_TRUE(kt::loadStringFromFile(text, f));
    EXPECT_EQ(text, L"\U0001F600z");
    // A record cut short fails and leaves the text alone.
    std::rewind(f);
    // The first record left 8 + 3 * 4 = 20 bytes in the file. Overwriting 12 of them leaves 12
    // bytes of body where a count of 9 asks for 36.
    const std::string shortRecord = bytes({9, 0, 0, 0, 4, 0, 0, 0, 'a', 0, 0, 0});
    std::fwrite(shortRecord.data(), 1, shortRecord.size(), f);
    std::fflush(f);
    std::rewind(f);
    text = L"kept";
    // The file now holds the short header over the old bytes; 9 characters are not there.
    EXPECT_FALSE(kt::loadStringFromFile(text, f));
    EXPECT_EQ(text, L"kept");
    std::fclose(f);
}

struct RecordCase {
    const char* name;
    std::string record;
    bool ok;
    std::wstring text; // expected when ok
};

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

class StringRecordRead : public ::testing::TestWithParam<RecordCase> {};

TEST_P(StringRecordRead, ReadsOrLeavesTextUnchanged) {
    const RecordCase& c = GetParam();
    std::istringstream in(c.record);
    std::wstring text = L"previous";
    EXPECT_EQ(kt::loadStringFromFile(text, in), c.ok);
    EXPECT_EQ(text, c.ok ? c.text : std::wstring(L"previous"));
}

// The two large counts are 0x0F4241 = 1000001 and 0x0F4240 = 1000000, and both records end after
// the header, so there is no data behind the announced size. Two-byte units are read as well and
// widened without a sign, so E9 00 becomes U+00E9. In "stops_at_nul" the "b" behind the NUL is
// dropped although the count includes it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringRecordRead,
    ::testing::Values(RecordCase{"two_byte_units", bytes({3, 0, 0, 0, 2, 0, 0, 0, 0x61, 0, 0x62, 0, 0, 0}),
                                 true, L"ab"},
                      RecordCase{"high_byte_zero_extended", bytes({2, 0, 0, 0, 2, 0, 0, 0, 0xE9, 0, 0, 0}),
                                 true, L"\u00E9"},
                      RecordCase{"stops_at_nul", bytes({4, 0, 0, 0, 4,   0, 0, 0, 'a', 0, 0, 0,
                                                        0, 0, 0, 0, 'b', 0, 0, 0, 0,   0, 0, 0}),
                                 true, L"a"},
                      RecordCase{"count_zero", bytes({0, 0, 0, 0, 4, 0, 0, 0}), false, L""},
                      RecordCase{"count_above_limit", bytes({0x41, 0x42, 0x0F, 0, 4, 0, 0, 0}), false, L""},
                      RecordCase{"short_body", bytes({3, 0, 0, 0, 4, 0, 0, 0, 'a', 0, 0, 0}), false, L""},
                      RecordCase{"short_header", bytes({3, 0, 0}), false, L""},
                      RecordCase{"huge_count_no_body", bytes({0x40, 0x42, 0x0F, 0, 4, 0, 0, 0}), false, L""},
                      RecordCase{"char_size_zero", bytes({1, 0, 0, 0, 0, 0, 0, 0}), false, L""}),
    [](const ::testing::TestParamInfo<RecordCase>& i) { return std::string(i.param.name); });

TEST(StringGrid, RoundTripsAndRejectsDamage) {
    const std::vector<std::vector<std::wstring>> grid = {{L"a", L"bc"}, {}, {L"\u00E9"}};
    std::ostringstream out;
    ASSERT_TRUE(kt::saveStringGridToFile(grid, out));
    std::istringstream in(out.str());
    std::vector<std::vector<std::wstring>> read;
    ASSERT_TRUE(kt::loadStringGridFromFile(read, in));
    EXPECT_EQ(read, grid);

    const std::vector<std::vector<std::wstring>> previous = {{L"keep"}};
    for (const std::string& damaged :
         {bytes({0xA1, 0x86, 0x01, 0}),                 // 100001 rows
          bytes({2, 0, 0, 0, 1, 0, 0, 0}),              // rows and cells announced, nothing follows
          out.str().substr(0, out.str().size() - 3)}) { // last record cut short
        std::istringstream bad(damaged);
        read = previous;
        EXPECT_FALSE(kt::loadStringGridFromFile(read, bad));
        EXPECT_EQ(read, previous);
    }
}

struct CutCase {
    std::wstring path, folder;
    bool cut;
    std::wstring result;
};

// The folder matches with or without its closing separator: "/a" and "/a/" both turn "/a/b/c.txt"
// into "b/c.txt". An empty folder, a path equal to the folder and a folder that is no prefix are
// refused and leave the path as it was.
TEST(Paths, CutFolderPath) {
    for (const CutCase& c :
         {CutCase{L"/a/b/c.txt", L"/a/", true, L"b/c.txt"}, CutCase{L"/a/b/c.txt", L"/a", true, L"b/c.txt"},
          CutCase{L"C:\\x\\y.png", L"C:\\x\\", true, L"y.png"}, CutCase{L"/a/b", L"/a/b", false, L"/a/b"},
          CutCase{L"/a/b", L"", false, L"/a/b"}, CutCase{L"/a/b", L"/a/bc", false, L"/a/b"}}) {
        std::wstring path = c.path;
        EXPECT_EQ(kt::cutFolderPath(path, c.folder), c.cut);
        EXPECT_EQ(path, c.result);
    }
}

// The cut falls behind the last separator of either kind, and that separator is kept. Without one
// the whole name comes back, not an empty folder.
TEST(Paths, ExtractFolderTakesLaterSeparator) {
    std::wstring folder;
    kt::extractFolder(L"C:\\x/y\\z.png", folder);
    EXPECT_EQ(folder, L"C:\\x/y\\");
    kt::extractFolder(L"/a/b\\c/d", folder);
    EXPECT_EQ(folder, L"/a/b\\c/");
    kt::extractFolder(L"z.png", folder);
    EXPECT_EQ(folder, L"z.png");
}

std::string readAll(std::istream& in) {
    std::string s;
    std::getline(in, s, '\0');
    return s;
}

TEST(Utf8Stream, SkipsUtf8MarkAndRewindsWithout) {
    std::string seen;
    auto reader = [&seen](std::istream& s) { seen = readAll(s); };
    std::istringstream marked(bytes({0xEF, 0xBB, 0xBF, 'h', 'i'}));
    kt::streamToUTF8Stream(marked, reader);
    EXPECT_EQ(seen, "hi");
    std::istringstream plain("hello");
    kt::streamToUTF8Stream(plain, reader);
    EXPECT_EQ(seen, "hello");
    // One byte is shorter than the mark, so looking for the mark runs into the end of the stream;
    // the reader must still get the "x".
    std::istringstream tiny("x");
    kt::streamToUTF8Stream(tiny, reader);
    EXPECT_EQ(seen, "x");
}

TEST(Utf8Stream, ConvertsUtf16BothOrders) {
    std::string seen = "untouched";
    auto reader = [&seen](std::istream& s) { seen = readAll(s); };
    // Behind the mark FF FE the units are 0x00E9, 0xD83D and 0xDE00; the last two pair up as
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    std::istringstream le(bytes({0xFF, 0xFE, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 'z'}));
    kt::streamToUTF8Stream(le, reader);
    EXPECT_EQ(seen, bytes({0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80})); // the odd last byte is ignored
    std::istringstream be(bytes({0xFE, 0xFF, 0x00, 'a', 0x20, 0xAC}));
    kt::streamToUTF8Stream(be, reader);
    EXPECT_EQ(seen, bytes({'a', 0xE2, 0x82, 0xAC}));
    seen = "untouched";
    std::istringstream markOnly(bytes({0xFF, 0xFE}));
    kt::streamToUTF8Stream(markOnly, reader);
    EXPECT_EQ(seen, "untouched");
    std::istringstream any("abc");
    EXPECT_THROW(kt::streamToUTF8Stream(any, boost::function<void(std::istream&)>()),
                 boost::bad_function_call);
}

TEST(MipMap, AveragesBlocksAndPicksAlphaByMode) {
    // 4x2 RGBA: level 1 is 2x1 from 2x2 blocks, level 2 is pixel 0 of level 1 (one side is already 1).
    std::vector<unsigned char> l0 = {10, 20, 30, 0,  11, 21, 31, 100, 12, 22, 32, 7, 0, 0, 0, 9,
                                     13, 23, 33, 60, 14, 24, 34, 200, 0,  0,  0,  8, 0, 0, 1, 255};
    // Mode 1 takes the largest alpha of a block, mode 2 the smallest and mode 0 the one nearest to
    // the mean. Colours are sums shifted right by two: red of block 0 is (10 + 11 + 13 + 14) >> 2
    // = 12, blue of block 1 is (32 + 0 + 0 + 1) >> 2 = 8.
    struct ModeCase {
        int mode;
        unsigned char alpha0, alpha1;
    };
    // Block 0 alphas 0, 100, 60, 200 (mean 90: nearest 100); block 1 alphas 7, 9, 8, 255 (mean 69: nearest
    // 9).
    for (const ModeCase& c : {ModeCase{1, 200, 255}, ModeCase{2, 0, 7}, ModeCase{0, 100, 9}}) {
        std::vector<unsigned char> l1(2 * 4, 0xEE), l2(4, 0xEE);
        unsigned char* levels[] = {l0.data(), l1.data(), l2.data()};
        kt::generateMipMap(4, 2, levels, 4, c.mode);
        EXPECT_EQ(l1, (std::vector<unsigned char>{12, 22, 32, c.alpha0, 3, 5, 8, c.alpha1})) << c.mode;
        EXPECT_EQ(l2, (std::vector<unsigned char>{12, 22, 32, c.alpha0})) << c.mode;
    }
}

// A source that starts with a side of 1 gets no levels, while in the test above a level that
// shrinks to 2x1 is still followed by one more.
TEST(MipMap, DoesNothingForThinSources) {
    std::vector<unsigned char> src(8 * 3, 5), dst(4 * 3, 0xEE);
    unsigned char* levels[] = {src.data(), dst.data()};
    kt::generateMipMap(1, 8, levels, 3, 0);
    kt::generateMipMap(8, 1, levels, 3, 0);
    EXPECT_EQ(dst, std::vector<unsigned char>(12, 0xEE));
}

TEST(MipMap, RgbPyramidDownToOnePixel) {
    std::vector<unsigned char> l0(4 * 4 * 3), l1(2 * 2 * 3), l2(3);
    // The 48 bytes run up to 47 * 4 = 188, so none wraps and the sums can be worked out from the
    // index.
    for (size_t i = 0; i < l0.size(); ++i)
        l0[i] = static_cast<unsigned char>(i * 4);
    unsigned char* levels[] = {l0.data(), l1.data(), l2.data()};
    kt::generateMipMap(4, 4, levels, 3, 0);
    // Pixel (0,0) of level 1 from source pixels 0, 1, 4, 5: red bytes 0, 12, 48, 60.
    EXPECT_EQ(l1[0], (0 + 12 + 48 + 60) >> 2);
    EXPECT_EQ(l2[0], (l1[0] + l1[3] + l1[6] + l1[9]) >> 2);
}

} // namespace
