/*
 * Points the process-wide services at a private temporary folder, runs one engine on them and puts
 * them back afterwards. Those services and the log sink are shared by the whole process, so two
 * worlds alive at once would reset each other's state. Stepping goes through Step, which the time
 * and predicate helpers build on.
 */
#include "support/test_world.hpp"

#include "platform/graphics/camera.hpp"
#include "platform/graphics/render_settings.hpp"
#include "platform/io/application.hpp"
#include "platform/io/background_writer.hpp"
#include "platform/io/player_prefs.hpp"
#include "platform/io/random.hpp"

#include <cmath>
#include <random>

#include <unistd.h>

namespace tolva::test {

TestWorld::TestWorld() {
    std::random_device device;
    m_dataDir = std::filesystem::temp_directory_path() /
                ("tolva-test-" + std::to_string(::getpid()) + "-" + std::to_string(device()));
    std::filesystem::create_directories(m_dataDir);
    Application::ResetForTests();
    Application::SetPersistentDataPath(m_dataDir);
    PlayerPrefs::ResetForTests();
    PlayerPrefs::Load(m_dataDir / "prefs.json");
    Random::InitState(12345);
    RenderSettings::ResetForTests();
    Camera::SetRenderHook({});
    Time::SetTimeScale(1.0f);
    // The sink keeps a bare `this`, so the destructor has to replace it before m_log goes. It is
    // set before the engine is built, so lines logged during construction are captured too.
    Debug::SetSink([this](LogLevel level, std::string_view text) { m_log.push_back({level, std::string(text)}); });
    m_engine = std::make_unique<Engine>();
    m_engine->SetDebugChecks(true);
}

TestWorld::~TestWorld() {
    // The engine goes first, while the sink and data folder still exist for whatever its teardown
    // logs or saves.
    m_engine.reset();
    // Nothing may still be writing into the folder about to go, nor into the next test's.
    BackgroundWriter::Shared().Flush();
    Debug::SetSink({});
    PlayerPrefs::ResetForTests();
    Application::ResetForTests();
    std::error_code ignored;
    std::filesystem::remove_all(m_dataDir, ignored);
}

void TestWorld::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        m_engine->Frame(kFrame);
        // Saves finish within their frame here, so what a test reads and logs does not depend on timing.
        BackgroundWriter::Shared().Flush();
    }
}

void TestWorld::StepSeconds(double seconds) {
    // Rounds up to whole frames; the 1e-6 absorbs floating-point error, so 0.1 s gives 6 frames
    // even if the quotient lands just above 6, while 0.11 s (6.6) gives 7.
    Step(static_cast<int>(std::ceil(seconds / kFrame - 1e-6)));
}

bool TestWorld::StepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) {
            return true;
        }
        Step();
    }
    // Checks once more, since the last frame may have made it true.
    return done();
}

void TestWorld::BuildScene(std::string name, std::function<void()> builder) {
    SceneManager::Register(name, std::move(builder));
    m_engine->StartScene(name);
}

bool TestWorld::LogContains(std::string_view text, LogLevel level) const {
    for (const LogLine& line : m_log) {
        if (line.level == level && line.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool TestWorld::LogContains(std::string_view text) const {
    for (const LogLine& line : m_log) {
        if (line.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace tolva::test
