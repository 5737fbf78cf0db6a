/*
 * Checks fetching a JSON object of booleans over HTTP and from file URLs, and what happens when
 * the answer is missing, malformed or refused. A test points the client at a URL, calls FetchOnce,
 * which asks and steps a single frame, and then reads values or searches the log for the reason of
 * a failure. HTTP answers come from LoopbackServer, which runs on a thread of its own for one
 * connection. The client is a shared singleton, so the fixture resets it before and after each
 * test.
 */
#include "platform/kits/services/remote_config_client.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <string>
#include <thread>

namespace tolva {
namespace {

using test::TestWorld;

// A one-connection HTTP server on the loopback address, answering with a fixed body or not at all.
// Every wait is bounded, so it ends by itself.
class LoopbackServer {
public:
    // Once this returns, the server can be reached: the socket is bound and listening, and url()
    // has its port.
    explicit LoopbackServer(std::string body, bool answer = true) : m_body(std::move(body)), m_answer(answer) {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, and getsockname below reads back which one,
        // so parallel test runs do not collide.
        address.sin_port = 0;
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, when the socket is already listening. A client that connects before Serve
        // gets to accept simply waits in the backlog.
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        // Cuts short the wait of a server that does not answer. It does not interrupt the first
        // poll, so a server nobody connected to is joined only when those 5 seconds run out. The
        // socket is closed after the join because Serve uses it until then.
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/remote_config.json"; }

private:
    void Serve() {
        pollfd listening{m_socket, POLLIN, 0};
        if (::poll(&listening, 1, 5000) <= 0) {
            return;
        }
        const int client = ::accept(m_socket, nullptr, nullptr);
        char request[2048];
        pollfd readable{client, POLLIN, 0};
        // The request is read but not looked at: whatever path is asked for, the reply is the
        // same.
        if (::poll(&readable, 1, 2000) > 0) {
            [[maybe_unused]] const ssize_t got = ::read(client, request, sizeof request);
        }
        if (m_answer) {
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                      std::to_string(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body;
            [[maybe_unused]] const ssize_t sent = ::write(client, reply.data(), reply.size());
        } else {
            // Holds the connection open for up to 300 * 10 ms = 3 s without a word, so that the
            // client runs into its own timeout rather than seeing the connection close. The stop
            // flag is looked at every 10 ms.
            for (int i = 0; i < 300 && !m_stop; ++i) {
                ::usleep(10000);
            }
        }
        ::close(client);
    }

    std::string m_body;
    bool m_answer;
    int m_socket = -1;
    int m_port = 0;
    // Written by the test's thread and read by the server's, hence atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class RemoteConfigClientTest : public ::testing::Test {
protected:
    RemoteConfigClientTest() {
        RemoteConfigClient::ResetForTests();
        world.BuildScene("Config", [] {});
    }
    ~RemoteConfigClientTest() override { RemoteConfigClient::ResetForTests(); }

    // Fetches once and steps the frame that asked; true when the handlers were told.
    bool FetchOnce() {
        RemoteConfigClient& client = RemoteConfigClient::Get();
        int told = 0;
        const auto token = client.AddFetchCompletedHandler([&told] { ++told; });
        client.FetchAsync({}, {});
        world.Step();
        // The handler refers to the local counter, so it has to be removed before this function
        // returns.
        client.RemoveFetchCompletedHandler(token);
        EXPECT_FALSE(client.fetchInFlight()) << "a headless run waits for the answer at the end of the frame";
        // Exactly one call counts as success; a handler told twice would fail the test just like
        // one never told.
        return told == 1;
    }

    TestWorld world;
};

TEST_F(RemoteConfigClientTest, AnHttpAnswerIsDeliveredAtTheEndOfTheFrameThatAsked) {
    LoopbackServer server(R"({"BannerShow": true, "OnFailed": false, "Gameplay": 1, "Note": "x"})");
    RemoteConfigClient::SetUrl(server.url());
    ASSERT_TRUE(FetchOnce());
    const RemoteConfigClient& client = RemoteConfigClient::Get();
    EXPECT_TRUE(client.GetBool("BannerShow", false));
    EXPECT_FALSE(client.GetBool("OnFailed", true));
    EXPECT_FALSE(client.GetBool("Missing", false));
    // A member that is not a boolean reads as missing, and says so.
    EXPECT_FALSE(client.GetBool("Gameplay", false));
    EXPECT_TRUE(world.LogContains("\"Gameplay\" is not true or false", LogLevel::Warning));
    // Nothing here reads "Note", so this warning shows that members are checked when the answer
    // arrives, not when they are asked for.
    EXPECT_TRUE(world.LogContains("\"Note\" is not true or false", LogLevel::Warning));
}

TEST_F(RemoteConfigClientTest, AnAnswerThatIsNotAnObjectOrNoAnswerIsNoCompletionAndTheValuesStay) {
    const std::filesystem::path file = world.dataDir() / "remote config.json";
    std::ofstream(file) << R"({"OnPause": true})";
    RemoteConfigClient::SetUrl(RemoteConfigClient::FileUrl(file));
    ASSERT_TRUE(FetchOnce()) << "a path with a blank is percent-encoded";
    // Valid JSON of the wrong type, an object cut off in the middle, and an empty file. The value
    // from the first fetch must survive all three.
    for (const char* body : {"[true, false]", "{\"OnPause\": fals", ""}) {
        std::ofstream(file) << body;
        EXPECT_FALSE(FetchOnce()) << body;
        EXPECT_TRUE(RemoteConfigClient::Get().GetBool("OnPause", false)) << body;
    }
    {
        LoopbackServer silent("", false);
        RemoteConfigClient::SetUrl(silent.url());
        // Far below the 3 s for which the silent server holds the connection, so it is the client
        // that gives up.
        RemoteConfigClient::SetTimeoutForTests(0.3);
        EXPECT_FALSE(FetchOnce());
        EXPECT_TRUE(world.LogContains("no answer from http://127.0.0.1", LogLevel::Warning));
    }
    RemoteConfigClient::SetUrl(RemoteConfigClient::FileUrl(world.dataDir() / "absent.json"));
    EXPECT_FALSE(FetchOnce());
    // Only the two schemes the game reads from are fetched; libcurl refuses the rest.
    RemoteConfigClient::SetUrl("ftp://127.0.0.1/remote_config.json");
    EXPECT_FALSE(FetchOnce());
    // Still the value of the very first fetch, after every failure above.
    EXPECT_TRUE(RemoteConfigClient::Get().GetBool("OnPause", false));
}

// A URL the other way round from FileUrl: hand-written forms, lower-case escapes, and what is refused.
TEST_F(RemoteConfigClientTest, AFileUrlIsReadFromTheAbsolutePathItNamesOnThisComputer) {
    // The blank and the percent sign in the folder name must both be escaped in the URL, so each
    // case below also tests decoding.
    const std::filesystem::path folder = world.dataDir() / "config 100%";
    std::filesystem::create_directories(folder / "folder.json");
    // Writes an object with one true key and pads it with blanks up to the given size. Trailing
    // blanks are valid JSON, so only the length differs; the max keeps a small size from cutting
    // the body short.
    const auto write = [&folder](const std::string& name, const std::string& key, std::size_t size = 0) {
        std::string body = "{\"" + key + "\": true}";
        body.resize(std::max(size, body.size()), ' ');
        std::ofstream(folder / name, std::ios::binary) << body;
        return folder / name;
    };
    constexpr std::size_t kLimit = 256 * 1024;
    const std::filesystem::path odd = write("a b%c\xC3\xA9.json", "Odd");
    const std::filesystem::path plain = write("plain.json", "Plain");
    // Exactly 256 * 1024 = 262144 bytes is still accepted; the next file, one byte longer, is
    // refused.
    const std::filesystem::path fits = write("fits.json", "Fits", kLimit);
    const std::filesystem::path large = write("large.json", "Large", kLimit + 1);
    std::string lowerCase = RemoteConfigClient::FileUrl(odd);
    // Lowers the two digits after each percent sign, turning %C3 into %c3, and leaves the rest of
    // the URL as it was.
    for (std::size_t at = lowerCase.find('%'); at != std::string::npos; at = lowerCase.find('%', at + 1)) {
        lowerCase[at + 1] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowerCase[at + 1])));
        lowerCase[at + 2] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowerCase[at + 2])));
    }
    const std::string plainUrl = RemoteConfigClient::FileUrl(plain);
    // The path stays percent-encoded, so the cases can put it behind other hosts and spellings of
    // the scheme.
    const std::string plainPath = plainUrl.substr(std::string("file://").size());

    // Exactly one of read and refusal is set in each case; the loop picks its checks by which one
    // it is.
    struct Case {
        std::string url;
        const char* read;    // the key of the file read, or nullptr
        const char* refusal; // else the reason logged
    };
    const Case cases[] = {
        {RemoteConfigClient::FileUrl(odd), "Odd", nullptr},
        {lowerCase, "Odd", nullptr},
        {"file://localhost" + plainPath, "Plain", nullptr},
        {"FILE://LocalHost" + plainPath, "Plain", nullptr},
        {plainUrl + "?v=2#top", "Plain", nullptr},
        {RemoteConfigClient::FileUrl(fits), "Fits", nullptr},
        {RemoteConfigClient::FileUrl(large), nullptr, "is larger than 256 KB"},
        {RemoteConfigClient::FileUrl(folder / "absent.json"), nullptr, "No such file or directory"},
        {RemoteConfigClient::FileUrl(folder / "folder.json"), nullptr, "is a folder, not a file"},
        {"file:" + plainPath, nullptr, "a file URL is file:// and an absolute path"},
        {"file://plain.json", nullptr, "only a file on this computer is read"},
        {"file://elsewhere" + plainPath, nullptr, "only a file on this computer is read"},
        {"file://localhost", nullptr, "only a file on this computer is read"},
        {plainUrl + "%2", nullptr, "not followed by two hexadecimal digits"},
        {plainUrl + "%zz", nullptr, "not followed by two hexadecimal digits"},
        {plainUrl + "%00", nullptr, "which no file name can"},
    };
    for (const Case& c : cases) {
        // Without this, a refusal logged for an earlier case could satisfy the check of a later
        // one.
        world.ClearLog();
        RemoteConfigClient::SetUrl(c.url);
        EXPECT_EQ(FetchOnce(), c.read != nullptr) << c.url;
        if (c.read != nullptr) {
            // Each file holds one key of its own, and a completion forgets the last one's.
            EXPECT_TRUE(RemoteConfigClient::Get().GetBool(c.read, false)) << c.url;
        } else {
            EXPECT_TRUE(world.LogContains("no answer from " + c.url + " (", LogLevel::Warning)) << c.url;
            EXPECT_TRUE(world.LogContains(c.refusal, LogLevel::Warning)) << c.url;
        }
    }
}

TEST_F(RemoteConfigClientTest, RemovingOneHandlerLeavesTheOthers) {
    const std::filesystem::path file = world.dataDir() / "remote.json";
    // An empty object is still an object, so this fetch completes and the handlers are told.
    std::ofstream(file) << "{}";
    RemoteConfigClient::SetUrl(RemoteConfigClient::FileUrl(file));
    RemoteConfigClient& client = RemoteConfigClient::Get();
    int live = 0;
    int gone = 0;
    client.AddFetchCompletedHandler([&live] { ++live; });
    const auto token = client.AddFetchCompletedHandler([&gone] { ++gone; });
    client.RemoveFetchCompletedHandler(token);
    // Removing the same token again must do nothing, and above all not take away the other
    // handler.
    client.RemoveFetchCompletedHandler(token);
    client.FetchAsync({}, {});
    world.Step();
    EXPECT_EQ(live, 1);
    EXPECT_EQ(gone, 0);
}

} // namespace
} // namespace tolva
