#pragma once

#include <filesystem>

namespace tolva::test {

// The repository's own test data (tests/data): the build bakes in its path, so a test binary run by
// hand finds it as ctest does.
inline std::filesystem::path TestDataDir() {
    return std::filesystem::path(TOLVA_TEST_DATA_DIR);
}

} // namespace tolva::test
