/*
 * Assembles the widgets that menu screens share and paints small textures in code. An overlay ties
 * a shade panel to the canvas group of the layer beneath it: showing or hiding the panel runs
 * ModalPanel, which turns that group's input off and puts it back. Most widget helpers return the
 * part a caller goes on to change or fill, such as the count's text or the card.
 */
#include "content/front_end_ui.hpp"

#include "content/keyboard_shortcuts.hpp"
#include "content/sound_bank.hpp"
#include "content/textures.hpp"
#include "platform/animation/animator.hpp"
#include "frontend/fps_display.hpp"
#include "platform/ui/image.hpp"

#include <algorithm>
#include <cmath>

namespace tolva {

// Saves the group's flag before clearing it, so stacked panels nest: the first saves true, the
// second saves false, and closing them in reverse order ends at true. m_locked stops a repeated
// enable from saving the cleared flag as the original.
void ModalPanel::OnEnable() {
    if (screenBelow && !m_locked) {
        m_wasInteractable = screenBelow->interactable;
        screenBelow->interactable = false;
        m_locked = true;
    }
}

void ModalPanel::OnDisable() {
    // A panel that never took the lock must not write here, since m_wasInteractable starts as true
    // and could switch on a group that was off.
    if (screenBelow && m_locked) {
        screenBelow->interactable = m_wasInteractable;
    }
    m_locked = false;
}

namespace ui {

CanvasGroup* ScreenLayer(Transform* parent, std::string name) {
    // Creating the object with a RectTransform is what makes the static_cast on the next line
    // valid.
    GameObject* go = GameObject::Create<RectTransform>(std::move(name), parent);
    static_cast<RectTransform*>(go->transform())->Stretch();
    go->layer = 5;
    return go->AddComponent<CanvasGroup>();
}

GameObject* Overlay(Transform* parent, std::string name, CanvasGroup* below) {
    GameObject* overlay = FullPanel(parent, std::move(name), palette::kShade);
    // If OnEnable runs inside AddComponent, screenBelow is still null and nothing gets locked.
    // Hiding the overlay then finds m_locked false and leaves the group below as it was.
    overlay->AddComponent<ModalPanel>()->screenBelow = below;
    overlay->SetActive(false);
    return overlay;
}

GameObject* DialogCard(Transform* parent, std::string_view title, Vector2 size, Color color) {
    GameObject* card = Panel(parent, "Card", AnchorPreset::MiddleCenter, {0, 0}, size, color);
    Label(card->transform(), "Title", title, 64, palette::kSunYellow, AnchorPreset::TopCenter, {0, -70},
          {size.x - 80, 100});
    return card;
}

Text* CoinCounter(Transform* parent, std::string name, AnchorPreset anchor, Vector2 position) {
    GameObject* pill = Panel(parent, std::move(name), anchor, position, {360, 96}, palette::kNight);
    Panel(pill->transform(), "CoinIcon", AnchorPreset::MiddleLeft, {52, 0}, {68, 68}, palette::kWhite)
        ->GetComponent<Image>()
        ->sprite = Textures::Get("coin");
    // The count sits 36 right of centre to make room for the icon, and shows 0 until the caller
    // writes to the returned text.
    return Label(pill->transform(), "Count", "0", 50, palette::kSunYellow, AnchorPreset::MiddleCenter, {36, 0},
                 {250, 84});
}

GameObject* Indicator(Transform* parent, std::string name, std::string_view label, Color color, Vector2 position) {
    GameObject* tag = Panel(parent, std::move(name), AnchorPreset::MiddleCenter, position, {170, 80}, color);
    // Lets clicks pass through the tag's image to the control under it.
    tag->GetComponent<Image>()->raycastTarget = false;
    Label(tag->transform(), "Text", label, 40, palette::kWhite, AnchorPreset::StretchAll, {}, {});
    // Relies on the label being the tag's first child.
    static_cast<RectTransform*>(tag->transform()->GetChild(0))->Stretch();
    return tag;
}

// Call this after the font size is set, as that size becomes the upper limit. The minimum is
// lowered when needed to keep the range in order: a minimum of 10 with a font size of 8 becomes 8.
Text* ShrinkToFit(Text* text) {
    text->resizeTextForBestFit = true;
    text->resizeTextMaxSize = text->fontSize;
    text->resizeTextMinSize = std::min(text->resizeTextMinSize, text->fontSize);
    return text;
}

AudioSource* ButtonSound(GameObject* owner, std::string_view clip) {
    GameObject* go = GameObject::Create(std::string(clip), owner->transform());
    auto* source = go->AddComponent<AudioSource>();
    source->clip = SoundBank::Get(clip);
    source->playOnAwake = false;
    source->volume = sound_mix::kButton;
    return source;
}

void AddNoVideoAnimation(GameObject* button) {
    auto* animator = button->AddComponent<Animator>();
    auto idle = std::make_shared<AnimationClip>();
    idle->name = "Idle";
    idle->length = 1.0f;
    auto shake = std::make_shared<AnimationClip>();
    shake->name = "NoVideoAnim";
    shake->length = 0.5f;
    animator->AddState("Idle", idle);
    animator->AddState("NoVideoAnim", shake);
}

void AddFrameCounter() {
    GameObject* canvas = MakeCanvas("FrameCounter", 90);
    Text* label = Label(canvas->transform(), "FPS", "", 26, Color(1.0f, 1.0f, 1.0f, 0.7f), AnchorPreset::BottomRight,
                        {-12, 6}, {200, 36}, TextAnchor::MiddleRight, FontStyle::Normal);
    canvas->AddComponent<FPSDisplay>()->_text = label;
}

// Inserts at the front, keeping the given order: B and C added to a list holding A give B, C, A. A
// later call goes ahead of an earlier one.
void AddMenuShortcuts(const std::vector<std::string>& onReturn, const std::vector<std::string>& onEscape) {
    GameObject* keys = GameObject::Find("KeyboardShortcuts");
    auto* shortcuts = keys != nullptr ? keys->GetComponent<KeyboardShortcuts>() : nullptr;
    if (shortcuts == nullptr) {
        return;
    }
    shortcuts->onReturn.insert(shortcuts->onReturn.begin(), onReturn.begin(), onReturn.end());
    shortcuts->onEscape.insert(shortcuts->onEscape.begin(), onEscape.begin(), onEscape.end());
}

} // namespace ui

namespace {

// A driver in a racing helmet, seen from the side and facing right, in a round badge: the helmet in
// one colour with a stripe over the top, a dark visor, and shoulders in the suit colour.
TexturePtr PaintAvatar(int index, Color background, Color helmet, Color suit) {
    constexpr int kSize = 96;
    auto texture = std::make_shared<Texture2D>(kSize, kSize, Color::clear());
    texture->name = "avatar_" + std::to_string(index + 1);
    const Color visor = Color::FromBytes(24, 30, 48);
    const Color shine = Color::FromBytes(120, 150, 200);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // u to the right, v upwards, both from the badge's centre.
            const float u = (static_cast<float>(x) + 0.5f) / kSize - 0.5f;
            // The half pixel samples each pixel at its centre, so both axes run evenly from about
            // -0.495 to 0.495.
            const float v = (static_cast<float>(y) + 0.5f) / kSize - 0.5f;
            const float r = std::sqrt(u * u + v * v);
            // Pixels outside the circle keep the clear colour the texture was created with, which
            // makes the badge round.
            if (r > 0.5f) {
                continue;
            }
            // From here each shape overwrites the one before, so the order of the tests is the
            // drawing order. The white rim is 0.035 wide, about 3 of the 96 pixels.
            Color c = r > 0.465f ? Color::white() : background;
            // Shoulders: a wide rounded block along the bottom.
            const float su = u / 0.42f, sv = (v + 0.5f) / 0.2f;
            // The ellipse is centred at v -0.3 and reaches from -0.5 to -0.1; the second test
            // squares off its lower part below -0.34.
            if (su * su + (sv - 1.0f) * (sv - 1.0f) < 1.0f || (std::abs(u) < 0.42f && v < -0.34f)) {
                c = suit;
            }
            const float hu = u + 0.02f, hv = v - 0.06f;
            if (hu * hu + hv * hv < 0.29f * 0.29f) {
                c = helmet;
                if (std::abs(hv - 0.16f) < 0.035f && hu < 0.2f) {
                    c = Color::white();
                }
                // The visor starts just left of the helmet's centre and runs to its right edge,
                // which makes the driver face right. The shine is a small patch within it.
                if (hv > -0.09f && hv < 0.07f && hu > -0.02f) {
                    c = hv > 0.03f && hu > 0.05f && hu < 0.16f ? shine : visor;
                }
            }
            texture->SetPixel(x, y, c);
        }
    }
    return texture;
}

} // namespace

