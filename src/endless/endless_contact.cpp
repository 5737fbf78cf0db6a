/*
 * Formats a vector as log text, with two decimals per component.
 */
#include "endless/endless_contact.hpp"

namespace tolva {

std::string VectorText(const Vector3& v) {
    return "(" + FormatFixed(v.x, 2) + ", " + FormatFixed(v.y, 2) + ", " + FormatFixed(v.z, 2) + ")";
}

} // namespace tolva
