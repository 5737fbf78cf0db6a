/*
 * Collects the visible UI graphics in drawing order and paints them with OpenGL as batches of
 * textured triangles. Prepare fills the order and tint lists and works out the opaque cover; Draw
 * uses them once, preparing by itself when needed, and relies on an earlier successful Initialise.
 * Images and texts append quads to one shared vertex list, which is flushed whenever the texture
 * changes, so the painting order holds. A blurred panel breaks the batch, because it has to copy
 * the framebuffer first. Best-fit font sizes are found by search and cached.
 */
#include "render/ui_renderer.hpp"

#include "platform/core/engine.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/input_field.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_raycast.hpp"
#include "render/shaders.hpp"
#include "render/text_layout.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tolva {

namespace {

bool IsBold(const Text& text) {
    return text.fontStyle == FontStyle::Bold || text.fontStyle == FontStyle::BoldAndItalic ||
           text.font.find("Bold") != std::string::npos;
}

bool IsItalic(const Text& text) {
    return text.fontStyle == FontStyle::Italic || text.fontStyle == FontStyle::BoldAndItalic;
}

// Width and height must be in the same unit as the font metrics given to LayoutText; both callers
// here pass window pixels. The default branches below stand for the right column and the lower row
// of anchors.
TextBox BoxFor(const Text& text, float width, float height) {
    TextBox box;
    box.width = width;
    box.height = height;
    box.lineSpacing = text.lineSpacing;
    switch (text.alignment) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft:
        box.alignX = TextAlignX::Left;
        break;
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
        box.alignX = TextAlignX::Center;
        break;
    default:
        box.alignX = TextAlignX::Right;
        break;
    }
    switch (text.alignment) {
    case TextAnchor::UpperLeft:
    case TextAnchor::UpperCenter:
    case TextAnchor::UpperRight:
        box.alignY = TextAlignY::Top;
        break;
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
        box.alignY = TextAlignY::Middle;
        break;
    default:
        box.alignY = TextAlignY::Bottom;
        break;
    }
    return box;
}

// Straight alpha in, with the destination alpha kept meaningful for screenshots and render textures.
void BlendOver() {
    glEnable(GL_BLEND);
    // Alpha gets its own source factor of one: half-transparent paint over an opaque pixel leaves
    // 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would leave 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace

// Both caches are held by reference, so they must outlive the renderer.
UiRenderer::UiRenderer(GpuTextureCache& textures, GlyphAtlas& glyphs) : m_textures(textures), m_glyphs(glyphs) {}

// The GL context must still be current here. Zero names mean that Initialise never got as far as
// making the buffers, or that no blurred panel was drawn.
UiRenderer::~UiRenderer() {
    if (m_vao != 0) {
        glDeleteVertexArrays(1, &m_vao);
        glDeleteBuffers(1, &m_buffer);
    }
    if (m_backdrop != 0) {
        glDeleteTextures(1, &m_backdrop);
    }
}

bool UiRenderer::Initialise() {
    if (!m_program.Build("ui", shaders::kUiVertex, shaders::kUiFragment) ||
        !m_blur.Build("ui blur", shaders::kUiVertex, shaders::kUiBlurFragment) ||
        !m_blurSmall.Build("ui blur (small)", shaders::kUiVertex, shaders::kUiBlurSmallFragment)) {
        return false;
    }
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_buffer);
    glBindVertexArray(m_vao);
    // The buffer has to be bound before the attribute pointers are set, since each pointer records
    // the buffer bound at that moment. Flush later refills this same buffer, so the recorded
    // layout stays valid.
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    constexpr auto stride = static_cast<GLsizei>(sizeof(UiVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(UiVertex, rgba)));
    glBindVertexArray(0);
    m_program.Use();
    // All three programs sample texture unit 0, the unit that UseTexture, DrawBlur and Flush make
    // active.
    m_program.Set("uTexture", 0);
    m_blur.Use();
    m_blur.Set("uTexture", 0);
    m_blurSmall.Use();
    m_blurSmall.Set("uTexture", 0);
    return true;
}

