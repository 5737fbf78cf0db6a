#pragma once

// Renders a camera into a texture and, on the Space key, saves a snapshot of it as SavedImage.png in
// the data folder and shows it in an image.

#include "platform/core/object.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/graphics/render_texture.hpp"
#include "platform/ui/image.hpp"

#include <filesystem>
#include <memory>

namespace tolva {

class TakeRender : public Component {
public:
    Ref<Camera> _Cam;
    int _height = 512;
    int _width = 512;
    Ref<Image> _Image;

    void Start() override;
    void Update() override;
    void Refs(RefVisitor& v) override { v(_Cam, _Image); }

    const std::filesystem::path& savedPath() const { return filePath; }

private:
    void GetRender();

    std::shared_ptr<RenderTexture> _renderTexture;
    std::filesystem::path filePath;
};

} // namespace tolva
