/*
 * Reads the finished frame from the window's back buffer into a texture, writes textures as PNG
 * files, and builds file names for them, by local time or by number.
 */
#include "render/screenshot.hpp"

#include "platform/graphics/png.hpp"
#include "platform/io/log.hpp"

#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace tolva {

Texture2D ReadWindowPixels(int width, int height) {
    Texture2D picture(width, height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The back buffer holds the frame only until the buffers are swapped, so the read has to come
    // before the swap.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels().data());
    // The window is opaque whatever the blending left in its alpha.
    auto& pixels = picture.pixels();
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 255;
    }
    picture.MarkChanged();
    return picture;
}

std::optional<std::filesystem::path> SaveScreenshot(const Texture2D& picture, const std::filesystem::path& path) {
    std::error_code ec;
    // A directory that already exists is not an error. With the error code, a file-system failure
    // comes back as a value instead of an exception.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        Debug::LogError("screenshot: cannot create " + path.parent_path().string() + ": " + ec.message());
        return std::nullopt;
    }
    if (!WritePNG(path, picture)) {
        return std::nullopt;
    }
    return path;
}

std::string TimestampedScreenshotName() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Keeps just the part below a second: 1706715902123 ms gives 123.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char name[64];
    // tm counts years from 1900 and months from 0, so 124 and 0 print as 2024 and 01.
    std::snprintf(name, sizeof(name), "screenshot-%04d%02d%02d-%02d%02d%02d-%03d.png", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
    return name;
}

std::string NumberedScreenshotName(int index) {
    char name[32];
    std::snprintf(name, sizeof(name), "shot-%04d.png", index);
    return name;
}

} // namespace tolva
