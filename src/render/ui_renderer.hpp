#pragma once

// Draws the UI model over the scene: every visible canvas in sorting order, images (plain, filled,
// tinted by their button's state, blurred backdrops) and texts, in the order the hit test sees them.

#include "render/gl_program.hpp"
#include "render/glyph_atlas.hpp"
#include "render/gpu_texture_cache.hpp"
#include "render/ui_geometry.hpp"

#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tolva {

class Canvas;
class GameObject;
class Graphic;
class Image;
class Text;

class UiRenderer {
public:
    UiRenderer(GpuTextureCache& textures, GlyphAtlas& glyphs);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    bool Initialise();
    // Gathers what the next Draw at this size shows, and returns the window pixels it paints over with
    // opaque plain colour before any frosted panel reads the picture: whatever the scene draws there is
    // never seen, so the scene can leave those pixels unshaded.
    const std::vector<PixelRect>& Prepare(int width, int height);
    // Draws into the bound framebuffer, `width` x `height` pixels (preparing first, unless Prepare was
    // called at this size since the last Draw).
    void Draw(int width, int height);
    int drawCalls() const { return m_drawCalls; }

    // The font size a best-fit text gets in its box (also used by tests through the atlas metrics).
    int BestFitSize(const Text& text, float boxWidth, float boxHeight, float pixelsPerUnit);

private:
    // The colour an image is drawn in, its button's tint and its canvas's fade included.
    Color ColorOf(const Image& image) const;
    void FindOpaqueCover();
    void DrawImage(const Image& image, const Canvas& root);
    void DrawText(const Text& text, const Canvas& root);
    void DrawBlur(const Image& image, const Affine2D& toWindow, const Color& color);
    // Binds a texture for the next quads (`page`: which atlas page it is, -1 for a sprite).
    void UseTexture(unsigned texture, int page = -1);
    // For a plain colour: the texel of white in whatever texture is bound, if it has one.
    Vector2 SolidUv();
    void Flush();

    GpuTextureCache& m_textures;
    GlyphAtlas& m_glyphs;
    GlProgram m_program;
    GlProgram m_blur;
    GlProgram m_blurSmall; // the same frost in four taps, for a blur of at most a pixel
    unsigned m_vao = 0;
    unsigned m_buffer = 0;
    unsigned m_backdrop = 0;
    int m_backdropWidth = 0;
    int m_backdropHeight = 0;
    std::vector<UiVertex> m_vertices;
    unsigned m_bound = 0;
    int m_boundPage = -1;
    int m_drawCalls = 0;
    Vector2 m_window;
    std::unordered_map<const Image*, Color> m_tints;
    // What Prepare gathered: each graphic in drawing order with the canvas that scales it.
    std::vector<std::pair<const Graphic*, const Canvas*>> m_order;
    std::vector<PixelRect> m_cover;
    bool m_prepared = false;
    struct FitKey {
        std::string text;
        int box[2];
        int limits[3];
        bool operator<(const FitKey& o) const {
            return std::tie(text, box[0], box[1], limits[0], limits[1], limits[2]) <
                   std::tie(o.text, o.box[0], o.box[1], o.limits[0], o.limits[1], o.limits[2]);
        }
    };
    std::map<FitKey, int> m_bestFit;
};

} // namespace tolva
