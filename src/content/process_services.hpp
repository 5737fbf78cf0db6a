#pragma once

namespace tolva {

// Creates the process-wide service objects (the analytics relay and the ad services). Every scene
// that can be started first calls it; copies made by later scenes remove themselves.
void BuildProcessServices();

} // namespace tolva
