/*
 * Checks the picture classes against known bytes: bmp_image with its BMP and PNG readers, the
 * header reader, ImageID and ImageLibrary. The helpers assemble BMP and PNG data in memory, the
 * ImageFiles fixture writes it to a scratch folder, and the tests load it back. Damaged files must
 * be refused with the image left as it was, so those tests load into a copy and compare it with
 * the original. The load limit and the load paths belong to the class and not to one image, so a
 * test that changes them sets them back.
 */
#include "base/ImageLibrary.h"
#include "base/PictureHeader.h"
#include "base/bmp_image.h"
#include "tests/ScratchFolder.h"

#include "PictureBomb.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace {

using kt::image::bmp_image;
using Bytes = std::string;

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

class ImageFiles : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return m_scratch.file(name); }
    // Replaces a file of the same name, so tests can reuse one name in a loop. The path is widened
    // byte by byte, which is right for ASCII paths only.
    std::wstring write(const std::string& name, const Bytes& data) {
        const std::string p = path(name);
        // The temporary stream is closed at the end of this statement, so the data is in the file
        // before a reader opens it.
        std::ofstream(p, std::ios::binary) << data;
        return std::wstring(p.begin(), p.end());
    }
    static bool exists(const std::wstring& p) {
        return ::access(std::string(p.begin(), p.end()).c_str(), F_OK) == 0;
    }

    limnex::test::ScratchFolder m_scratch{"limnex-img"};
    // Initialised from m_scratch, so it has to stay declared after it.
    const std::string& m_dir = m_scratch.dir();
};

void put16(Bytes& b, uint32_t v) {
    b += static_cast<char>(v & 255);
    b += static_cast<char>((v >> 8) & 255);
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A BMP file; `pixels` holds the rows as stored, without padding (padding bytes are 0xEE).
Bytes makeBmp(int32_t width, int32_t height, int bpp, const Bytes& pixels, uint32_t compression = 0,
              uint32_t offset = 54) {
    Bytes b = "BM";
    put32(b, 0);
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, static_cast<uint32_t>(width));
    // A negative height goes in as its two's complement and marks rows stored top-down.
    put32(b, static_cast<uint32_t>(height));
    put16(b, 1);
    put16(b, static_cast<uint32_t>(bpp));
    put32(b, compression);
    b += Bytes(20, '\0');
    // The fields so far make 14 + 40 = 54 bytes; a larger offset is filled up with zeros, a
    // smaller one would cut the header.
    b.resize(offset, '\0');
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bpp) / 8;
    // Rows are rounded up to four bytes: five 24-bit pixels take 15 bytes, and (15 + 3) / 4 * 4 is
    // 16.
    const size_t stride = (rowBytes + 3) / 4 * 4;
    // A width of 0 gives rows of no bytes, with which the loop would not advance; pixel data short
    // of a full row is dropped.
    for (size_t at = 0; rowBytes > 0 && at + rowBytes <= pixels.size(); at += rowBytes)
        b += pixels.substr(at, rowBytes) + Bytes(stride - rowBytes, '\xEE');
    return b;
}

// PNG numbers are big-endian, unlike those of BMP; each cast keeps the low byte of the shifted
// value.
Bytes be32(uint32_t v) {
    return Bytes{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                 static_cast<char>(v)};
}

Bytes chunk(const std::string& type, const Bytes& data) {
    Bytes c = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(c.data()), static_cast<uInt>(c.size()));
    return be32(static_cast<uint32_t>(data.size())) + c + be32(static_cast<uint32_t>(crc));
}

