#pragma once

#include <functional>

namespace tolva {

// Settings shared by every vehicle of the kit, and the one question the kit asks the game.
class VehicleKitSettings {
public:
    // How the on-screen controls steer: touch buttons or a steering wheel.
    enum class MobileControlStyle { TouchButtons = 0, SteeringWheel = 2 };

    static MobileControlStyle mobileControlStyle() { return s_mobileControlStyle; }
    static void SetMobileControlStyle(MobileControlStyle style) { s_mobileControlStyle = style; }

    // True while the player's vehicle is out of play (finished, fallen, destroyed): car controllers and
    // the follow camera stop their work then. The game binds it to its session state at start-up; the
    // kit knows no game code.
    static bool PlayerOutOfPlay();
    static void BindPlayerOutOfPlay(std::function<bool()> predicate);

    static void ResetForTests();

private:
    static inline MobileControlStyle s_mobileControlStyle = MobileControlStyle::TouchButtons;
};

} // namespace tolva
