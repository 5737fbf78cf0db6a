#pragma once

// Glyphs of the game's two faces (DejaVu Sans and its bold) rendered by SDL2_ttf at the pixel sizes
// the UI asks for, packed into single-channel atlas pages.

#include "platform/core/math.hpp"
#include "render/text_layout.hpp"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace tolva {

struct AtlasGlyph {
    int page = -1; // -1: nothing to draw (a space)
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float left = 0;  // from the pen position to the bitmap's left edge
    float top = 0;   // from the baseline up to the bitmap's top edge
    float width = 0; // bitmap size in pixels
    float height = 0;
};

class GlyphAtlas {
public:
    static constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    static constexpr int kPageSize = 1024;
    // Every page keeps a small white square in its corner, so plain panels draw from the same texture
    // as the labels on them and the two share a draw call.
    static constexpr int kWhiteSide = 4;
    static Vector2 WhiteUv() {
        return {0.5f * kWhiteSide / static_cast<float>(kPageSize), 0.5f * kWhiteSide / static_cast<float>(kPageSize)};
    }

    GlyphAtlas();
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // A face at a pixel size (clamped to 4..256). Null when the font files cannot be opened: text is
    // then skipped, with one error in the log.
    class Face : public GlyphMetrics {
    public:
        float Advance(char32_t codepoint) const override;
        float Kerning(char32_t left, char32_t right) const override;
        float ascent() const override { return m_ascent; }
        float descent() const override { return m_descent; }
        float lineHeight() const override { return m_lineHeight; }
        bool bold() const { return m_bold; }
        int pixelSize() const { return m_size; }

    private:
        friend class GlyphAtlas;
        TTF_Font* m_font = nullptr;
        bool m_bold = false;
        int m_size = 0;
        float m_ascent = 0, m_descent = 0, m_lineHeight = 0;
        mutable std::unordered_map<char32_t, float> m_advances;
    };
    const Face* GetFace(bool bold, int pixelSize);
    const AtlasGlyph& GetGlyph(const Face& face, char32_t codepoint);

    // GL texture of a page (made on first use). Its pixels reach the GPU with SyncPage.
    unsigned PageTexture(int page);
    // Sends the glyphs added to the page since the last time; binds the page's texture to do so.
    void SyncPage(int page);
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    // Between frames: forgets every glyph when the atlas has grown past its budget, so a session that
    // shows many sizes does not grow without bound.
    void Trim();

private:
    struct Page {
        std::vector<unsigned char> pixels;
        unsigned texture = 0;
        bool dirty = true;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
    };
    bool Place(int width, int height, int& page, int& x, int& y);
    static void MarkWhite(Page& page);

    std::map<std::pair<bool, int>, std::unique_ptr<Face>> m_faces;
    std::map<std::pair<const Face*, char32_t>, AtlasGlyph> m_glyphs;
    std::vector<Page> m_pages;
    bool m_ttfReady = false;
    bool m_reportedMissing = false;
};

} // namespace tolva