// A PNG from unfiltered scanlines (`rows`: every row's bytes, top row first). Interlaced images take the
// whole picture and are split into the seven passes here.
Bytes makePng(uint32_t width, uint32_t height, int depth, int colourType, const std::vector<Bytes>& rows,
              bool interlace = false, size_t bytesPerPixel = 0, Bytes extraChunks = "") {
    Bytes raw;
    if (!interlace) {
        for (const Bytes& r : rows)
            raw += '\0' + r;
    } else {
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        // Each pass is first column, first row, column step, row step. bytesPerPixel must be given
        // here, and pixels smaller than a byte cannot be split this way.
        for (const auto& p : passes) {
            for (uint32_t y = p[1]; y < height; y += p[3]) {
                Bytes line;
                for (uint32_t x = p[0]; x < width; x += p[2])
                    line += rows[y].substr(x * bytesPerPixel, bytesPerPixel);
                // A pass with no pixels adds no filter byte either: in a picture four wide or less
                // the second pass starts at column 4 and is empty.
                if (!line.empty()) raw += '\0' + line;
            }
        }
    }
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    Bytes z(length, '\0');
    compress(reinterpret_cast<Bytef*>(&z[0]), &length, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    z.resize(length);
    Bytes ihdr = be32(width) + be32(height);
    ihdr += static_cast<char>(depth);
    ihdr += static_cast<char>(colourType);
    // The length is given because a literal that starts with NUL would otherwise make an empty
    // string.
    ihdr += Bytes("\0\0", 2);
    ihdr += static_cast<char>(interlace ? 1 : 0);
    return Bytes("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + extraChunks + chunk("IDAT", z) +
           chunk("IEND", "");
}

bmp_image makeImage(bmp_image::Format format, int w, int h, int seed = 1) {
    std::vector<unsigned char> data(static_cast<size_t>(w * h * kt::image::format_to_num_components(format)));
    // The step 37 is odd, so the first 256 bytes are all different and a misplaced pixel shows.
    // The seeds 1, 2 and 5 start at 11, 22 and 55, which tells their images apart.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 37 + static_cast<size_t>(seed) * 11);
    bmp_image img;
    img.set(format, bmp_image::TYPE_UBYTE, w, h, data.data());
    return img;
}

TEST(RasterImage, DefaultAndSetErrors) {
    bmp_image img;
    EXPECT_EQ(img.width, 0);
    EXPECT_EQ(img.height, 0);
    EXPECT_EQ(img.format, bmp_image::FORMAT_NONE);
    EXPECT_EQ(img.type, bmp_image::TYPE_NONE);
    EXPECT_TRUE(img.bits.empty());
    unsigned char data[12] = {};
    EXPECT_EQ(errorOf([&] { img.set(bmp_image::FORMAT_NONE, bmp_image::TYPE_UBYTE, 2, 2, data); }),
              "bmp_image::set - unsupported format");
    EXPECT_EQ(errorOf([&] { img.set(bmp_image::FORMAT_RGB, bmp_image::TYPE_FLOAT, 2, 2, data); }),
              "bmp_image::set - unsupported type");
    EXPECT_EQ(errorOf([&] { img.set(bmp_image::FORMAT_RGB, bmp_image::TYPE_UBYTE, -1, 2, data); }),
              "bmp_image::set - invalid size");
    EXPECT_EQ(errorOf([&] { bmp_image(img, 2, 2); }), "bmp_image::bmp_image - unsupported format");
    img.set(bmp_image::FORMAT_GRAY, bmp_image::TYPE_UBYTE, 2, 2, data);
    img.type = bmp_image::TYPE_FLOAT;
    EXPECT_EQ(errorOf([&] { bmp_image(img, 2, 2); }), "bmp_image::bmp_image - unsupported type");
}

TEST(RasterImage, PixelReadsColumnRowComponent) {
    const unsigned char data[] = {0, 51, 102, 153, 204, 255, 1, 2, 3, 4, 5, 6};
    bmp_image img;
    img.set(bmp_image::FORMAT_RGB, bmp_image::TYPE_UBYTE, 2, 2, data);
    // Column 1, row 0, component 2 is byte (0 * 2 + 1) * 3 + 2 = 5, so 255 reads as 1.0; the bytes
    // are divided by 255.
    EXPECT_FLOAT_EQ(img.pixel(1, 0, 2), 1.0f);
    EXPECT_FLOAT_EQ(img.pixel(0, 0, 1), 0.2f);
    EXPECT_FLOAT_EQ(img.pixel(1, 1, 0), 4.0f / 255.0f);
    EXPECT_THROW(img.pixel(2, 0, 0), std::runtime_error);
    EXPECT_THROW(img.pixel(0, 0, 3), std::runtime_error);
}

TEST(RasterImage, ResizeWithRepeatTilesAndCrops) {
    bmp_image img = makeImage(bmp_image::FORMAT_RGBA, 2, 2);
    EXPECT_EQ(errorOf([&] { img.resizeWithRepeat(0, 4); }), "bmp_image::resizeWithRepeat - invalid size");
    bmp_image tiled = img;
    tiled.resizeWithRepeat(3, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(tiled.pixel(x, y, c), img.pixel(x % 2, y % 2, c));
    bmp_image big = makeImage(bmp_image::FORMAT_GRAY, 4, 3);
    bmp_image cropped = big;
    cropped.resizeWithRepeat(2, 2);
    EXPECT_EQ(cropped.width, 2);
    EXPECT_EQ(cropped.bits, (std::vector<unsigned char>{big.bits[0], big.bits[1], big.bits[4], big.bits[5]}));
    EXPECT_THROW(bmp_image().resizeWithRepeat(2, 2), std::runtime_error);
}

TEST(RasterImage, ResizedCopies) {
    const bmp_image rgba = makeImage(bmp_image::FORMAT_RGBA, 4, 4);
    const bmp_image half(rgba, 2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c) {
                unsigned sum = 0;
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i)
                        sum += rgba.bits[((2 * y + j) * 4 + 2 * x + i) * 4 + c];
                // RGBA is halved by averaging each 2x2 block, alpha included, with the fraction
                // cut off.
                EXPECT_EQ(half.bits[(y * 2 + x) * 4 + c], sum / 4) << x << y << c;
            }
    const unsigned char g[] = {10, 20, 30, 40};
    bmp_image grey;
    grey.set(bmp_image::FORMAT_GRAY, bmp_image::TYPE_UBYTE, 2, 2, g);
    EXPECT_EQ(bmp_image(grey, 4, 4).bits,
              (std::vector<unsigned char>{10, 10, 20, 20, 10, 10, 20, 20, 30, 30, 40, 40, 30, 30, 40, 40}));
    // Odd ratios never read outside the source.
    const bmp_image odd(makeImage(bmp_image::FORMAT_RGBA, 7, 5), 3, 2);
    EXPECT_EQ(odd.bits.size(), 3u * 2 * 4);
    const unsigned char rgb[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    bmp_image row;
    row.set(bmp_image::FORMAT_RGB, bmp_image::TYPE_UBYTE, 4, 1, rgb);
    EXPECT_EQ(bmp_image(row, 2, 1).bits, (std::vector<unsigned char>{1, 1, 1, 3, 3, 3}));
    EXPECT_EQ(bmp_image(row, 8, 1).bits.size(), 24u);
    EXPECT_THROW(bmp_image(row, 0, 1), std::runtime_error);
}

TEST(RasterImage, SetTransparentRGBChangesOnlyTransparentPixelsOfRGBA) {
    const unsigned char d[] = {1, 2, 3, 0, 4, 5, 6, 255, 7, 8, 9, 1};
    bmp_image img;
    img.set(bmp_image::FORMAT_RGBA, bmp_image::TYPE_UBYTE, 3, 1, d);
    // 256 + 7 is stored as its low byte, 7. The pixel with alpha 1 stays, since only alpha 0
    // counts as transparent.
    img.setTransparentRGB(255, 0, 256 + 7);
    EXPECT_EQ(img.bits, (std::vector<unsigned char>{255, 0, 7, 0, 4, 5, 6, 255, 7, 8, 9, 1}));
    bmp_image rgb = makeImage(bmp_image::FORMAT_RGB, 2, 2);
    const bmp_image before = rgb;
    rgb.setTransparentRGB(255, 0, 255);
    EXPECT_EQ(rgb, before);
}

TEST(RasterImage, CompressedBitsRoundTrip) {
    std::vector<unsigned char> out{1, 2};
    bmp_image::compressBits({}, out);
    EXPECT_TRUE(out.empty());
    std::vector<unsigned char> none;
    EXPECT_TRUE(bmp_image::uncompressBits({1, 2, 3}, none) == false || none.empty());
    const bmp_image img = makeImage(bmp_image::FORMAT_RGB, 30, 20);
    // back gets the plain length before uncompressBits is called, and so does wrong further down,
    // so the cut stream is refused for its data and not for the size of the output.
    std::vector<unsigned char> z, back(img.bits.size());
    bmp_image::compressBits(img.bits, z);
    EXPECT_EQ(z[0], 0x78); // a zlib stream
    EXPECT_TRUE(bmp_image::uncompressBits(z, back));
    EXPECT_EQ(back, img.bits);
    std::vector<unsigned char> damaged = z, wrong(img.bits.size());
    damaged.resize(damaged.size() / 2);
    EXPECT_FALSE(bmp_image::uncompressBits(damaged, wrong));
}

TEST_F(ImageFiles, PathRules) {
    bmp_image img = makeImage(bmp_image::FORMAT_RGB, 2, 2);
    EXPECT_FALSE(img.load(L"a.b"));
    EXPECT_FALSE(img.save(L"png"));
    const std::string bmpPath = m_dir + "/x.bmp";
    EXPECT_FALSE(img.save(std::wstring(bmpPath.begin(), bmpPath.end())));
    EXPECT_FALSE(exists(std::wstring(bmpPath.begin(), bmpPath.end())));
    const std::wstring png = write("y.png", "");
    ASSERT_TRUE(img.save(png));
    const std::wstring odd = write("y.Png", Bytes());
    std::ifstream(std::string(png.begin(), png.end()), std::ios::binary);
    {
        std::ifstream in(std::string(png.begin(), png.end()), std::ios::binary);
        // The copy has the same bytes as y.png, so its refusal comes from the name: ".Png" in
        // mixed case is not accepted, while ".BMP" is, in the test of padded rows.
        std::ofstream(std::string(odd.begin(), odd.end()), std::ios::binary) << in.rdbuf();
    }
    bmp_image loaded;
    EXPECT_FALSE(loaded.load(odd));
    EXPECT_TRUE(loaded.load(png));
    EXPECT_EQ(loaded, img);
    EXPECT_FALSE(loaded.load(L"/nonexistent/file.png"));
}

TEST_F(ImageFiles, LoadSearchesTheLoadPaths) {
    const bmp_image img = makeImage(bmp_image::FORMAT_GRAY, 3, 2);
    const std::string name = "searched.png";
    ASSERT_TRUE(img.save(write(name, "")));
    bmp_image loaded;
    EXPECT_FALSE(loaded.load(L"searched.png"));
    // The first folder does not exist, so the search has to go on past a miss.
    bmp_image::m_loadPaths = {L"/nonexistent", std::wstring(m_dir.begin(), m_dir.end())};
    EXPECT_TRUE(loaded.load(L"searched.png"));
    bmp_image::m_loadPaths.clear();
    EXPECT_EQ(loaded, img);
}

TEST_F(ImageFiles, Bmp24WithRowPaddingKeepsRowsInFileOrder) {
    // Width 3: nine bytes per row plus three of padding.
    const Bytes pixels = "\x01\x02\x03\x04\x05\x06\x07\x08\x09"
                         "\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12";
    bmp_image img;
    ASSERT_TRUE(img.load(write("a.bmp", makeBmp(3, 2, 24, pixels))));
    EXPECT_EQ(img.format, bmp_image::FORMAT_RGB);
    EXPECT_EQ(img.type, bmp_image::TYPE_UBYTE);
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    // The file holds blue, green, red: 01 02 03 becomes 3, 2, 1. The padding bytes 0xEE must not
    // appear.
    EXPECT_EQ(img.bits,
              (std::vector<unsigned char>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16}));
    // The same picture stored top-down ends up in the same order.
    const Bytes flipped = pixels.substr(9) + pixels.substr(0, 9);
    bmp_image topDown;
    ASSERT_TRUE(topDown.load(write("b.BMP", makeBmp(3, -2, 24, flipped))));
    EXPECT_EQ(topDown, img);
}

TEST_F(ImageFiles, Bmp32SwapsToRGBA) {
    bmp_image img;
    ASSERT_TRUE(img.loadBMP(write("c.bmp", makeBmp(1, 2, 32, "\x01\x02\x03\x04\x05\x06\x07\x08"))));
    EXPECT_EQ(img.format, bmp_image::FORMAT_RGBA);
    EXPECT_EQ(img.bits, (std::vector<unsigned char>{3, 2, 1, 4, 7, 6, 5, 8}));
}

TEST_F(ImageFiles, CraftedBmpFilesAreRefusedAndLeaveTheImage) {
    const Bytes good = makeBmp(2, 2, 24, Bytes(12, '\x7f'));
    Bytes badSignature = good;
    badSignature[0] = 'X';
    Bytes shortRows = good;
    // Rows of 6 bytes are padded to 8, so the file has 54 + 16 = 70 bytes; without three of them
    // the last row lacks one pixel byte and its padding.
    shortRows.resize(good.size() - 3);
    // Byte 10 holds the offset of the pixels, which the last two cases overwrite after the file is
    // built, once past the end and once inside the header. INT32_MIN has no positive counterpart
    // in 32 bits, so a reader cannot simply negate it. The huge case would need 65535 * 65535 * 4
    // bytes, about 17 GB.
    const struct {
        const char* what;
        Bytes data;
    } cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 54)},
        {"cut header", good.substr(0, 30)},
        {"signature", badSignature},
        {"compressed", makeBmp(2, 2, 24, Bytes(12, 'a'), 1)},
        {"bitfields", makeBmp(2, 2, 32, Bytes(16, 'a'), 3)},
        {"1 bit", makeBmp(32, 2, 1, Bytes(8, 'a'))},
        {"4 bit", makeBmp(8, 2, 4, Bytes(8, 'a'))},
        {"8 bit", makeBmp(4, 2, 8, Bytes(8, 'a'))},
        {"16 bit", makeBmp(2, 2, 16, Bytes(8, 'a'))},
        {"truncated rows", shortRows},
        {"huge", makeBmp(65535, 65535, 32, Bytes(64, 'a'))},
        {"too wide", makeBmp(70000, 1, 24, Bytes(64, 'a'))},
        {"zero width", makeBmp(0, 2, 24, "")},
        {"zero height", makeBmp(2, 0, 24, "")},
        {"negative width", makeBmp(-2, 2, 24, Bytes(12, 'a'))},
        {"most negative height", makeBmp(2, INT32_MIN, 24, Bytes(12, 'a'))},
        {"offset past end",
         makeBmp(2, 2, 24, Bytes(12, 'a'), 0, 54).replace(10, 4, Bytes("\xff\xff\x00\x00", 4))},
        {"offset inside header",
         makeBmp(2, 2, 24, Bytes(12, 'a'), 0, 54).replace(10, 4, Bytes("\x02\x00\x00\x00", 4))},
    };
    const bmp_image before = makeImage(bmp_image::FORMAT_RGB, 2, 2);
    for (const auto& c : cases) {
        bmp_image img = before;
        EXPECT_FALSE(img.load(write("crafted.bmp", c.data))) << c.what;
        EXPECT_EQ(img, before) << c.what;
    }
    bmp_image limited;
    // The picture needs 2 * 2 * 3 = 12 bytes, more than the 8 allowed. The limit is raised again
    // below, and the same file then loads.
    bmp_image::setLoadLimit(8);
    EXPECT_FALSE(limited.loadBMP(write("limit.bmp", good)));
    bmp_image::setLoadLimit(size_t(1) << 30);
    EXPECT_TRUE(limited.loadBMP(write("limit.bmp", good)));
}

