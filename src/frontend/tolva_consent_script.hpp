#pragma once

#include "platform/core/object.hpp"

#include <string>

namespace tolva {

// The privacy notice shown once at launch. Accepting is remembered under "IsFirsttime"; declining
// passes on too but the dialog comes back at the next launch.
class Tolva_ConsentScript : public Component {
public:
    std::string PrivacyPolicyLink;
    std::string TermConditionsLink;
    std::string SplashScreen = "SplashScreen"; // the scene loaded after the dialog

    void Start() override;

    void Yes();
    void No();
    void openPrivacyPolicy();
    void openTermPolicy();

private:
    Ref<GameObject> dialog;
};

} // namespace tolva
