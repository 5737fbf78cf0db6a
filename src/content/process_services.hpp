#pragma once

namespace tolva {

// Creates the process-wide service objects (the analytics relay, the ad services and the notice that
// shows a link the system could not open). Every scene
// that can be started first calls it; copies made by later scenes remove themselves.
void BuildProcessServices();

} // namespace tolva
