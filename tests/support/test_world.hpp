#pragma once

// A fresh headless engine per test: a temporary data folder, process services at their defaults, the
// log captured, and helpers to step frames and seconds on the headless clock.

#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolva::test {

struct LogLine {
    LogLevel level;
    std::string text;
};

class TestWorld {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    TestWorld();
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    Engine& engine() { return *m_engine; }
    const std::filesystem::path& dataDir() const { return m_dataDir; }

    // Runs frames of exactly 1/60 s.
    void Step(int frames = 1);
    // Runs as many 1/60 s frames as cover `seconds` of real time.
    void StepSeconds(double seconds);
    // Steps until the predicate holds, at most maxFrames; true if it held.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 60 * 60);

    // Builds a scene from a builder here and now, as the first scene of the run.
    void BuildScene(std::string name, std::function<void()> builder);

    const std::vector<LogLine>& log() const { return m_log; }
    bool LogContains(std::string_view text, LogLevel level) const;
    bool LogContains(std::string_view text) const;
    void ClearLog() { m_log.clear(); }

private:
    std::filesystem::path m_dataDir;
    std::vector<LogLine> m_log;
    std::unique_ptr<Engine> m_engine;
};

} // namespace tolva::test
