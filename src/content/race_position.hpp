#pragma once

// The player's place in the race, live: "2 / 6" on the HUD as cars pass each other, and the place
// they finished in once they cross the line. Places come from how far along the level's racing line
// each car has come; a car that has finished is ahead of every car still driving.

#include "content/racing_line.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/text.hpp"

#include <cstdint>
#include <map>
#include <string>

namespace tolva {

class RacePosition : public Component {
public:
    // "2 / 6" while racing.
    Ref<Text> positionText;

    void Start() override;
    void LateUpdate() override;
    void Refs(RefVisitor& v) override { v(positionText, m_line); }

    // The player's place now (1 is leading) and the number of cars; 0 / 0 before the race has cars.
    int place() const { return m_place; }
    int cars() const { return m_cars; }
    // How far along the racing line this car has come, in metres.
    float Progress(const GameObject& car);

    // "1ST", "2ND", "3RD", "4TH", ...
    static std::string Ordinal(int place);

private:
    Ref<RacingLine> m_line;
    // The line point each car was nearest to last time, so the search stays local.
    std::map<std::uint64_t, std::size_t> m_nearest; // by the car's instance id
    int m_place = 0;
    int m_cars = 0;
};

} // namespace tolva