TEST_F(ImageFiles, PngRoundTripsAndStoresTheBottomRowFirst) {
    for (auto format : {bmp_image::FORMAT_RGB, bmp_image::FORMAT_RGBA, bmp_image::FORMAT_GRAY}) {
        const bmp_image img = makeImage(format, 5, 3, format);
        const std::wstring p = write("rt.png", "");
        ASSERT_TRUE(img.savePNG(p));
        bmp_image back;
        ASSERT_TRUE(back.loadPNG(p));
        EXPECT_EQ(back, img);
    }
    bmp_image img;
    ASSERT_TRUE(img.loadPNG(write("rows.png", makePng(1, 2, 8, 0, {"\x0a", "\x14"}))));
    EXPECT_EQ(img.format, bmp_image::FORMAT_GRAY);
    // The top row of the file, 0x0a, comes last in bits, the same order as in a bottom-up BMP.
    EXPECT_EQ(img.bits, (std::vector<unsigned char>{20, 10}));
    bmp_image none;
    EXPECT_FALSE(none.savePNG(write("none.png", "")));
    bmp_image inconsistent = makeImage(bmp_image::FORMAT_RGB, 2, 2);
    inconsistent.bits.pop_back();
    EXPECT_FALSE(inconsistent.savePNG(write("bad.png", "")));
}

