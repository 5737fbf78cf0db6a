/*
 * Turns textures into PNG data and back through libpng, wholly in memory; WritePNG passes on
 * finished bytes. The public functions check the input, own the state records and flip the rows,
 * while EncodeRgbaRows and DecodeToRgba make the libpng calls. The read and write callbacks find
 * the state record through libpng's io pointer, and an error leaves its message in the record and
 * jumps back to the setjmp in those two functions. The caller then frees the record's buffers, on
 * success and failure alike.
 */
#include "platform/graphics/png.hpp"

#include "platform/io/file_io.hpp"
#include "platform/io/log.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace tolva {

namespace {

// libpng reports errors by longjmp. Every function below that calls into libpng is plain C: no object
// with a destructor lives in its frame, and all the memory it needs is held in a state record owned by
// the caller, so a longjmp out of it skips no destructor and leaks nothing.

constexpr png_uint_32 kMaxDecodedSide = 8192;
// OnPngError writes up to this many bytes through a bare char pointer, so the error array of both
// state records must have exactly this length.
constexpr std::size_t kErrorSize = 160;

struct PngWriteState {
    unsigned char* data;
    std::size_t size;
    std::size_t capacity;
    char error[kErrorSize];
};

// offset counts the bytes already handed to libpng and never exceeds size. width and height are
// filled in last, so they mean something only after a successful decode.
struct PngReadState {
    const unsigned char* data;
    std::size_t size;
    std::size_t offset;
    png_uint_32 width;
    png_uint_32 height;
    unsigned char* pixels; // RGBA8, top-down, malloc'ed; freed by the caller
    unsigned char** rows;  // malloc'ed; freed by the caller
    char error[kErrorSize];
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(error, kErrorSize, "%s", message != nullptr ? message : "unknown error");
    png_longjmp(png, 1);
}

// Warnings (odd ancillary chunks and the like) do not stop decoding; they are not worth a log line each.
void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// Doubles the buffer until the new bytes fit: with 4000 bytes held in a capacity of 4096, a
// 5000-byte write needs 9000, so 8192 is passed over and 16384 allocated.
void WriteToBuffer(png_structp png, png_bytep bytes, png_size_t length) {
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    if (state->size + length > state->capacity) {
        std::size_t capacity = state->capacity != 0 ? state->capacity * 2 : 4096;
        while (capacity < state->size + length) {
            capacity *= 2;
        }
        void* grown = std::realloc(state->data, capacity);
        if (grown == nullptr) {
            // A failed realloc leaves the old block alive and still held by state->data, so the
            // caller's free releases it. png_error does not return.
            png_error(png, "out of memory");
        }
        state->data = static_cast<unsigned char*>(grown);
        state->capacity = capacity;
    }
    std::memcpy(state->data + state->size, bytes, length);
    state->size += length;
}

void FlushNothing(png_structp /*png*/) {}

void ReadFromBuffer(png_structp png, png_bytep out, png_size_t length) {
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    // Written as a subtraction so that a huge length cannot overflow a sum; it cannot wrap because
    // offset stays at or below size.
    if (length > state->size - state->offset) {
        png_error(png, "the data ends too early");
    }
    std::memcpy(out, state->data + state->offset, length);
    state->offset += length;
}

// `rows` are top-down RGBA8 rows. Returns 1 on success, with the file in state->data.
int EncodeRgbaRows(const unsigned char* const* rows, png_uint_32 width, png_uint_32 height, PngWriteState* state) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state->error, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(state->error, kErrorSize, "cannot create the encoder");
        return 0;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(state->error, kErrorSize, "cannot create the encoder");
        return 0;
    }
    // An error in a libpng call below comes back here with a non-zero value. png and info are set
    // before setjmp and not changed until they are destroyed, so both still hold good values after
    // the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, state, WriteToBuffer, FlushNothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Row by row: png_write_row takes const rows, png_write_image does not.
    for (png_uint_32 y = 0; y < height; ++y) {
        png_write_row(png, rows[y]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 1;
}

// Returns 1 on success, with the pixels in state->pixels (top-down RGBA8).
int DecodeToRgba(PngReadState* state) {
    // The length test comes first because png_sig_cmp reads eight bytes. offset stays 0, so libpng
    // reads the signature again itself.
    if (state->size < 8 || png_sig_cmp(state->data, 0, 8) != 0) {
        std::snprintf(state->error, kErrorSize, "not a PNG signature");
        return 0;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state->error, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(state->error, kErrorSize, "cannot create the decoder");
        return 0;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(state->error, kErrorSize, "cannot create the decoder");
        return 0;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    png_set_read_fn(png, state, ReadFromBuffer);
    // Larger sides fail while the header is read, before any pixel memory is requested, which caps
    // the pixel buffer at 8192 * 8192 * 4 bytes, or 256 MiB.
    png_set_user_limits(png, kMaxDecodedSide, kMaxDecodedSide);
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // The conversions from here on bring each colour type to four 8-bit channels. A 16-bit grey
    // image without tRNS is cut to 8 bits, spread to RGB and given alpha 255; a palette image with
    // tRNS becomes RGB and takes its alpha from that chunk.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    // Must be on before png_read_update_info, so that png_read_image can run the passes of an
    // interlaced file over the same full-size rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The buffers below assume four bytes per pixel, so any other row size has to stop here,
    // before libpng writes past the end of a row.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) {
        png_error(png, "unexpected pixel layout after conversion");
    }

    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    state->pixels = static_cast<unsigned char*>(std::malloc(stride * height));
    state->rows = static_cast<unsigned char**>(std::malloc(sizeof(unsigned char*) * height));
    if (state->pixels == nullptr || state->rows == nullptr) {
        png_error(png, "out of memory");
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        state->rows[y] = state->pixels + stride * y;
    }
    png_read_image(png, state->rows);
    // Reads on to the end chunk, so data cut off after the last row still fails.
    png_read_end(png, nullptr);
    state->width = width;
    state->height = height;
    png_destroy_read_struct(&png, &info, nullptr);
    return 1;
}

} // namespace

