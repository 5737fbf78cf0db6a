/*
 * Judges a screenshot by its pixels and reads the notes kept beside it. Dominant sorts pixels into
 * coarse colour buckets, and MostlyOneDarkColour sets limits on its result; ParseShotNote works
 * apart from both.
 */
#include "screenshot_rules.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace tolva::test {

DominantColour Dominant(const Texture2D& picture) {
    std::vector<int> buckets(4096, 0);
    const auto& p = picture.pixels();
    std::size_t count = 0;
    for (std::size_t k = 0; k + 3 < p.size(); k += 4) {
        // Four bits per channel make a 12-bit index: (30, 25, 38) is cut to 1, 1, 2 and lands in
        // bucket 0x112, or 274.
        ++buckets[static_cast<std::size_t>((p[k] >> 4) << 8 | (p[k + 1] >> 4) << 4 | (p[k + 2] >> 4))];
        ++count;
    }
    DominantColour dominant;
    // Without pixels the share stays 0, which avoids dividing by zero.
    if (count == 0) {
        return dominant;
    }
    const auto top = std::max_element(buckets.begin(), buckets.end());
    const int bucket = static_cast<int>(top - buckets.begin());
    // The middle of the bucket.
    dominant.r = ((bucket >> 8) & 15) * 16 + 8;
    dominant.g = ((bucket >> 4) & 15) * 16 + 8;
    dominant.b = (bucket & 15) * 16 + 8;
    dominant.share = static_cast<double>(*top) / static_cast<double>(count);
    return dominant;
}

bool MostlyOneDarkColour(const Texture2D& picture) {
    const DominantColour dominant = Dominant(picture);
    // Both limits are strict, so a share of exactly half is not enough.
    return dominant.share > 0.5 && dominant.luma() < 64.0;
}

std::optional<ShotNote> ParseShotNote(std::string_view line) {
    std::array<std::string_view, 4> fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t tab = line.find('\t');
        // A tab must follow each field but the last, which rejects both missing and extra fields.
        if ((tab == std::string_view::npos) != (i + 1 == fields.size())) {
            return std::nullopt;
        }
        fields[i] = line.substr(0, tab);
        line = tab == std::string_view::npos ? std::string_view{} : line.substr(tab + 1);
    }
    const bool playing = fields[2] == "playing";
    const bool carSeen = fields[3] == "car-seen";
    if ((!playing && fields[2] != "idle") || (!carSeen && fields[3] != "car-hidden") || fields[0].empty()) {
        return std::nullopt;
    }
    return ShotNote{std::string(fields[0]), std::string(fields[1]), playing, carSeen};
}

} // namespace tolva::test