TEST_F(ImageFiles, PngBitDepthsAreExpandedOrCut) {
    bmp_image img;
    // 16-bit RGB keeps the high byte of each sample.
    ASSERT_TRUE(img.loadPNG(write("d16.png", makePng(1, 1, 16, 2, {Bytes("\x12\x34\x56\x78\x9a\xbc", 6)}))));
    EXPECT_EQ(img.format, bmp_image::FORMAT_RGB);
    EXPECT_EQ(img.bits, (std::vector<unsigned char>{0x12, 0x56, 0x9a}));
    // 1-bit grey: eight pixels in one byte, expanded to 0 and 255.
    ASSERT_TRUE(img.loadPNG(write("d1.png", makePng(8, 1, 1, 0, {Bytes("\xA5", 1)}))));
    EXPECT_EQ(img.bits, (std::vector<unsigned char>{255, 0, 255, 0, 0, 255, 0, 255}));
    ASSERT_TRUE(img.loadPNG(write("d2.png", makePng(4, 1, 2, 0, {Bytes("\x1B", 1)}))));
    // 0x1B is 00 01 10 11, the values 0 to 3, each multiplied by 255 / 3 = 85.
    EXPECT_EQ(img.bits, (std::vector<unsigned char>{0, 85, 170, 255}));
    // An interlaced picture gives the same pixels as a plain one.
    std::vector<Bytes> rows;
    // The rows are 40 apart and 18 bytes long, up to 4 * 40 + 17 = 177, so each byte of the
    // picture is unique and a pixel that a pass puts in the wrong place is seen.
    for (int y = 0; y < 5; ++y) {
        Bytes r;
        for (int x = 0; x < 6 * 3; ++x)
            r += static_cast<char>(y * 40 + x);
        rows.push_back(r);
    }
    bmp_image plain, interlaced;
    ASSERT_TRUE(plain.loadPNG(write("p.png", makePng(6, 5, 8, 2, rows))));
    ASSERT_TRUE(interlaced.loadPNG(write("i.png", makePng(6, 5, 8, 2, rows, true, 3))));
    EXPECT_EQ(interlaced, plain);
}

