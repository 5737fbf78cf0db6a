/*
 * Rasterises glyphs on demand and packs their coverage into shared texture pages. GetFace supplies
 * a font at a size, GetGlyph renders and places a character the first time it is asked for, and
 * PageTexture and SyncPage carry the page pixels to the GPU. Each page keeps a CPU copy and a
 * dirty flag, so new glyphs cost no GL call until the page is synced. Glyphs added after a sync
 * need another one before they are drawn. Trim empties the atlas and thereby invalidates the glyph
 * references and texture coordinates handed out before.
 */
#include "render/glyph_atlas.hpp"

#include "platform/io/log.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace tolva {

namespace {
constexpr int kMaxPages = 4;
// One empty pixel to the right of and below each glyph keeps linear filtering from blending in a
// neighbour.
constexpr int kPadding = 1;
} // namespace

float GlyphAtlas::Face::Advance(char32_t codepoint) const {
    if (auto it = m_advances.find(codepoint); it != m_advances.end()) {
        return it->second;
    }
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    // A failed lookup counts as width 0 and is cached like a real advance, so it is not tried
    // again.
    if (TTF_GlyphMetrics32(m_font, static_cast<Uint32>(codepoint), &minx, &maxx, &miny, &maxy, &advance) != 0) {
        advance = 0;
    }
    m_advances.emplace(codepoint, static_cast<float>(advance));
    return static_cast<float>(advance);
}

float GlyphAtlas::Face::Kerning(char32_t left, char32_t right) const {
    return static_cast<float>(
        TTF_GetFontKerningSizeGlyphs32(m_font, static_cast<Uint32>(left), static_cast<Uint32>(right)));
}

GlyphAtlas::GlyphAtlas() {
    // If SDL_ttf is already running, it is used as it is and not initialised a second time.
    m_ttfReady = TTF_WasInit() > 0 || TTF_Init() == 0;
    if (!m_ttfReady) {
        Debug::LogError(std::string("text: SDL_ttf did not start: ") + TTF_GetError());
    }
}

// Deleting the textures needs the GL context to be current still. Face does not close its own
// font, so that happens here.
GlyphAtlas::~GlyphAtlas() {
    for (Page& page : m_pages) {
        if (page.texture != 0) {
            glDeleteTextures(1, &page.texture);
        }
    }
    for (auto& [key, face] : m_faces) {
        if (face->m_font != nullptr) {
            TTF_CloseFont(face->m_font);
        }
    }
}

const GlyphAtlas::Face* GlyphAtlas::GetFace(bool bold, int pixelSize) {
    if (!m_ttfReady) {
        return nullptr;
    }
    // Clamping comes before the lookup, so sizes 2 and 4 share one face instead of opening the
    // font twice.
    pixelSize = std::clamp(pixelSize, 4, 256);
    auto& slot = m_faces[{bold, pixelSize}];
    // The slot is filled even if the font fails to open, so later calls return null without going
    // back to the disk. The unique_ptr keeps a face's address fixed, which matters because
    // m_glyphs uses that address in its key.
    if (!slot) {
        slot = std::make_unique<Face>();
        slot->m_bold = bold;
        slot->m_size = pixelSize;
        // SDL_ttf sizes are points at 72 dpi, which is pixels.
        slot->m_font = TTF_OpenFont(bold ? kBoldFont : kRegularFont, pixelSize);
        if (slot->m_font == nullptr) {
            if (!m_reportedMissing) {
                Debug::LogError(std::string("text: cannot open ") + (bold ? kBoldFont : kRegularFont) + ": " +
                                TTF_GetError());
                m_reportedMissing = true;
            }
        } else {
            TTF_SetFontKerning(slot->m_font, 1);
            slot->m_ascent = static_cast<float>(TTF_FontAscent(slot->m_font));
            // SDL_ttf gives the descent as a negative number below the baseline; it is stored here
            // as a positive distance.
            slot->m_descent = static_cast<float>(-TTF_FontDescent(slot->m_font));
            slot->m_lineHeight = static_cast<float>(TTF_FontLineSkip(slot->m_font));
        }
    }
    return slot->m_font != nullptr ? slot.get() : nullptr;
}