// The returned reference is to a member that the next call clears. The order and tint lists hold
// bare pointers, so the graphics and canvases must stay alive until Draw has walked them.
const std::vector<PixelRect>& UiRenderer::Prepare(int width, int height) {
    m_order.clear();
    m_cover.clear();
    m_tints.clear();
    m_window = {static_cast<float>(width), static_cast<float>(height)};
    // Nothing drawn hides nothing.
    m_prepared = m_program.valid() && width > 0 && height > 0;
    if (!m_prepared) {
        return m_cover;
    }
    for (Button* button : FindObjectsOfType<Button>()) {
        // Tints are keyed by the image a button targets, which lets ColorOf look them up without
        // knowing about buttons.
        if (const Image* target = button->targetGraphic.get(); target != nullptr) {
            m_tints[target] = button->tintColor();
        }
    }
    std::vector<const Graphic*> graphics;
    for (const Canvas* root : VisibleSortingCanvases()) {
        graphics.clear();
        CollectDrawOrder(*root->gameObject(), *root, graphics);
        // The canvas that sorts a graphic need not be the one that scales it, so each entry keeps
        // the root canvas for LocalToWindow.
        const Canvas* scaling = root->rootCanvas();
        for (const Graphic* graphic : graphics) {
            // Graphics without a rect transform are dropped here because the drawing code
            // dereferences it unchecked.
            if (graphic->isDrawn() && graphic->rectTransform() != nullptr) {
                m_order.emplace_back(graphic, scaling);
            }
        }
    }
    FindOpaqueCover();
    return m_cover;
}

// Relies on m_order being in painting order: rectangles found before the first blurred panel stay
// in the cover, and the walk stops there.
void UiRenderer::FindOpaqueCover() {
    for (const auto& [graphic, scaling] : m_order) {
        const auto* image = dynamic_cast<const Image*>(graphic);
        if (image == nullptr) {
            continue;
        }
        if (image->hasMaterial && image->material.shader == "Blur") {
            // A frosted panel copies the picture as it stands; what is drawn after it must not hide the scene
            // it reads.
            return;
        }
        // A sprite may be see-through in places and a fill covers part of its rect: only plain colour
        // whose alpha reaches the whole byte paints every pixel of its rectangle over.
        if (image->sprite || image->type == ImageType::Filled || ColorOf(*image).a * 255.0f + 0.5f < 255.0f) {
            // The alpha test uses the same rounding as MakeUiVertex: 0.999 gives 255.2 and passes
            // as opaque, 0.99 gives 252.95 and does not.
            continue;
        }
        // Mapping and rectangle must match those in DrawImage, or the cover would claim pixels
        // that are not painted.
        const Affine2D toWindow = LocalToWindow(*image->rectTransform(), *scaling, m_window);
        if (const auto inner = InnerPixels(image->drawingRect(), toWindow)) {
            m_cover.push_back(*inner);
        }
    }
}

void UiRenderer::Draw(int width, int height) {
    m_drawCalls = 0;
    if (!m_prepared || m_window.x != static_cast<float>(width) || m_window.y != static_cast<float>(height)) {
        Prepare(width, height);
    }
    if (!m_prepared) {
        return;
    }
    // Each preparation serves one Draw, so a later call without Prepare gathers afresh and does
    // not walk old pointers.
    m_prepared = false;
    if (m_order.empty()) {
        return;
    }

    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_FALSE);
    BlendOver();
    m_program.Use();
    m_program.Set("uViewport", m_window);
    glBindVertexArray(m_vao);
    // Other code may have bound textures since the last Draw, so the remembered binding is
    // forgotten and the next UseTexture really binds.
    m_bound = 0;
    m_boundPage = -1;
    UseTexture(m_textures.white());

    for (const auto& [graphic, scaling] : m_order) {
        if (const auto* image = dynamic_cast<const Image*>(graphic)) {
            DrawImage(*image, *scaling);
        } else if (const auto* text = dynamic_cast<const Text*>(graphic)) {
            DrawText(*text, *scaling);
        }
    }
    // The loop mostly just queues quads; this sends the last batch while the program and vertex
    // array are still bound.
    Flush();
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    // Depth clears obey the write mask too, so leaving it off would keep a later clear from
    // touching the depth buffer.
    glDepthMask(GL_TRUE);
}

