#pragma once

// The remote configuration service's client: fetches a JSON object of booleans from a URL on a worker
// thread and tells the registered handlers on the main thread, at the end of a frame. A file:// URL is
// read directly; an http:// one through libcurl, with a 5 s time-out, loaded on the first such fetch.
// Headless runs (and tests) wait for the answer at the end of the frame that asked, so a run repeats
// exactly; windowed runs look for it at the end of every frame.
//
// An answer that is not a JSON object, or no answer, is no completion: the handlers are not called and
// the values of an earlier completion stay. A member that is not a boolean reads as missing, and is
// logged once per fetch.

#include "platform/core/engine.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolva {

// What the service is told about the user and the app; the game sends none.
struct RemoteConfigAttributes {
    std::map<std::string, std::string> values;
};

class RemoteConfigClient : public EngineSystem {
public:
    using Handler = std::function<void()>;
    using Token = std::uint64_t;

    static constexpr double kTimeoutSeconds = 5.0;

    RemoteConfigClient();
    ~RemoteConfigClient() override;

    static RemoteConfigClient& Get() { return Engine::Get().System<RemoteConfigClient>(); }

    // Where the configuration comes from, for the whole process (--remote-config, else the shipped file).
    static void SetUrl(std::string url);
    static const std::string& url();
    // The configuration shipped beside the program: file://<the program's folder>/remote_config.json.
    static std::string ShippedDefaultUrl();
    // A path as a file:// URL, with every byte that a URL path may not hold percent-encoded.
    static std::string FileUrl(const std::filesystem::path& path);
    // False lets a windowed run go on while the answer is on its way.
    static void SetWaitForAnswers(bool wait);
    static void SetTimeoutForTests(double seconds);
    static void ResetForTests();

    // Each handler gets a token of its own, so removing one never removes another's.
    Token AddFetchCompletedHandler(Handler handler);
    void RemoveFetchCompletedHandler(Token token);

    // Starts one fetch; a fetch already on its way is not started twice.
    void FetchAsync(const RemoteConfigAttributes& user, const RemoteConfigAttributes& app);
    bool fetchInFlight() const { return m_inFlight; }
    int completedFetches() const { return m_completed; }

    // The value of the last completed fetch; `fallback` when the key is missing or not a boolean.
    bool GetBool(std::string_view key, bool fallback) const;

    void EndOfFrame() override;

private:
    struct Answer {
        bool ok = false;
        std::string body;
        std::string error;
    };
    static Answer Fetch(std::string url, double timeoutSeconds);
    static Answer ReadFileUrl(std::string_view url);
    static Answer FetchOverHttp(const std::string& url, double timeoutSeconds);
    void Deliver(Answer answer);

    std::future<Answer> m_answer;
    bool m_inFlight = false;
    std::map<std::string, bool, std::less<>> m_values;
    std::vector<std::string> m_notBoolean;
    std::vector<std::pair<Token, Handler>> m_handlers;
    Token m_lastToken = 0;
    int m_completed = 0;
};

} // namespace tolva