std::optional<std::vector<std::uint8_t>> EncodePNG(const Texture2D& texture) {
    const int width = texture.width();
    const int height = texture.height();
    if (width <= 0 || height <= 0) {
        Debug::LogError("EncodePNG: texture '" + texture.name + "' is empty");
        return std::nullopt;
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const auto& pixels = texture.pixels();
    if (pixels.size() != stride * static_cast<std::size_t>(height)) {
        Debug::LogError("EncodePNG: texture '" + texture.name + "' has a pixel buffer that does not match its size");
        return std::nullopt;
    }
    // PNG rows run top-down, texture rows bottom-up.
    std::vector<const unsigned char*> rows(static_cast<std::size_t>(height));
    // In a texture three rows high, PNG row 0 points at texture row 2 and PNG row 2 at texture row
    // 0; the flip copies no pixels.
    for (int y = 0; y < height; ++y) {
        rows[static_cast<std::size_t>(y)] = pixels.data() + stride * static_cast<std::size_t>(height - 1 - y);
    }
    PngWriteState state{};
    const int ok =
        EncodeRgbaRows(rows.data(), static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), &state);
    std::optional<std::vector<std::uint8_t>> out;
    if (ok != 0) {
        out.emplace(state.data, state.data + state.size);
    } else {
        Debug::LogError("EncodePNG: " + std::string(state.error));
    }
    std::free(state.data);
    return out;
}

// The zeroed state starts with null pointers, so the frees at the end also suit a decode that
// failed before it allocated anything.
std::optional<Texture2D> DecodePNG(std::span<const std::uint8_t> bytes) {
    PngReadState state{};
    state.data = bytes.data();
    state.size = bytes.size();
    const int ok = DecodeToRgba(&state);
    std::optional<Texture2D> out;
    if (ok != 0) {
        Texture2D& texture = out.emplace(static_cast<int>(state.width), static_cast<int>(state.height));
        const std::size_t stride = static_cast<std::size_t>(state.width) * 4;
        auto& pixels = texture.pixels();
        for (png_uint_32 y = 0; y < state.height; ++y) {
            std::memcpy(pixels.data() + stride * (state.height - 1 - y), state.rows[y], stride);
        }
        texture.MarkChanged();
    } else {
        Debug::LogWarning("DecodePNG: " + std::string(state.error));
    }
    std::free(state.rows);
    std::free(state.pixels);
    return out;
}

// The whole image is encoded before the path is touched, so a failed encode leaves an existing
// file as it was.
bool WritePNG(const std::filesystem::path& path, const Texture2D& texture) {
    const std::optional<std::vector<std::uint8_t>> bytes = EncodePNG(texture);
    if (!bytes) {
        Debug::LogError("WritePNG: nothing written to " + path.string());
        return false;
    }
    const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return WriteFileAtomic(path, view);
}

} // namespace tolva