void UiRenderer::UseTexture(unsigned texture, int page) {
    if (texture == m_bound) {
        return;
    }
    // Queued quads belong to the old texture, so they must go out before m_bound and m_boundPage
    // change; Flush reads both.
    Flush();
    m_bound = texture;
    m_boundPage = page;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// The result fits only the texture bound on return, and the call may switch textures. Call it just
// before appending the quad, with no UseTexture in between. When an atlas page is already bound it
// stays, so plain rectangles and text can share a draw call.
Vector2 UiRenderer::SolidUv() {
    if (m_boundPage < 0 && m_bound != m_textures.white()) {
        // A sprite is bound: move to a texture with white in it, an atlas page if there is one.
        if (m_glyphs.pageCount() > 0) {
            UseTexture(m_glyphs.PageTexture(0), 0);
        } else {
            UseTexture(m_textures.white());
        }
    }
    return m_boundPage >= 0 ? GlyphAtlas::WhiteUv() : Vector2{0.5f, 0.5f};
}

// Draws with whatever program and vertex array are current, which is how DrawBlur gets its quad
// through the blur shader.
void UiRenderer::Flush() {
    if (m_vertices.empty()) {
        return;
    }
    // Glyphs made since the page went up are in these quads; and making a page may have bound it.
    m_glyphs.SyncPage(m_boundPage);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_bound);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // Allocating new storage for each batch lets the driver keep the old data for draws still in
    // progress.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(UiVertex)), m_vertices.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertices.size()));
    ++m_drawCalls;
    m_vertices.clear();
}

Color UiRenderer::ColorOf(const Image& image) const {
    Color tint = Color::white();
    if (auto it = m_tints.find(&image); it != m_tints.end()) {
        tint = it->second;
    }
    Color color = image.color * tint;
    // Replaces the alpha of the colour product: an effective alpha of 0.8 under a tint of 0.5
    // gives 0.4.
    color.a = image.effectiveAlpha() * tint.a;
    return color;
}

void UiRenderer::DrawImage(const Image& image, const Canvas& root) {
    const Color color = ColorOf(image);
    // Leaving before the blur branch also spares a faded-out panel the framebuffer copy.
    if (color.a <= 0.002f) {
        return;
    }
    const Affine2D toWindow = LocalToWindow(*image.rectTransform(), root, m_window);
    if (image.hasMaterial && image.material.shader == "Blur") {
        DrawBlur(image, toWindow, color);
        return;
    }
    std::optional<Vector2> solid;
    // The texture is chosen before any vertex is appended; the other way round, UseTexture would
    // flush the new quad with the old texture.
    if (image.sprite) {
        UseTexture(m_textures.Get(image.sprite));
    } else {
        solid = SolidUv();
    }
    const Rect rect = image.drawingRect();
    if (image.type == ImageType::Filled) {
        AppendFan(m_vertices, image.FillPolygon(), rect, toWindow, color, solid);
    } else {
        AppendRect(m_vertices, rect, toWindow, color, solid);
    }
}

void UiRenderer::DrawBlur(const Image& image, const Affine2D& toWindow, const Color& color) {
    // Quads still queued lie beneath the panel, so they must reach the framebuffer before it is
    // copied.
    Flush();
    const int w = static_cast<int>(m_window.x), h = static_cast<int>(m_window.y);
    if (m_backdrop == 0) {
        glGenTextures(1, &m_backdrop);
        glBindTexture(GL_TEXTURE_2D, m_backdrop);
        // There are no mipmaps, and the default minifying filter would need them. Clamping keeps
        // samples past the window's edge from wrapping to the opposite side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_backdrop);
    // Storage is reallocated only when the window size changes; otherwise the copy overwrites the
    // old picture.
    if (w != m_backdropWidth || h != m_backdropHeight) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        m_backdropWidth = w;
        m_backdropHeight = h;
    }
    // What is drawn so far is what the panel blurs.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
    // Set directly, as the backdrop is already bound and the queue is empty. Page -1 makes a
    // following SolidUv move to a texture that has white in it.
    m_bound = m_backdrop;
    m_boundPage = -1;
    AppendRect(m_vertices, image.drawingRect(), toWindow, color);
    const float size = std::max(0.0f, image.material.GetFloat("_Size", 2.0f));
    GlProgram& blur = size <= 1.0f ? m_blurSmall : m_blur;
    blur.Use();
    blur.Set("uViewport", m_window);
    blur.Set("uBlurSize", size);
    // The panel must be sent while the blur program is current; the main program then returns for
    // the quads that follow.
    Flush();
    m_program.Use();
}

