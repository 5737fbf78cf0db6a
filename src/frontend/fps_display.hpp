#pragma once

// Sets the game's target frame rate and shows the measured frame rate, or "Pause" while the game does
// not run at normal speed. It survives scene loads.

#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"
#include "platform/ui/text.hpp"

#include <string>

namespace tolva {

class FPSDisplay : public Component {
public:
    Ref<Text> _text;

    void Awake() override;
    void Start() override;
    void Update() override;
    void Refs(RefVisitor& v) override { v(_text); }

    const std::string& shown() const { return label; }

private:
    Sequence Measure();

    std::string label;
    float count = 0.0f;
};

} // namespace tolva
