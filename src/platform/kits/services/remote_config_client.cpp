/*
 * Fetches a small JSON object of booleans on a worker thread and hands the result to the main
 * thread at the end of a frame. FetchAsync copies the address and the time-out into the worker,
 * which reads a file directly or goes through a libcurl opened at run time, and brings back an
 * Answer with either a body or an error text. EndOfFrame collects that Answer; Deliver parses it,
 * replaces the stored values and calls the handlers. Address, time-out and waiting mode are shared
 * by the whole process, while values, handlers and the fetch in flight belong to one client.
 */
#include "platform/kits/services/remote_config_client.hpp"

#include "platform/io/json_io.hpp"
#include "platform/io/log.hpp"

// Only the header: libcurl itself is opened on the first http fetch (LoadCurlOnce), so a run that reads
// its configuration from a file never maps it and the dozen libraries it needs at start-up.
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>

namespace tolva {

namespace {

// A configuration of a few booleans is tiny; anything far larger is not one, and is not kept.
constexpr std::size_t kLargestAnswer = 256 * 1024;

// The worker never reads these: FetchAsync hands it copies, so a new address or time-out does not
// reach a fetch already on its way.
struct Settings {
    std::string url;
    bool wait = true;
    double timeout = RemoteConfigClient::kTimeoutSeconds;
};

Settings& settings() {
    static Settings s;
    return s;
}

// libcurl's write callback, called for each piece of the body as it arrives. With 262,000 bytes
// held, a piece of 144 still fits the limit of 262,144 and one of 145 is refused.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const std::size_t bytes = size * count;
    if (body->size() + bytes > kLargestAnswer) {
        return 0; // ends the transfer with an error
    }
    body->append(data, bytes);
    return bytes;
}

// The few libcurl functions the fetch calls, looked up once in the library opened at run time.
struct Curl {
    // decltype takes each signature from the header without using the function, so nothing here
    // makes the program link against libcurl.
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    std::string error; // why it could not be loaded; empty once it is
};

// On failure `function` keeps its old value and `error` tells why, so a chain of these calls stops
// at the first missing name.
template <typename Function>
bool Resolve(void* library, const char* name, Function& function, std::string& error) {
    void* address = ::dlsym(library, name);
    if (address == nullptr) {
        const char* why = ::dlerror();
        error = why != nullptr ? why : std::string(name) + " is missing";
        return false;
    }
    function = reinterpret_cast<Function>(address);
    return true;
}

// The library stays open to the end of the process, as a linked one would.
const Curl& LoadCurlOnce() {
    // Written only inside call_once, so the workers of several clients may ask at the same moment.
    // A failed attempt uses up the one call too: later fetches get the same error without another
    // try.
    static Curl curl;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* why = ::dlerror();
            curl.error = why != nullptr ? why : "libcurl.so.4 not found";
            return;
        }
        // Filled on the side and copied over only when complete, so `curl` holds either an error
        // or the whole set of usable pointers.
        Curl found;
        if (!Resolve(library, "curl_global_init", found.globalInit, found.error) ||
            !Resolve(library, "curl_easy_init", found.easyInit, found.error) ||
            !Resolve(library, "curl_easy_setopt", found.easySetopt, found.error) ||
            !Resolve(library, "curl_easy_perform", found.easyPerform, found.error) ||
            !Resolve(library, "curl_easy_strerror", found.easyStrerror, found.error) ||
            !Resolve(library, "curl_easy_cleanup", found.easyCleanup, found.error)) {
            curl.error = found.error;
            return;
        }
        if (found.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            curl.error = "curl_global_init failed";
            return;
        }
        curl = found;
    });
    return curl;
}

// The length is checked first because std::equal reads start.size() characters of `text` without
// looking for its end.
bool StartsWithNoCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The value of one hexadecimal digit, or -1 for another character: '7' gives 7, 'c' and 'C' give
// 12.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const int lower = std::tolower(static_cast<unsigned char>(c));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// The path a file:// URL names on this computer, the inverse of FileUrl: file:///path or
// file://localhost/path, percent-escapes decoded, any query or fragment dropped. Nothing else is a path.
std::optional<std::filesystem::path> PathOfFileUrl(std::string_view url, std::string& why) {
    constexpr std::string_view kScheme = "file://";
    if (!StartsWithNoCase(url, kScheme)) {
        why = "a file URL is file:// and an absolute path";
        return std::nullopt;
    }
    std::string_view rest = url.substr(kScheme.size());
    // Cut before the escapes are decoded, so a %3F or %23 stays part of the file name. Without ?
    // or # the position is npos and substr keeps the whole text.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (StartsWithNoCase(rest, "localhost/")) {
        // Only the host goes; its slash stays as the root, so localhost/etc/a.json becomes
        // /etc/a.json. Another host leaves no leading slash and is refused below.
        rest.remove_prefix(std::string_view("localhost").size());
    }
    if (rest.empty() || rest.front() != '/') {
        why = "only a file on this computer is read: file:///path or file://localhost/path";
        return std::nullopt;
    }
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the text. In /a%2 the % is at 2 and 4 < 4 fails; in /a%20 4
        // < 5 holds, and the digits 2 and 0 give 32, a space.
        const bool complete = i + 2 < rest.size();
        const int high = complete ? HexValue(rest[i + 1]) : -1;
        const int low = complete ? HexValue(rest[i + 2]) : -1;
        if (high < 0 || low < 0) {
            why = "a % in the path is not followed by two hexadecimal digits";
            return std::nullopt;
        }
        if (high == 0 && low == 0) {
            why = "the path holds a %00, which no file name can";
            return std::nullopt;
        }
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return std::filesystem::path(path);
}

} // namespace