void GlyphAtlas::MarkWhite(Page& page) {
    // WhiteUv points at the middle of this 4 by 4 square, so a linearly filtered sample there
    // touches white pixels alone.
    for (int y = 0; y < kWhiteSide; ++y) {
        for (int x = 0; x < kWhiteSide; ++x) {
            page.pixels[static_cast<std::size_t>(y) * kPageSize + static_cast<std::size_t>(x)] = 255;
        }
    }
    // Glyphs start to the right of it on the first shelf.
    page.shelfX = kWhiteSide + kPadding;
    page.shelfY = 0;
    page.shelfHeight = kWhiteSide + kPadding;
}

// Packs in shelves: glyphs go left to right in a row as tall as its tallest member, and a full row
// starts the next one below. Pages are tried from the first on, and a new one is added when none
// has room. Returns false for a glyph larger than a page or when the page limit is reached.
bool GlyphAtlas::Place(int width, int height, int& pageIndex, int& x, int& y) {
    if (width + kPadding > kPageSize || height + kPadding > kPageSize) {
        return false;
    }
    for (std::size_t p = 0; p <= m_pages.size(); ++p) {
        if (p == m_pages.size()) {
            if (m_pages.size() >= kMaxPages) {
                return false;
            }
            Page fresh;
            fresh.pixels.assign(static_cast<std::size_t>(kPageSize) * kPageSize, 0);
            MarkWhite(fresh);
            m_pages.push_back(std::move(fresh));
        }
        Page& page = m_pages[p];
        // With shelfX at 1000, a glyph 30 wide needs 1000 + 30 + 1 = 1031 pixels, more than 1024,
        // so the shelf is closed and the glyph starts the next one at x 0.
        if (page.shelfX + width + kPadding > kPageSize) {
            page.shelfY += page.shelfHeight;
            page.shelfX = 0;
            page.shelfHeight = 0;
        }
        if (page.shelfY + height + kPadding > kPageSize) {
            continue;
        }
        pageIndex = static_cast<int>(p);
        x = page.shelfX;
        y = page.shelfY;
        page.shelfX += width + kPadding;
        page.shelfHeight = std::max(page.shelfHeight, height + kPadding);
        return true;
    }
    return false;
}

