#include "content/keyboard_shortcuts.hpp"

#include "content/held_button.hpp"
#include "platform/core/input.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/ui_raycast.hpp"

namespace tolva {

namespace {

bool PressFirst(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        Button* button = FindButton(name);
        if (button != nullptr && IsPressable(*button)) {
            button->Press();
            return true;
        }
    }
    return false;
}

} // namespace

void KeyboardShortcuts::Update() {
    if (Input::GetKeyDown(KeyCode::Escape) || Input::GetKeyDown(KeyCode::JoystickStart)) {
        PressFirst(onEscape);
    }
    if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::JoystickA)) {
        PressFirst(onReturn);
    }
    if (Input::GetKeyDown(KeyCode::R) || Input::GetKeyDown(KeyCode::JoystickY)) {
        PressFirst(onRescue);
    }
    const bool spaceHeld = Input::GetKey(KeyCode::Space) || Input::GetKey(KeyCode::JoystickX);
    // The button is looked up only when the key changes: a search of the whole scene every frame was a
    // noticeable part of a frame in the endless run.
    if (spaceHeld == m_holdingSpace) {
        return;
    }
    GameObject* nitroObject = onSpace.empty() ? nullptr : GameObject::Find(onSpace);
    auto* nitro = nitroObject != nullptr ? nitroObject->GetComponent<HeldButton>() : nullptr;
    if (nitro != nullptr) {
        m_holdingSpace = spaceHeld;
        if (spaceHeld) {
            nitro->PointerDown();
        } else {
            nitro->PointerUp();
        }
    }
}

void AddKeyboardShortcuts() {
    GameObject::Create("KeyboardShortcuts")->AddComponent<KeyboardShortcuts>();
}

} // namespace tolva
