#pragma once

// The front-end screens leave the same way: a loading panel whose bar follows an asynchronous load and
// is full from 90 %. Each screen starts at most one load; later requests (a second tap on Play, the back
// key while the bar runs) are ignored, so no event or ad fires twice and no wrong scene wins.

#include "platform/ui/image.hpp"
#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"

#include <string>

namespace tolva {

class SceneLoadGuard {
public:
    // True the first time only: the caller may start its load.
    bool TryStart() {
        if (m_started) {
            return false;
        }
        m_started = true;
        return true;
    }
    bool started() const { return m_started; }

private:
    bool m_started = false;
};

// The bar's value for a load progress: the last tenth of a load is only the switch-over, so 0.9 is full.
float LoadingBarFill(float progress);

// Loads `scene` asynchronously, moving `bar` (if set) with the progress each frame until the load is
// done. The sequence belongs to `owner`.
Sequence LoadSceneWithBar(Component& owner, std::string scene, Ref<Image> bar);

// What every front-end screen does as it starts: normal speed, sound unpaused (the screen then applies
// the sound setting), the level's out-of-play flags cleared, and the saved progress loaded if no scene
// of this process has loaded it yet.
void BeginFrontEndScreen();

// Shows or hides an object if the reference is set.
void ShowIfSet(const Ref<GameObject>& object, bool visible);

} // namespace tolva