RemoteConfigClient::RemoteConfigClient() = default;

// A fetch still on its way is waited for, but its answer is dropped: no handler runs during
// destruction.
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

// On Linux /proc/self/exe links to the running program. If the link cannot be read, the current
// folder stands in; the error code keeps read_symlink from throwing.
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

// The attributes are not used. Without an address the call only logs, and no completion follows.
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

// Runs on the worker thread and logs nothing: a failure travels in Answer.error, and Deliver logs
// it on the main thread.
RemoteConfigClient::Answer RemoteConfigClient::Fetch(std::string url, double timeoutSeconds) {
    // A file is read here rather than through libcurl, which would otherwise be loaded for it.
    if (StartsWithNoCase(url, "file:")) {
        return ReadFileUrl(url);
    }
    return FetchOverHttp(url, timeoutSeconds);
}

RemoteConfigClient::Answer RemoteConfigClient::ReadFileUrl(std::string_view url) {
    Answer answer;
    const std::optional<std::filesystem::path> path = PathOfFileUrl(url, answer.error);
    if (!path) {
        return answer;
    }
    std::error_code error;
    // On Linux a folder can be opened like a file and fails only when read, so it is named here.
    // If this check itself fails it gives false, and the open below reports the cause.
    if (std::filesystem::is_directory(*path, error)) {
        answer.error = path->string() + " is a folder, not a file";
        return answer;
    }
    // Cleared so that an error left by an earlier call is not reported as the cause of this one.
    errno = 0;
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        const int why = errno;
        answer.error = "cannot open " + path->string() + ": " + (why != 0 ? std::strerror(why) : "unknown error");
        return answer;
    }
    // One byte past the limit tells a file that is too large from one that just fits.
    std::string body(kLargestAnswer + 1, '\0');
    // A file shorter than the buffer sets eofbit and failbit, which is the normal case, so only
    // badbit is tested; gcount then gives the true length.
    in.read(body.data(), static_cast<std::streamsize>(body.size()));
    if (in.bad()) {
        answer.error = "cannot read " + path->string();
        return answer;
    }
    body.resize(static_cast<std::size_t>(in.gcount()));
    if (body.size() > kLargestAnswer) {
        answer.error = path->string() + " is larger than " + std::to_string(kLargestAnswer / 1024) +
                       " KB, too large for a configuration";
        return answer;
    }
    answer.ok = true;
    answer.body = std::move(body);
    return answer;
}

RemoteConfigClient::Answer RemoteConfigClient::FetchOverHttp(const std::string& url, double timeoutSeconds) {
    Answer answer;
    const Curl& lib = LoadCurlOnce();
    if (!lib.error.empty()) {
        answer.error = "libcurl could not be loaded: " + lib.error;
        return answer;
    }
    CURL* curl = lib.easyInit();
    if (curl == nullptr) {
        answer.error = "libcurl could not start";
        return answer;
    }
    // An option the library refuses (an older one than the header) fails the fetch rather than being
    // left out, so the scheme limit below always holds. Numbers go through the variadic call as long.
    CURLcode code = CURLE_OK;
    // The first refusal stays in `code`; the options after it are skipped, and so is the transfer.
    const auto option = [&](CURLoption which, auto value) {
        if (code == CURLE_OK) {
            code = lib.easySetopt(curl, which, value);
        }
    };
    // Whole milliseconds: 5.0 s becomes 5000. Less than 0.001 s would become 0, which libcurl
    // takes as no limit on the transfer.
    const long timeoutMs = static_cast<long>(timeoutSeconds * 1000.0);
    option(CURLOPT_URL, url.c_str());
    // Files never come this way; only http is fetched, and no redirect may lead elsewhere.
    option(CURLOPT_PROTOCOLS_STR, "http");
    option(CURLOPT_FOLLOWLOCATION, 0L);
    option(CURLOPT_TIMEOUT_MS, timeoutMs);
    option(CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // Keeps libcurl from using signals for its time-outs, which do not suit a transfer on a worker
    // thread.
    option(CURLOPT_NOSIGNAL, 1L);
    // A status of 400 or more counts as a failure instead of delivering the error page as the
    // body.
    option(CURLOPT_FAILONERROR, 1L);
    option(CURLOPT_WRITEFUNCTION, static_cast<curl_write_callback>(&Collect));
    option(CURLOPT_WRITEDATA, static_cast<void*>(&answer.body));
    if (code == CURLE_OK) {
        code = lib.easyPerform(curl);
    }
    if (code == CURLE_OK) {
        answer.ok = true;
    } else {
        answer.error = lib.easyStrerror(code);
        // A transfer that broke off may have left a part of the body here.
        answer.body.clear();
    }
    lib.easyCleanup(curl);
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
    // Blocks until the worker is done when waiting is on. The flag is cleared before Deliver so
    // that a handler may start the next fetch.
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
    // The new set replaces the old one whole: a key absent from this answer reads as missing
    // again, even if an earlier one held it.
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
    // Handlers may add or remove handlers while the loop runs over this copy; such changes count
    // from the next completion.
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