const std::vector<TexturePtr>& AvatarPictures() {
    // Painted once, on the first call; later calls return the same list, so callers share these
    // textures. Each row below holds background, helmet and suit, and a new row adds a picture.
    static const std::vector<TexturePtr> avatars = [] {
        const Color colors[][3] = {
            {Color::FromBytes(232, 36, 72), Color::FromBytes(250, 250, 250), Color::FromBytes(30, 40, 90)},
            {Color::FromBytes(38, 160, 252), Color::FromBytes(255, 204, 0), Color::FromBytes(40, 40, 48)},
            {Color::FromBytes(92, 214, 60), Color::FromBytes(232, 36, 72), Color::FromBytes(250, 250, 250)},
            {Color::FromBytes(255, 112, 24), Color::FromBytes(38, 160, 252), Color::FromBytes(30, 40, 90)},
            {Color::FromBytes(170, 60, 230), Color::FromBytes(92, 214, 60), Color::FromBytes(40, 40, 48)},
            {Color::FromBytes(255, 204, 0), Color::FromBytes(170, 60, 230), Color::FromBytes(232, 36, 72)},
        };
        std::vector<TexturePtr> pictures;
        for (int i = 0; i < static_cast<int>(std::size(colors)); ++i) {
            pictures.push_back(PaintAvatar(i, colors[i][0], colors[i][1], colors[i][2]));
        }
        return pictures;
    }();
    return avatars;
}

TexturePtr TileSprite(std::string name, Color color) {
    auto texture = std::make_shared<Texture2D>(4, 4, color);
    texture->name = std::move(name);
    return texture;
}

TexturePtr GradientSprite(std::string name, Color top, Color bottom) {
    constexpr int kRows = 32;
    auto texture = std::make_shared<Texture2D>(2, kRows, top);
    texture->name = std::move(name);
    // Texture rows count up from the bottom of the picture.
    for (int y = 0; y < kRows; ++y) {
        // Dividing by kRows - 1 makes both ends exact: row 0 gives t 0 and the bottom colour, row
        // 31 gives t 1 and the top colour.
        const float t = static_cast<float>(y) / static_cast<float>(kRows - 1);
        const Color c = Color::Lerp(bottom, top, t);
        texture->SetPixel(0, y, c);
        texture->SetPixel(1, y, c);
    }
    return texture;
}

} // namespace tolva
