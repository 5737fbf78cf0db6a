#pragma once

// Pictures of the window: the finished frame read back from the GPU and written as PNG.

#include "platform/graphics/material.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace tolva {

// The default framebuffer's pixels (rows bottom-up, as textures keep them), opaque.
Texture2D ReadWindowPixels(int width, int height);

// Writes the picture; the path on success, nothing (and the reason logged) otherwise.
std::optional<std::filesystem::path> SaveScreenshot(const Texture2D& picture, const std::filesystem::path& path);

// "screenshot-20240131-154502-123.png": local time, so F12 pictures sort in the order they were taken.
std::string TimestampedScreenshotName();
// "shot-0007.png" for the seventh picture of an unattended run.
std::string NumberedScreenshotName(int index);

} // namespace tolva
