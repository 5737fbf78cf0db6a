/*
 * Checks PNG encoding, decoding and writing, and the copying of pixels out of a render texture.
 * Patterned pixels are read into a plain texture, encoded and decoded again, while byte arrays put
 * together by hand reach the decoder without passing through the encoder. PNG stores the top row
 * first and textures here keep the bottom row first, so expected pixels are listed from the bottom
 * up. Apart from the empty and plain text cases, damaged input is a well-formed file with one
 * change. Each test starts with a TestWorld, which supplies the log and the data folder where a
 * test needs them.
 */
#include "platform/graphics/png.hpp"

#include "platform/graphics/render_texture.hpp"
#include "platform/io/file_io.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;
using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<int, 4>;

// Reads the raw bytes with no bounds check, so x and y must lie inside the texture. Callers
// compare sizes first or use textures of known size.
Rgba PixelAt(const Texture2D& texture, int x, int y) {
    const auto& p = texture.pixels();
    // Four bytes a pixel, row after row: in a texture 5 wide, (3, 2) is pixel 2 * 5 + 3 = 13 and
    // starts at byte 52.
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(texture.width()) + static_cast<std::size_t>(x)) * 4;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

// Files assembled by hand from zlib and the chunk layout, so they check the decoder against something
// other than our own encoder. Rows in a PNG run top-down.

// 2 x 2 RGB: top row red, green; bottom row blue, white.
const Bytes kRgb2x2 = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                       0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd,
                       0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
                       0xcf, 0xc0, 0xc0, 0x00, 0xc2, 0x0c, 0xff, 0x81, 0x00, 0x00, 0x1f, 0xee, 0x05, 0xfb, 0x0b,
                       0xd9, 0x68, 0x8b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// 1 x 2 grey, 8 bits: top 0x40, bottom 0xC0.
const Bytes kGray1x2 = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x08, 0x00, 0x00, 0x00,
                        0x00, 0xbc, 0xea, 0xe9, 0xfb, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
                        0x9c, 0x63, 0x70, 0x60, 0x38, 0x00, 0x00, 0x01, 0x84, 0x01, 0x01, 0x0a, 0x7f, 0x90,
                        0x50, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// 2 x 1 palette with transparency: (10, 20, 30) at alpha 0x80, then opaque (200, 100, 50).
const Bytes kPalette2x1 = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                           0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x03, 0x00, 0x00, 0x00, 0xc3,
                           0xfc, 0x8f, 0xb8, 0x00, 0x00, 0x00, 0x06, 0x50, 0x4c, 0x54, 0x45, 0x0a, 0x14, 0x1e, 0xc8,
                           0x64, 0x32, 0x77, 0xa0, 0xb3, 0x9c, 0x00, 0x00, 0x00, 0x01, 0x74, 0x52, 0x4e, 0x53, 0x80,
                           0xad, 0x5e, 0x5b, 0x46, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63,
                           0x60, 0x60, 0x04, 0x00, 0x00, 0x04, 0x00, 0x02, 0xbf, 0x7a, 0x3f, 0x4a, 0x00, 0x00, 0x00,
                           0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Works out the checksum that closes a PNG chunk bit by bit, without a table and without help from
// the encoder under test.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - 1u is all ones and 0u - 0u is zero, so the constant is mixed in only when the
            // bit about to be shifted out is set, with no branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// A well-formed file whose header claims a width of 100000 pixels (the CRC is recomputed, so only the