TEST_F(ImageFiles, CraftedPngFilesAreRefusedAndLeaveTheImage) {
    const Bytes good = makePng(2, 2, 8, 2, {Bytes(6, 'a'), Bytes(6, 'b')});
    Bytes badCrc = good;
    // Signature 8, length 4, type 4 and data 13 come to 29, the index of the first checksum byte.
    badCrc[29] ^= 1; // inside the IHDR crc
    // IEND takes 12 bytes, 4 each for length, type and checksum. Cutting 12 leaves the pixel data
    // complete, and the file is still refused; cutting 20 also takes the checksum of IDAT and 4
    // bytes of its data. Palette and grey-alpha pictures are valid PNG types that this reader does
    // not take.
    const struct {
        const char* what;
        Bytes data;
    } cases[] = {
        {"palette", makePng(2, 1, 8, 3, {Bytes(2, '\0')}, false, 0, chunk("PLTE", Bytes(3, 'x')))},
        {"grey alpha", makePng(1, 1, 8, 4, {Bytes(2, 'a')})},
        {"signature", "\x89PNX\r\n\x1a\n" + good.substr(8)},
        {"signature only", good.substr(0, 8)},
        {"cut in IHDR", good.substr(0, 20)},
        {"cut in IDAT", good.substr(0, good.size() - 20)},
        {"no IEND", good.substr(0, good.size() - 12)},
        {"bad crc", badCrc},
        {"huge", makePng(100000, 100000, 8, 6, {Bytes(4, 'a')})},
        {"large but short", makePng(30000, 30000, 8, 6, {Bytes(120000, 'a')})},
        {"zero width", makePng(0, 1, 8, 2, {""})},
        {"bad depth", makePng(1, 1, 7, 2, {Bytes(3, 'a')})},
    };
    const bmp_image before = makeImage(bmp_image::FORMAT_RGB, 2, 2);
    for (const auto& c : cases) {
        bmp_image img = before;
        EXPECT_FALSE(img.load(write("crafted.png", c.data))) << c.what;
        EXPECT_EQ(img, before) << c.what;
    }
    bmp_image ok;
    EXPECT_TRUE(ok.load(write("good.png", good)));
}

