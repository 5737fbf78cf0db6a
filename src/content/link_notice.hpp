#pragma once

// A link the system could not open (no browser, no opener) is not lost: its address shows at the top
// of the screen for a few seconds, over any scene, so the player can type it in elsewhere. The notice
// takes no input; it lives for the process, built by whichever scene starts first.

#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"
#include "platform/ui/text.hpp"

namespace tolva {

class LinkNotice : public Component {
public:
    Ref<GameObject> panel;
    Ref<Text> address;
    float showSeconds = 8.0f; // real time, so a link from the pause menu shows too

    static inline Ref<LinkNotice> instance;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Refs(RefVisitor& visitor) override { visitor(panel, address); }

    // Shows the address now, replacing one already shown.
    void Show(const std::string& url);

private:
    Sequence HideLater();
};

// Builds the notice on its own canvas above every other.
void BuildLinkNotice();

} // namespace tolva
