#pragma once

// PNG encoding and decoding of textures. Textures keep their rows bottom-up and PNG files top-down;
// these functions flip, so a round trip gives back the same pixels.

#include "platform/graphics/material.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace tolva {

// RGBA, 8 bits per channel. nullopt (and an error log) for an empty texture or a failure of the encoder.
std::optional<std::vector<std::uint8_t>> EncodePNG(const Texture2D& texture);

// Any PNG colour type and bit depth, converted to RGBA8. nullopt (and a warning) for data that is not a
// whole, valid PNG, or whose sides exceed 8192 pixels.
std::optional<Texture2D> DecodePNG(std::span<const std::uint8_t> bytes);

// Encodes and replaces the file atomically; false (with the reason logged) when either step fails.
bool WritePNG(const std::filesystem::path& path, const Texture2D& texture);

} // namespace tolva
