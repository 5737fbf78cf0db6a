#pragma once

namespace tolva {

// The scene "Endless": the highway run through traffic.
void RegisterEndlessScene();

} // namespace tolva