// A small file may claim a picture far larger than anything the product renders; the reader refuses beyond
// 16000 a side before it allocates for it, and reads a picture of exactly that side.
TEST_F(ImageFiles, PngsBeyondTheLargestRenderedSideAreRefused) {
    bmp_image wide;
    // One row of 16001 grey pixels is a small amount of data, so the refusal must rest on the side
    // and not on the size in memory; each side is tried alone.
    EXPECT_FALSE(wide.load(write("wide.png", makePng(16001, 1, 8, 0, {Bytes(16001, '\0')}))));
    EXPECT_FALSE(
        wide.load(write("tall.png", makePng(1, 16001, 8, 0, std::vector<Bytes>(16001, Bytes(1, 'a'))))));
    ASSERT_TRUE(wide.load(write("edge.png", makePng(16000, 1, 8, 0, {Bytes(16000, '\x7f')}))));
    EXPECT_EQ(wide.width, 16000);
}

Bytes le16(uint32_t v) {
    return Bytes{static_cast<char>(v), static_cast<char>(v >> 8)};
}

Bytes le32(uint32_t v) {
    return le16(v) + le16(v >> 16);
}

// The sizes the headers of each format give, read without decoding, and what is refused as no picture. The
// pixels are what the toolkit's decoder holds: every frame of a GIF, the first page of a TIFF.
TEST(PictureHeaders, SizesComeFromTheHeaderOfEachFormat) {
    using kt::image::PictureFormat;
    // After the marker and the length 17 come the precision 8, the height 0x6590 = 26000 and then
    // the width 0x4E20 = 20000; the height is first.
    const Bytes jpegFrame = Bytes("\xFF\xC0", 2) + Bytes("\x00\x11\x08", 3) + Bytes("\x65\x90", 2) +
                            Bytes("\x4E\x20", 2) + Bytes(12, '\x01');
    // The APP0 length 4 counts its own two bytes and "ab", so the reader has to skip exactly that
    // to find the frame.
    const Bytes jpeg = Bytes("\xFF\xD8", 2) + Bytes("\xFF\xE0\x00\x04", 4) + "ab" + jpegFrame;
    const Bytes gifFrame =
        Bytes("\x2C", 1) + Bytes(4, '\0') + le16(30000) + le16(2) + Bytes("\0\x02\x01\x00\x00", 5);
    // The screen is 4x3 and the frame 30000x2. The expected size takes the larger value of each
    // side, 30000x3, while pixels counts the frame's own 30000 * 2 = 60000.
    const Bytes gif = "GIF89a" + le16(4) + le16(3) + Bytes("\x80\0\0", 3) + Bytes(6, '\0') +
                      Bytes("\x21\xF9\x04\0\0\0\0\0", 8) + gifFrame + ";";
    // Tag 256 is the width, as a 16-bit value with two bytes of filling, and tag 257 the height,
    // as a 32-bit one: 20 4E 00 00 is 20000.
    const Bytes tiffLE = Bytes("II\x2A\0\x08\0\0\0", 8) + le16(2) + le16(256) + le16(3) +
                         Bytes("\1\0\0\0", 4) + le16(20000) + Bytes(2, '\0') + le16(257) + le16(4) +
                         Bytes("\1\0\0\0", 4) + Bytes("\x20\x4E\0\0", 4);
    // tiffLE ends at 8 + 2 + 2 * 12 = 34; the four-byte link to the next directory follows, so the
    // second page starts at 38.
    const Bytes tiffTwoPages = tiffLE + le32(38) + le16(2) + le16(256) + le16(4) + le32(1) + le32(30000) +
                               le16(257) + le16(4) + le32(1) + le32(30000) + le32(0);
    const Bytes tiffBE = Bytes("MM\0\x2A\0\0\0\x08", 8) + Bytes("\0\1", 2) +
                         Bytes("\x01\x00\0\3\0\0\0\1", 8) + Bytes("\0\x07\0\0", 4);
    const Bytes tga = Bytes("\0\0\x0A", 3) + Bytes(9, '\0') + le16(640) + le16(480) + Bytes("\x20\0", 2);
    // PCX gives the corners, both inclusive: 109 - 10 + 1 = 100 wide and 219 - 20 + 1 = 200 high.
    const Bytes pcx =
        Bytes("\x0A\x05\x01\x08", 4) + le16(10) + le16(20) + le16(109) + le16(219) + Bytes(116, '\0');
    // Some sizes go past what bmp_image loads, such as a PNG of 26000 a side: the header reader
    // reports the size and applies no such limit. That PNG has no scanlines, which shows that the
    // pixels are not needed. A refused file leaves Unknown, 0x0 and one frame in the header.
    const struct {
        const char* what;
        Bytes data;
        bool ok;
        PictureFormat format;
        long long width, height, frames, pixels;
    } cases[] = {
        {"png", makePng(26000, 26000, 8, 2, {}), true, PictureFormat::PNG, 26000, 26000, 1, 676000000},
        {"jpeg after an APP0 segment", jpeg, true, PictureFormat::JPEG, 20000, 26000, 1, 520000000},
        {"jpeg without a frame", Bytes("\xFF\xD8\xFF\xDA\0\x02", 6), false, PictureFormat::Unknown, 0, 0, 1,
         0},
        {"gif: the largest frame counts", gif, true, PictureFormat::GIF, 30000, 3, 1, 60000},
        {"gif: every frame counts", picturebomb::gif(3000, 3000, 8), true, PictureFormat::GIF, 3000, 3000, 8,
         72000000},
        {"bmp", makeBmp(70000, -3, 24, Bytes()), true, PictureFormat::BMP, 70000, 3, 1, 210000},
        {"tiff little-endian", tiffLE, true, PictureFormat::TIFF, 20000, 20000, 1, 400000000},
        {"tiff: the first page, the one decoded", tiffTwoPages, true, PictureFormat::TIFF, 20000, 20000, 1,
         400000000},
        {"tiff without a height", tiffBE, false, PictureFormat::Unknown, 0, 0, 1, 0},
        {"pnm with a comment", "P6\n# made here\n 17000  12\n255\n", true, PictureFormat::PNM, 17000, 12, 1,
         204000},
        {"pcx", pcx, true, PictureFormat::PCX, 100, 200, 1, 20000},
        {"tga", tga, true, PictureFormat::TGA, 640, 480, 1, 307200},
        {"text", "not a picture at all", false, PictureFormat::Unknown, 0, 0, 1, 0},
        {"cut png", makePng(5, 5, 8, 2, {}).substr(0, 20), false, PictureFormat::Unknown, 0, 0, 1, 0},
        {"empty", "", false, PictureFormat::Unknown, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        // fmemopen may refuse a size of zero, so the empty case uses an empty temporary file. The
        // stream is opened for reading, so the data is not written through the cast.
        FILE* file =
            c.data.empty() ? std::tmpfile() : fmemopen(const_cast<char*>(c.data.data()), c.data.size(), "rb");
        ASSERT_TRUE(file) << c.what;
        kt::image::PictureHeader header;
        EXPECT_EQ(kt::image::readPictureHeader(file, header), c.ok) << c.what;
        std::fclose(file);
        EXPECT_EQ(header.format, c.format) << c.what;
        EXPECT_EQ(header.width, c.width) << c.what;
        EXPECT_EQ(header.height, c.height) << c.what;
        EXPECT_EQ(header.frames, c.frames) << c.what;
        EXPECT_EQ(header.pixels, c.pixels) << c.what;
    }
}

TEST_F(ImageFiles, ImageIdentityFollowsTheFile) {
    const std::string p = path("id.bin");
    std::ofstream(p) << "12345";
    const auto id = kt::image::ImageID::create(p);
    EXPECT_EQ(id.size, 5);
    EXPECT_GT(id.time, 0);
    EXPECT_EQ(id.path, p);
    EXPECT_EQ(kt::image::ImageID::create(p), id);
    // The second write may fall into the same time step as the first; the size, 6 instead of 5,
    // still makes the identities differ.
    std::ofstream(p) << "123456";
    EXPECT_NE(kt::image::ImageID::create(p), id);
    const auto missing = kt::image::ImageID::create(m_dir + "/missing");
    EXPECT_EQ(missing.time + missing.size, 0);
    EXPECT_EQ(missing.path, m_dir + "/missing");
}

// The time is the same for each identity made here, so two of them differ only by their paths.
kt::image::ImageID idOf(const std::string& path) {
    kt::image::ImageID id;
    id.path = path;
    id.time = 1;
    return id;
}

TEST(ImageLibrary, AddFindsEqualIdentitiesAndReusesErasedSlots) {
    kt::image::ImageLibrary lib(false);
    const bmp_image a = makeImage(bmp_image::FORMAT_RGB, 2, 2, 1),
                    b = makeImage(bmp_image::FORMAT_RGB, 2, 2, 2);
    EXPECT_EQ(lib.addImage(a, idOf("a"), false), 0);
    // The identity decides, not the picture: b under the known "a" gets index 0 back, and the
    // stored picture stays a. With true as the last argument a new entry is made all the same.
    EXPECT_EQ(lib.addImage(b, idOf("a"), false), 0);
    EXPECT_EQ(lib.getImage(0).first, a);
    EXPECT_EQ(lib.addImage(b, idOf("a"), true), 1);
    EXPECT_EQ(lib.addImage(b, idOf("c"), false), 2);
    // Erasing empties the slot and keeps the list at three entries, so the indexes of the others
    // do not move; the next new identity fills slot 1.
    lib.eraseImage(1);
    EXPECT_EQ(lib.getImages().size(), 3u);
    EXPECT_EQ(lib.getImage(1).first.format, bmp_image::FORMAT_NONE);
    EXPECT_EQ(lib.addImage(a, idOf("d"), false), 1);
    EXPECT_EQ(lib.getImage(-1).second.path, "");
    EXPECT_EQ(lib.getImage(3).first.format, bmp_image::FORMAT_NONE);
    lib.clear();
    EXPECT_TRUE(lib.getImages().empty());
    EXPECT_EQ(lib.addImage(a, idOf("a"), false), 0);
}

TEST(ImageLibrary, ReadOnlyRefusesAdditionsAndErasures) {
    kt::image::ImageLibrary lib(true);
    EXPECT_EQ(lib.addImage(makeImage(bmp_image::FORMAT_RGB, 2, 2), idOf("a"), false), -1);
    EXPECT_TRUE(lib.getImages().empty());
    lib.setImage(0, {makeImage(bmp_image::FORMAT_RGB, 2, 2), idOf("a")});
    EXPECT_TRUE(lib.getImages().empty());
}

TEST(ImageLibrary, ThumbnailsAreCachedAndFollowChanges) {
    kt::image::ImageLibrary lib(false);
    const bmp_image a = makeImage(bmp_image::FORMAT_RGBA, 8, 8, 1),
                    b = makeImage(bmp_image::FORMAT_RGBA, 8, 8, 5);
    ASSERT_EQ(lib.addImage(a, idOf("a"), false), 0);
    bmp_image t1, t2, t3;
    ASSERT_TRUE(lib.getThumbnail(0, 4, 4, t1));
    EXPECT_EQ(t1, bmp_image(a, 4, 4));
    ASSERT_TRUE(lib.getThumbnail(0, 4, 4, t2));
    EXPECT_EQ(t2, t1);
    ASSERT_TRUE(lib.getThumbnail(0, 2, 2, t3));
    EXPECT_EQ(t3.width, 2);
    // A replaced entry gets a thumbnail of its new picture.
    lib.setImage(0, {b, idOf("b")});
    ASSERT_TRUE(lib.getThumbnail(0, 4, 4, t1));
    // A thumbnail kept from a under the same index and size would fail here, so replacing an entry
    // must drop it.
    EXPECT_EQ(t1, bmp_image(b, 4, 4));
    lib.eraseImage(0);
    // The output is filled first to show that a refused call, for an erased slot or an index
    // outside the list, leaves it alone.
    bmp_image untouched = a;
    EXPECT_FALSE(lib.getThumbnail(0, 4, 4, untouched));
    EXPECT_FALSE(lib.getThumbnail(-1, 4, 4, untouched));
    EXPECT_FALSE(lib.getThumbnail(7, 4, 4, untouched));
    EXPECT_EQ(untouched, a);
}

} // namespace