int UiRenderer::BestFitSize(const Text& text, float boxWidth, float boxHeight, float pixelsPerUnit) {
    // Swapped or non-positive limits still give a usable range: a minimum of 40 with a maximum of
    // 20 tries only size 20.
    const int lo = std::max(1, std::min(text.resizeTextMinSize, text.resizeTextMaxSize));
    const int hi = std::max(lo, text.resizeTextMaxSize);
    const FitKey key{text.text,
                     {static_cast<int>(boxWidth), static_cast<int>(boxHeight)},
                     {lo, hi, static_cast<int>(pixelsPerUnit * 1000.0f)}};
    if (auto it = m_bestFit.find(key); it != m_bestFit.end()) {
        return it->second;
    }
    const std::u32string decoded = DecodeUtf8(text.text);
    auto fits = [&](int size) {
        const GlyphAtlas::Face* face =
            m_glyphs.GetFace(IsBold(text), std::max(1, static_cast<int>(std::lround(size * pixelsPerUnit))));
        // With no face to measure, each size counts as fitting, so the search ends at the upper
        // limit.
        if (face == nullptr) {
            return true;
        }
        const TextLayoutResult layout =
            LayoutText(decoded, *face, BoxFor(text, boxWidth * pixelsPerUnit, boxHeight * pixelsPerUnit));
        // The first line needs ascent plus descent, each further one a spaced line height: 15 + 5
        // + 24 * 2 = 68 for three lines at spacing 1.
        const float height = face->ascent() + face->descent() +
                             face->lineHeight() * text.lineSpacing * static_cast<float>(layout.lineCount - 1);
        return layout.widest <= boxWidth * pixelsPerUnit + 0.5f && height <= boxHeight * pixelsPerUnit + 0.5f;
    };
    // The largest size that fits; the smallest when none does.
    int best = lo;
    // Binary search, assuming that whatever fits at one size fits at smaller ones. With limits 10
    // and 40 and 30 the largest that fits, it tries 25, 33, 29, 31 and 30.
    int a = lo, b = hi;
    while (a <= b) {
        const int mid = (a + b) / 2;
        if (fits(mid)) {
            best = mid;
            a = mid + 1;
        } else {
            b = mid - 1;
        }
    }
    // Text that keeps changing, such as a counter, would grow the cache without end, so it is
    // emptied once it passes 512 entries.
    if (m_bestFit.size() > 512) {
        m_bestFit.clear();
    }
    m_bestFit.emplace(key, best);
    return best;
}

