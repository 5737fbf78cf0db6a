/*
 * Shows the dialog or skips it, depending on a stored flag; both answers hide it and load the same
 * next scene, and only Yes writes the flag.
 */
#include "frontend/tolva_consent_script.hpp"

#include "platform/core/engine.hpp"
#include "platform/io/application.hpp"
#include "platform/io/player_prefs.hpp"

namespace tolva {

void Tolva_ConsentScript::Start() {
    // The dialog has to be the first child of this object.
    Transform* first = transform()->GetChild(0);
    dialog = first != nullptr ? first->gameObject() : nullptr;
    if (PlayerPrefs::GetInt("IsFirsttime", 0) != 0) {
        // No serves as the skip path because it hides the dialog and moves on without touching the
        // flag.
        No();
        return;
    }
    if (dialog) {
        dialog->SetActive(true);
    }
}

void Tolva_ConsentScript::Yes() {
    PlayerPrefs::SetInt("IsFirsttime", 1);
    if (dialog) {
        dialog->SetActive(false);
    }
    SceneManager::LoadScene(SplashScreen);
}

void Tolva_ConsentScript::No() {
    if (dialog) {
        dialog->SetActive(false);
    }
    SceneManager::LoadScene(SplashScreen);
}

void Tolva_ConsentScript::openPrivacyPolicy() {
    Application::OpenURL(PrivacyPolicyLink);
}

void Tolva_ConsentScript::openTermPolicy() {
    Application::OpenURL(TermConditionsLink);
}

} // namespace tolva
