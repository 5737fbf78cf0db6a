/*
 * Start creates the render texture and hands it to the camera; each press of Space then makes
 * GetRender copy its pixels into a PNG round trip, an image and a file.
 */
#include "frontend/take_render.hpp"

#include "platform/core/input.hpp"
#include "platform/graphics/png.hpp"
#include "platform/io/application.hpp"
#include "platform/io/log.hpp"

namespace tolva {

void TakeRender::Start() {
    filePath = Application::persistentDataPath() / "SavedImage.png";
    _renderTexture = std::make_shared<RenderTexture>(_width, _height, 16, RenderTextureFormat::ARGB32);
    if (_Cam) {
        _Cam->targetTexture = _renderTexture;
    }
}

void TakeRender::Update() {
    if (Input::GetKeyDown(KeyCode::Space)) {
        Debug::Log("fffff " + filePath.string());
        GetRender();
    }
}

void TakeRender::GetRender() {
    // There is no texture until Start has run.
    if (!_renderTexture) {
        return;
    }
    const int width = _renderTexture->width();
    const int height = _renderTexture->height();
    Texture2D shot(width, height);
    _renderTexture->ReadPixels(Rect{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}, shot);
    const std::optional<std::vector<std::uint8_t>> encoded = EncodePNG(shot);
    if (!encoded) {
        return;
    }
    // The picture is decoded back from its own PNG bytes, so what is shown and saved has passed
    // through the format. If either step fails, the image and the file stay as they were.
    std::optional<Texture2D> decoded = DecodePNG(*encoded);
    if (!decoded) {
        return;
    }
    auto sprite = std::make_shared<Texture2D>(std::move(*decoded));
    sprite->name = "SavedImage";
    // The image is set before the write, so the snapshot shows even when saving fails.
    if (_Image) {
        _Image->sprite = sprite;
    }
    // A failed write is logged by the writer and leaves any earlier picture whole.
    if (!WritePNG(filePath, *sprite)) {
        Debug::LogWarning("TakeRender: the snapshot was not saved to " + filePath.string());
    }
}

} // namespace tolva