void UiRenderer::DrawText(const Text& text, const Canvas& root) {
    const InputField* field = InputField::focused();
    // The caret shows for the first 0.55 of each real-time second, and an empty focused field
    // still gets one.
    const bool caret =
        field != nullptr && field->textComponent.get() == &text && std::fmod(Time::realtimeAsDouble(), 1.0) < 0.55;
    if (text.text.empty() && !caret) {
        return;
    }
    Color color = text.color;
    color.a = text.effectiveAlpha();
    if (color.a <= 0.002f) {
        return;
    }
    const RectTransform& rt = *text.rectTransform();
    const Affine2D toWindow = LocalToWindow(rt, root, m_window);
    const float sx = toWindow.scaleX(), sy = toWindow.scaleY();
    // toPixel divides by both scales, so a collapsed rectangle has to stop here.
    if (sx <= 1e-4f || sy <= 1e-4f) {
        return;
    }
    const Rect rect = rt.rect();
    int size = text.fontSize;
    if (text.resizeTextForBestFit) {
        size = BestFitSize(text, rect.width, rect.height, sy);
    }
    const int pixelSize = static_cast<int>(std::lround(static_cast<float>(size) * sy));
    if (pixelSize < 2) {
        return;
    }
    const GlyphAtlas::Face* face = m_glyphs.GetFace(IsBold(text), pixelSize);
    if (face == nullptr) {
        return;
    }
    // Layout runs in unturned window pixels to match the face's metrics; toPixel divides the scale
    // out again and lets the affine map apply it together with any rotation.
    const TextBox box = BoxFor(text, rect.width * sx, rect.height * sy);
    const TextLayoutResult layout = LayoutText(DecodeUtf8(text.text), *face, box);
    // Glyph bitmaps land on whole pixels when the text is not turned, so small type stays sharp.
    const bool upright = std::fabs(toWindow.ex.y) < 1e-4f && std::fabs(toWindow.ey.x) < 1e-4f;
    const Vector2 boxOrigin = toWindow.Apply({rect.x, rect.y});
    // Moves the whole text by less than a pixel: a corner at x = 100.3 shifts by -0.3. Turned text
    // is not shifted.
    const Vector2 snap =
        upright ? Vector2{std::round(boxOrigin.x) - boxOrigin.x, std::round(boxOrigin.y) - boxOrigin.y} : Vector2{};
    auto toPixel = [&](float px, float py) { return toWindow.Apply({rect.x + px / sx, rect.y + py / sy}) + snap; };
    const float slant = IsItalic(text) ? 0.2f : 0.0f;
    for (const PlacedGlyph& placed : layout.glyphs) {
        const AtlasGlyph& glyph = m_glyphs.GetGlyph(*face, placed.codepoint);
        // Nothing to paint, and skipping is harmless because the positions of later glyphs are
        // already fixed.
        if (glyph.page < 0) {
            continue;
        }
        UseTexture(m_glyphs.PageTexture(glyph.page), glyph.page);
        const float x0 = std::round(placed.x + glyph.left);
        const float top = std::round(placed.baseline) + glyph.top;
        const float bottom = top - glyph.height;
        const float x1 = x0 + glyph.width;
        // The slant pivots on the baseline: a glyph with top 10 and height 14 leans 2 pixels right
        // at its top and 0.8 left at its bottom, 4 below the baseline.
        const float lean = slant * glyph.top, leanBottom = slant * (glyph.top - glyph.height);
        const UiVertex bl = MakeUiVertex(toPixel(x0 + leanBottom, bottom), {glyph.u0, glyph.v1}, color);
        const UiVertex br = MakeUiVertex(toPixel(x1 + leanBottom, bottom), {glyph.u1, glyph.v1}, color);
        const UiVertex tr = MakeUiVertex(toPixel(x1 + lean, top), {glyph.u1, glyph.v0}, color);
        const UiVertex tl = MakeUiVertex(toPixel(x0 + lean, top), {glyph.u0, glyph.v0}, color);
        m_vertices.insert(m_vertices.end(), {bl, br, tr, bl, tr, tl});
    }
    if (caret) {
        // The blinking bar where the next letter goes.
        const float x = layout.caretX + 1.0f;
        const float bottom = layout.caretBaseline - face->descent();
        const float top = layout.caretBaseline + face->ascent();
        // A 42-pixel font gets a 3-pixel bar; at 28 pixels and below it stays 2 wide.
        const float w = std::max(2.0f, static_cast<float>(pixelSize) / 14.0f);
        const Vector2 uv = SolidUv();
        const UiVertex a = MakeUiVertex(toPixel(x, bottom), uv, color);
        const UiVertex b = MakeUiVertex(toPixel(x + w, bottom), uv, color);
        const UiVertex c = MakeUiVertex(toPixel(x + w, top), uv, color);
        const UiVertex d = MakeUiVertex(toPixel(x, top), uv, color);
        m_vertices.insert(m_vertices.end(), {a, b, c, a, c, d});
    }
}

} // namespace tolva
