#pragma once

namespace tolva {

// The advertising services of a first scene: the placement switches, the ad manager with the black
// screens behind its banners, and the overlay that shows what the networks put on the screen.
void BuildAdServices();

} // namespace tolva
