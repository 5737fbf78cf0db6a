#include "content/ui_kit.hpp"

namespace tolva::ui {

GameObject* MakeCanvas(std::string name, int sortingOrder, Transform* parent) {
    GameObject* go = GameObject::Create<RectTransform>(std::move(name), parent);
    auto* canvas = go->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    static_cast<RectTransform*>(go->transform())->Stretch();
    go->layer = 5; // "UI"
    return go;
}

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
    label->raycastTarget = false;
    return label;
}

Button* MakeButton(Transform* parent, std::string name, std::string_view label, Color color, AnchorPreset anchor,
                   Vector2 position, Vector2 size, int fontSize) {
    GameObject* go = Panel(parent, std::move(name), anchor, position, size, color);
    auto* button = go->AddComponent<Button>();
    button->targetGraphic = go->GetComponent<Image>();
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
    rect->SetOffsetMin({6.0f, 6.0f});
    rect->SetOffsetMax({-6.0f, -6.0f});
    bar->layer = 5;
    auto* image = bar->AddComponent<Image>();
    image->color = fill;
    image->type = ImageType::Filled;
    image->fillMethod = FillMethod::Horizontal;
    image->SetFillAmount(0.0f);
    image->raycastTarget = false;
    return image;
}

} // namespace tolva::ui
