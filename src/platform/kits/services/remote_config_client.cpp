#include "platform/kits/services/remote_config_client.hpp"

#include "platform/io/json_io.hpp"
#include "platform/io/log.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>

namespace tolva {

namespace {

// A configuration of a few booleans is tiny; anything far larger is not one, and is not kept.
constexpr std::size_t kLargestAnswer = 256 * 1024;

struct Settings {
    std::string url;
    bool wait = true;
    double timeout = RemoteConfigClient::kTimeoutSeconds;
};

Settings& settings() {
    static Settings s;
    return s;
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const std::size_t bytes = size * count;
    if (body->size() + bytes > kLargestAnswer) {
        return 0; // ends the transfer with an error
    }
    body->append(data, bytes);
    return bytes;
}

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

RemoteConfigClient::RemoteConfigClient() = default;

RemoteConfigClient::~RemoteConfigClient() {
    if (m_answer.valid()) {
        m_answer.wait();
    }
}

void RemoteConfigClient::SetUrl(std::string url) {
    settings().url = std::move(url);
}

const std::string& RemoteConfigClient::url() {
    return settings().url;
}

std::string RemoteConfigClient::FileUrl(const std::filesystem::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : std::filesystem::absolute(path).lexically_normal().string()) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0x0f];
        }
    }
    return url;
}

std::string RemoteConfigClient::ShippedDefaultUrl() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::current_path() : program.parent_path();
    return FileUrl(folder / "remote_config.json");
}

void RemoteConfigClient::SetWaitForAnswers(bool wait) {
    settings().wait = wait;
}

void RemoteConfigClient::SetTimeoutForTests(double seconds) {
    settings().timeout = seconds;
}

void RemoteConfigClient::ResetForTests() {
    settings() = Settings{};
}

RemoteConfigClient::Token RemoteConfigClient::AddFetchCompletedHandler(Handler handler) {
    m_handlers.emplace_back(++m_lastToken, std::move(handler));
    return m_lastToken;
}

void RemoteConfigClient::RemoveFetchCompletedHandler(Token token) {
    std::erase_if(m_handlers, [token](const auto& entry) { return entry.first == token; });
}

void RemoteConfigClient::FetchAsync(const RemoteConfigAttributes&, const RemoteConfigAttributes&) {
    if (m_inFlight) {
        return;
    }
    const Settings& s = settings();
    if (s.url.empty()) {
        Debug::LogWarning("remote config: no address to fetch from");
        return;
    }
    m_inFlight = true;
    m_answer = std::async(std::launch::async, &RemoteConfigClient::Fetch, s.url, s.timeout);
}

RemoteConfigClient::Answer RemoteConfigClient::Fetch(std::string url, double timeoutSeconds) {
    InitCurlOnce();
    Answer answer;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        answer.error = "libcurl could not start";
        return answer;
    }
    const long timeoutMs = static_cast<long>(timeoutSeconds * 1000.0);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only the two schemes the game reads from; no redirect may lead elsewhere.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,file");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        answer.ok = true;
    } else {
        answer.error = curl_easy_strerror(code);
        answer.body.clear();
    }
    curl_easy_cleanup(curl);
    return answer;
}

void RemoteConfigClient::EndOfFrame() {
    if (!m_inFlight) {
        return;
    }
    // Waiting, the first end of frame after the ask is the frame that asked.
    if (!settings().wait && m_answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
    }
    Answer answer = m_answer.get();
    m_inFlight = false;
    Deliver(std::move(answer));
}

void RemoteConfigClient::Deliver(Answer answer) {
    const std::string& from = settings().url;
    if (!answer.ok) {
        Debug::LogWarning("remote config: no answer from " + from + " (" + answer.error + "); the stored values hold");
        return;
    }
    std::string why;
    const std::optional<nlohmann::ordered_json> root = ParseJson(answer.body, &why);
    if (!root || !root->is_object()) {
        Debug::LogWarning("remote config: the answer from " + from + " is not a JSON object" +
                          (why.empty() ? "" : " (" + why + ")") + "; the stored values hold");
        return;
    }
    m_values.clear();
    m_notBoolean.clear();
    for (const auto& [key, value] : root->items()) {
        if (value.is_boolean()) {
            m_values[key] = value.get<bool>();
        } else {
            m_notBoolean.push_back(key);
        }
    }
    for (const std::string& key : m_notBoolean) {
        Debug::LogWarning("remote config: \"" + key + "\" is not true or false; it counts as missing");
    }
    ++m_completed;
    const auto handlers = m_handlers;
    for (const auto& [token, handler] : handlers) {
        if (handler) {
            handler();
        }
    }
}

bool RemoteConfigClient::GetBool(std::string_view key, bool fallback) const {
    auto it = m_values.find(key);
    return it != m_values.end() ? it->second : fallback;
}

} // namespace tolva
