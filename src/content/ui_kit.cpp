/*
 * Builds the screens' UI objects: canvases, panels, labels, buttons and progress bars. Each
 * builder creates an object with a RectTransform under the given parent, sets its rectangle and
 * layer, adds what it draws and returns the object or the component a caller goes on to use. The
 * larger shapes are made from the smaller: a button is a Panel with a Label on it, a progress bar
 * a Panel with a second image inside. A canvas without a parent also carries a component that
 * refits it to the window every frame.
 */
#include "content/ui_kit.hpp"

#include "platform/io/application.hpp"

namespace tolva::ui {

namespace {

// Keeps the whole reference canvas inside the window whatever its shape: a window wider than the
// canvas fits its height (bands at the sides), a narrower one its width. A blend of the two would cut
// off the top and bottom rows of buttons on an ultra-wide screen.
class CanvasFit : public Component {
public:
    // MakeCanvas adds this component before the Canvas, so Apply has to cope with finding none;
    // Update applies the fit later and follows a resized window.
    void Awake() override { Apply(); }
    void Update() override { Apply(); }

private:
    void Apply() {
        auto* canvas = GetComponent<Canvas>();
        if (canvas == nullptr || Screen::width() <= 0 || Screen::height() <= 0) {
            return;
        }
        // Against a 1920 x 1080 reference (1.78), a 2400 x 1080 window is 2.22 and matches height,
        // while 1024 x 768 is 1.33 and matches width. The zero-size check above keeps this
        // division valid.
        const float aspect = static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
        const float reference = Canvas::referenceResolution.x / Canvas::referenceResolution.y;
        canvas->matchWidthOrHeight = aspect > reference ? 1.0f : 0.0f;
    }
};

} // namespace

GameObject* MakeCanvas(std::string name, int sortingOrder, Transform* parent) {
    GameObject* go = GameObject::Create<RectTransform>(std::move(name), parent);
    // A nested canvas gets no fit of its own; only a root one sets the match.
    if (parent == nullptr) {
        go->AddComponent<CanvasFit>();
    }
    auto* canvas = go->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    static_cast<RectTransform*>(go->transform())->Stretch();
    go->layer = 5; // "UI"
    return go;
}

// The object must have been created with a RectTransform, because the cast is not checked at run
// time.
RectTransform* Place(GameObject* object, AnchorPreset anchor, Vector2 position, Vector2 size) {
    auto* rect = static_cast<RectTransform*>(object->transform());
    rect->SetAnchor(anchor, true);
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
}

GameObject* FullPanel(Transform* parent, std::string name, Color color) {
    GameObject* go = GameObject::Create<RectTransform>(std::move(name), parent);
    static_cast<RectTransform*>(go->transform())->Stretch();
    go->AddComponent<Image>()->color = color;
    go->layer = 5;
    return go;
}

GameObject* Panel(Transform* parent, std::string name, AnchorPreset anchor, Vector2 position, Vector2 size,
                  Color color) {
    GameObject* go = GameObject::Create<RectTransform>(std::move(name), parent);
    Place(go, anchor, position, size);
    go->AddComponent<Image>()->color = color;
    go->layer = 5;
    return go;
}

Text* Label(Transform* parent, std::string name, std::string_view text, int fontSize, Color color,
            AnchorPreset anchor, Vector2 position, Vector2 size, TextAnchor alignment, FontStyle style) {
    GameObject* go = GameObject::Create<RectTransform>(std::move(name), parent);
    Place(go, anchor, position, size);
    go->layer = 5;
    auto* label = go->AddComponent<Text>();
    label->text = std::string(text);
    label->fontSize = fontSize;
    label->color = color;
    label->alignment = alignment;
    label->fontStyle = style;
    // Text takes no pointer hits, so a press on a button's caption reaches the button's own image.
    label->raycastTarget = false;
    return label;
}

Button* MakeButton(Transform* parent, std::string name, std::string_view label, Color color, AnchorPreset anchor,
                   Vector2 position, Vector2 size, int fontSize) {
    GameObject* go = Panel(parent, std::move(name), anchor, position, size, color);
    auto* button = go->AddComponent<Button>();
    button->targetGraphic = go->GetComponent<Image>();
    // The empty position and size are only placeholders: Stretch on the next line makes the
    // caption fill the button.
    Text* text = Label(go->transform(), "Text", label, fontSize, palette::kWhite, AnchorPreset::StretchAll, {}, {});
    static_cast<RectTransform*>(text->transform())->Stretch();
    return button;
}

Image* ProgressBar(Transform* parent, std::string name, AnchorPreset anchor, Vector2 position, Vector2 size,
                   Color fill) {
    GameObject* track = Panel(parent, std::move(name), anchor, position, size, Color(0.0f, 0.0f, 0.0f, 0.6f));
    GameObject* bar = GameObject::Create<RectTransform>("Fill", track->transform());
    auto* rect = static_cast<RectTransform*>(bar->transform());
    rect->Stretch();
    // Insets the fill by 6 on each side, so a 400 x 40 track holds a 388 x 28 bar with a dark
    // border.
    rect->SetOffsetMin({6.0f, 6.0f});
    rect->SetOffsetMax({-6.0f, -6.0f});
    bar->layer = 5;
    auto* image = bar->AddComponent<Image>();
    image->color = fill;
    image->type = ImageType::Filled;
    image->fillMethod = FillMethod::Horizontal;
    // Starts empty. The caller gets this fill image, not the track, and shows progress by setting
    // its fill amount.
    image->SetFillAmount(0.0f);
    image->raycastTarget = false;
    return image;
}

} // namespace tolva::ui