// size can be what the decoder refuses).
Bytes WithHugeWidth(Bytes png) {
    const std::uint32_t width = 100000;
    for (int i = 0; i < 4; ++i) {
        // The width follows the 8 byte signature, the 4 byte chunk length and the 4 byte chunk
        // type, hence offset 16. It is stored high byte first: 100000 is 0x000186A0, so the bytes
        // become 00, 01, 86, A0.
        png[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    }
    // The checksum covers the chunk's type and data but not its length field, so it starts at byte
    // 12 and takes 4 + 13 bytes. It has to be computed after the new width is in place.
    const std::uint32_t crc = Crc32(png.data() + 12, 17); // "IHDR" and its 13 bytes
    for (int i = 0; i < 4; ++i) {
        // The checksum sits right behind the header data: 16 + 13 = 29.
        png[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    // The array came in by value, so the shared constant it was copied from keeps its real width.
    return png;
}

// A render texture with every pixel different and a range of alpha values.
std::shared_ptr<RenderTexture> PatternedRenderTexture(int width, int height) {
    auto target = std::make_shared<RenderTexture>(width, height, 16);
    Texture2D& pixels = *target->texture();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // 37 and 53 are odd, so red repeats only after 256 columns and green after 256 rows,
            // which makes pixels differ up to that size. The remainder is taken before the
            // subtraction from 255: pixel (1, 1) gets (37, 53, 18, 237).
            pixels.SetPixel(
                x, y, Color::FromBytes(x * 37 % 256, y * 53 % 256, (x * y * 11 + 7) % 256, 255 - (x + y) * 9 % 256));
        }
    }
    return target;
}

// The decoded pixels are compared with the render texture and not with the snapshot, so a mistake
// in ReadPixels would show here too. Unequal sides reveal a swapped width and height.
TEST(Png, RenderTextureRoundTripKeepsSizeAndEveryPixel) {
    TestWorld world;
    const auto target = PatternedRenderTexture(7, 5);
    Texture2D snapshot(7, 5);
    ASSERT_TRUE(target->ReadPixels(Rect(0, 0, 7, 5), snapshot));

    const auto encoded = EncodePNG(snapshot);
    ASSERT_TRUE(encoded.has_value());
    const auto decoded = DecodePNG(*encoded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width(), 7);
    EXPECT_EQ(decoded->height(), 5);
    EXPECT_EQ(decoded->pixels(), target->texture()->pixels());
}

TEST(Png, DecodesOtherColourTypesToRgbaWithTheTopRowLast) {
    TestWorld world;
    struct Case {
        const char* name;
        const Bytes* file;
        int width;
        int height;
        // Expected pixels in texture order: rows bottom-up.
        std::vector<Rgba> pixels;
    };
    // The rgb file holds red, green and then blue, white, so the texture must start with blue,
    // white. The palette file gives an alpha for its first entry only, and the second has to come
    // out opaque.
    const Case cases[] = {
        {"rgb", &kRgb2x2, 2, 2, {{0, 0, 255, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}}},
        {"grey", &kGray1x2, 1, 2, {{0xC0, 0xC0, 0xC0, 255}, {0x40, 0x40, 0x40, 255}}},
        {"palette with transparency", &kPalette2x1, 2, 1, {{10, 20, 30, 0x80}, {200, 100, 50, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto texture = DecodePNG(*c.file);
        ASSERT_TRUE(texture.has_value());
        // Both sizes must match before the loops below, because PixelAt would otherwise index past
        // the pixels. A failed ASSERT leaves the whole test, not just this case.
        ASSERT_EQ(texture->width(), c.width);
        ASSERT_EQ(texture->height(), c.height);
        std::vector<Rgba> got;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                got.push_back(PixelAt(*texture, x, y));
            }
        }
        EXPECT_EQ(got, c.pixels);
    }
}

TEST(Png, RefusesTruncatedCorruptAndOversizedDataWithAWarning) {
    TestWorld world;
    Texture2D source(16, 16, Color(0.2f, 0.4f, 0.6f, 1.0f));
    source.SetPixel(3, 4, Color::red());
    const Bytes valid = *EncodePNG(source);

    Bytes flipped = valid;
    // XOR with a value other than zero is certain to change the byte, whatever the encoder put
    // there.
    flipped[valid.size() / 2] ^= 0x5A; // inside the image data: its checksum no longer matches
    const std::string text = "definitely not an image";

    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The cuts follow the file layout. 8 bytes are the bare signature, 20 end just after the width
    // with the height still to come, and the last 12 are the end chunk, which has a length, a type
    // and a checksum but no data.
    const Case cases[] = {
        {"empty", {}},
        {"text", Bytes(text.begin(), text.end())},
        {"signature only", Bytes(valid.begin(), valid.begin() + 8)},
        {"cut inside the header", Bytes(valid.begin(), valid.begin() + 20)},
        {"cut inside the image data",
         Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2))},
        {"cut before the end chunk", Bytes(valid.begin(), valid.end() - 12)},
        {"corrupt image data", flipped},
        {"oversized", WithHugeWidth(kRgb2x2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the warning of an earlier case would satisfy the check for a later one.
        world.ClearLog();
        EXPECT_FALSE(DecodePNG(c.bytes).has_value());
        EXPECT_TRUE(world.LogContains("DecodePNG", LogLevel::Warning));
    }
    // The decoder is still usable after all those failures.
    EXPECT_TRUE(DecodePNG(valid).has_value());
}

// The log is checked before WritePNG is called, so the error must come from EncodePNG itself.
// WritePNG must then fail without leaving an empty file behind.
TEST(Png, EmptyTextureIsNotEncoded) {
    TestWorld world;
    EXPECT_FALSE(EncodePNG(Texture2D()).has_value());
    EXPECT_TRUE(world.LogContains("empty", LogLevel::Error));
    EXPECT_FALSE(WritePNG(world.dataDir() / "SavedImage.png", Texture2D()));
    EXPECT_FALSE(std::filesystem::exists(world.dataDir() / "SavedImage.png"));
}

TEST(Png, WritePngReplacesTheFileAndAFailedWriteKeepsTheOldOne) {
    TestWorld world;
    const auto path = world.dataDir() / "SavedImage.png";
    const Texture2D first(512, 512, Color::green());
    ASSERT_TRUE(WritePNG(path, first));
    const auto onDisk = ReadFile(path);
    ASSERT_TRUE(onDisk.has_value());
    // The file's contents are viewed in place as unsigned bytes, so onDisk has to outlive the
    // call.
    const auto decoded = DecodePNG(std::span(reinterpret_cast<const std::uint8_t*>(onDisk->data()), onDisk->size()));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width(), 512);
    EXPECT_EQ(decoded->height(), 512);
    EXPECT_EQ(decoded->pixels(), first.pixels());

    // The fault is set after the first write has succeeded, so it strikes the second. That one
    // holds a different picture, so any change to the old file would show in the byte comparison
    // below.
    InjectFileFaultForTests(FileFault::Rename);
    EXPECT_FALSE(WritePNG(path, Texture2D(4, 4, Color::red())));
    EXPECT_EQ(ReadFile(path), onDisk);
}

// Patterned pixels of this size have an alpha of at least 255 - 8 * 9 = 183, so a fully clear
// pixel can only be one that was not copied.
TEST(RenderTexture, ReadPixelsCopiesTheOverlapAndSaysWhenItWasNotWhole) {
    TestWorld world;
    const auto target = PatternedRenderTexture(6, 4);
    const Texture2D& from = *target->texture();

    // A 3 x 2 block from (2, 1) lands at (1, 1) of the destination.
    Texture2D inner(5, 5, Color::clear());
    // Source columns 2 to 4 and rows 1 to 2 land on columns 1 to 3 and rows 1 to 2. The checks
    // take two opposite corners, then the pixels just right of the block and just above it.
    EXPECT_TRUE(target->ReadPixels(Rect(2, 1, 3, 2), inner, 1, 1));
    EXPECT_EQ(PixelAt(inner, 1, 1), PixelAt(from, 2, 1));
    EXPECT_EQ(PixelAt(inner, 3, 2), PixelAt(from, 4, 2));
    EXPECT_EQ(PixelAt(inner, 4, 2), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(PixelAt(inner, 1, 3), (Rgba{0, 0, 0, 0}));
    EXPECT_FALSE(world.LogContains("ReadPixels"));

    // Past the source's right edge and the destination's top: only the overlap is copied.
    Texture2D clipped(3, 3, Color::clear());
    // Of source columns 4 to 7 only 4 and 5 exist, and starting at row 1 the destination has room
    // for two rows, so a 2 x 2 block is copied. Column 2 and row 0 stay clear.
    EXPECT_FALSE(target->ReadPixels(Rect(4, 0, 4, 4), clipped, 0, 1));
    EXPECT_TRUE(world.LogContains("ReadPixels", LogLevel::Warning));
    EXPECT_EQ(PixelAt(clipped, 0, 1), PixelAt(from, 4, 0));
    EXPECT_EQ(PixelAt(clipped, 1, 2), PixelAt(from, 5, 1));
    EXPECT_EQ(PixelAt(clipped, 2, 1), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(PixelAt(clipped, 0, 0), (Rgba{0, 0, 0, 0}));

    Texture2D untouched(2, 2, Color::clear());
    // The rectangle lies wholly outside the 6 x 4 source, so there is no overlap and the
    // destination must stay as it was.
    EXPECT_FALSE(target->ReadPixels(Rect(10, 10, 2, 2), untouched));
    EXPECT_EQ(PixelAt(untouched, 0, 0), (Rgba{0, 0, 0, 0}));
}

TEST(RenderTexture, SizesOutOfRangeAreClampedWithAWarning) {
    TestWorld world;
    // Zero and negative sides are both raised to 1, so even a bad request yields a usable texture.
    const RenderTexture tiny(0, -3);
    EXPECT_EQ(tiny.width(), 1);
    EXPECT_EQ(tiny.height(), 1);
    const RenderTexture huge(RenderTexture::kMaxSide + 1, 2);
    EXPECT_EQ(huge.width(), RenderTexture::kMaxSide);
    EXPECT_TRUE(world.LogContains("out of range", LogLevel::Warning));
}

} // namespace
} // namespace tolva