const AtlasGlyph& GlyphAtlas::GetGlyph(const Face& face, char32_t codepoint) {
    const auto key = std::make_pair(&face, codepoint);
    if (auto it = m_glyphs.find(key); it != m_glyphs.end()) {
        return it->second;
    }
    // The empty entry goes in first, so a glyph that cannot be rendered or placed is remembered
    // with page -1 and not retried until Trim. References into a std::map survive later
    // insertions, so the result stays valid until then.
    AtlasGlyph& glyph = m_glyphs[key];
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    TTF_GlyphMetrics32(face.m_font, static_cast<Uint32>(codepoint), &minx, &maxx, &miny, &maxy, &advance);
    SDL_Surface* rendered =
        TTF_RenderGlyph32_Blended(face.m_font, static_cast<Uint32>(codepoint), SDL_Color{255, 255, 255, 255});
    if (rendered == nullptr) {
        return glyph;
    }
    // Converting to a known 32-bit layout lets alphaAt read the coverage from the top byte of each
    // pixel.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (surface == nullptr) {
        return glyph;
    }
    SDL_LockSurface(surface);
    // Crop to the inked pixels: the rendered box is a whole line tall.
    int x0 = surface->w, x1 = -1, y0 = surface->h, y1 = -1;
    auto alphaAt = [&](int x, int y) {
        const auto* row =
            static_cast<const Uint32*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * (surface->pitch / 4);
        return static_cast<unsigned char>(row[x] >> 24);
    };
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            if (alphaAt(x, y) != 0) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
    }
    int pageIndex = -1, px = 0, py = 0;
    // A glyph without ink, such as a space, leaves x1 at -1 and takes no room in the atlas. Ink in
    // columns 2 to 9 gives a width of 9 - 2 + 1 = 8.
    if (x1 >= x0 && Place(x1 - x0 + 1, y1 - y0 + 1, pageIndex, px, py)) {
        // The page is looked up after Place, which may grow m_pages and move its elements.
        Page& page = m_pages[static_cast<std::size_t>(pageIndex)];
        const int w = x1 - x0 + 1, h = y1 - y0 + 1;
        // Atlas rows run top-down like the bitmap; the v coordinates below say so.
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                page.pixels[static_cast<std::size_t>(py + y) * kPageSize + static_cast<std::size_t>(px + x)] =
                    alphaAt(x0 + x, y0 + y);
            }
        }
        page.dirty = true;
        constexpr float inv = 1.0f / static_cast<float>(kPageSize);
        glyph.page = pageIndex;
        glyph.u0 = static_cast<float>(px) * inv;
        glyph.v0 = static_cast<float>(py) * inv;
        glyph.u1 = static_cast<float>(px + w) * inv;
        glyph.v1 = static_cast<float>(py + h) * inv;
        glyph.width = static_cast<float>(w);
        glyph.height = static_cast<float>(h);
        // The bitmap starts at the pen, moved left by a negative left bearing; its top row is the ascent.
        glyph.left = static_cast<float>(std::min(0, minx) + x0);
        // With an ascent of 20 and the first inked row at 5, the top edge lies 15 pixels above the
        // baseline.
        glyph.top = face.ascent() - static_cast<float>(y0);
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return glyph;
}

unsigned GlyphAtlas::PageTexture(int pageIndex) {
    if (pageIndex < 0 || pageIndex >= static_cast<int>(m_pages.size())) {
        return 0;
    }
    Page& page = m_pages[static_cast<std::size_t>(pageIndex)];
    // The first call uploads the whole page, including glyphs placed before the texture existed,
    // so the page counts as clean afterwards.
    if (page.texture == 0) {
        glGenTextures(1, &page.texture);
        glBindTexture(GL_TEXTURE_2D, page.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // One channel that the shader reads as white with that coverage.
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kPageSize, kPageSize, 0, GL_RED, GL_UNSIGNED_BYTE, page.pixels.data());
        page.dirty = false;
    }
    return page.texture;
}

void GlyphAtlas::SyncPage(int pageIndex) {
    if (pageIndex < 0 || pageIndex >= static_cast<int>(m_pages.size())) {
        return;
    }
    Page& page = m_pages[static_cast<std::size_t>(pageIndex)];
    // Without a texture there is nothing to update, and the dirty flag stays set; PageTexture will
    // send the pixels when it creates one.
    if (page.texture == 0 || !page.dirty) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, page.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPageSize, kPageSize, GL_RED, GL_UNSIGNED_BYTE, page.pixels.data());
    page.dirty = false;
}

void GlyphAtlas::Trim() {
    // Clearing waits until all four pages exist and the last one has its current shelf at row 512
    // or lower.
    if (m_pages.size() < kMaxPages) {
        return;
    }
    const Page& last = m_pages.back();
    if (last.shelfY < kPageSize / 2) {
        return;
    }
    m_glyphs.clear();
    // Pages, textures and faces are kept for reuse. The old pixels are wiped so that they cannot
    // show in the padding of new glyphs, and the dirty flag makes SyncPage send the emptied page.
    for (Page& page : m_pages) {
        std::fill(page.pixels.begin(), page.pixels.end(), 0);
        MarkWhite(page);
        page.dirty = true;
    }
}

} // namespace tolva
