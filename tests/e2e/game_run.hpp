#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tolva::test {

struct GameRun {
    int exitStatus = -1;
    std::string output; // standard output and standard error, interleaved
};

// Runs the game program with these arguments and waits for it.
GameRun RunGame(const std::vector<std::string>& arguments);

// The names of the analytics events in a run's analytics.jsonl, in the order they were sent.
std::vector<std::string> EventNames(const std::filesystem::path& file);

// A fresh, empty data folder, removed when the object goes.
class DataFolder {
public:
    DataFolder();
    ~DataFolder();
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace tolva::test
