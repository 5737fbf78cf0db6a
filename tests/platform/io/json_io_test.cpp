/*
 * Pins down which texts ParseJson accepts, how DumpJson lays out a document and how AppendLine
 * adds records to a file. The parsing tests use literal texts and a conformance folder, and look
 * at the returned document or at the error string. DumpJson output is compared byte for byte, and
 * one test parses it again. AppendLine works on a ScratchFolder, with the file read back after
 * good and refused lines.
 */
#include "platform/io/json_io.hpp"

#include "scratch_folder.hpp"
#include "support/test_data.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace tolva {
namespace {

using test::LogCapture;
using test::ScratchFolder;
using test::Slurp;

// Nested(2) gives "[[]]": valid JSON whose depth is exactly the argument.
std::string Nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(JsonIo, DepthLimitIsSixtyFourLevels) {
    EXPECT_TRUE(ParseJson(Nested(64)));
    std::string error;
    EXPECT_FALSE(ParseJson(Nested(65), &error));
    EXPECT_NE(error.find("64"), std::string::npos) << error;

    // Objects count as levels too.
    std::string objects;
    // The value 1 at the centre adds no bracket, so the 65 levels come from objects alone.
    for (int i = 0; i < 65; ++i) {
        objects += "{\"k\":";
    }
    objects += "1" + std::string(65, '}');
    EXPECT_FALSE(ParseJson(objects));

    const auto start = std::chrono::steady_clock::now();
    // The limit must stop the parse early: 100000 open brackets have to be refused within 100 ms,
    // without using up the stack.
    EXPECT_FALSE(ParseJson(std::string(100000, '[')));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

// The text is an array of two strings. The first holds an escaped quote, 100 "[" and an escaped
// backslash, the second 100 "{". The quote after the escaped backslash does end the first string,
// so both kinds of escape must be followed to keep the real depth at 1.
TEST(JsonIo, BracketsInsideStringsDoNotCount) {
    // An escaped quote must not end the string early, or the brackets after it would count.
    const std::string text = "[\"\\\"" + std::string(100, '[') + "\\\\\", \"" + std::string(100, '{') + "\"]";
    const auto doc = ParseJson(text);
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)[0].get<std::string>(), "\"" + std::string(100, '[') + "\\");
}

TEST(JsonIo, ANumberTooLargeForADoubleBecomesAStringSoOnlyItsMemberIsRefused) {
    // A double ends near 1.8e308, so 1e400 and -1E999 do not fit. They keep their spelling as
    // strings, and their neighbours parse as usual.
    const auto parsed = ParseJson(R"({"Coins": 1e400, "isSound": false, "list": [-1E999, 2]})");
    ASSERT_TRUE(parsed);
    EXPECT_TRUE((*parsed)["Coins"].is_string());
    EXPECT_EQ((*parsed)["isSound"], false);
    EXPECT_EQ((*parsed)["list"][0], "-1E999");
    EXPECT_EQ((*parsed)["list"][1], 2);
    EXPECT_EQ((*ParseJson(R"({"a": "1e400"})"))["a"], "1e400") << "text inside strings is left alone";
}

TEST(JsonIo, RefusesBadTextWithAReason) {
    const std::string cases[] = {
        "",
        "{",
        "[1,]",
        "{\"a\":1} x",
        "{'a':1}",
        "[NaN]",
        "{1e999: 1}",
        "[\"\xff\"]",
        "[\"\xc0\xaf\"]",
        "[\"\\uD800\"]",
        std::string("[\"a\0b\"]", 7),
        // The parser alone would stop at a NUL and take what came before.
        std::string("{}\0{", 4),
        std::string("123\0", 4),
        "\xEF\xBB\xBF",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(ParseJson(text, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(JsonIo, AcceptsByteOrderMarkAndKeepsKeyOrder) {
    const auto doc = ParseJson("\xEF\xBB\xBF{\"b\": 1, \"a\": [true, null, \"\xC3\xA9\"]}");
    ASSERT_TRUE(doc);
    EXPECT_EQ(DumpJson(*doc), "{\n  \"b\": 1,\n  \"a\": [\n    true,\n    null,\n    \"\xC3\xA9\"\n  ]\n}");
}

TEST(JsonIo, DumpReplacesInvalidUtf8InsteadOfThrowing) {
    // The lone byte FF is not valid UTF-8. It comes out as EF BF BD, the replacement character
    // U+FFFD, so the text can be parsed again.
    nlohmann::ordered_json doc = {{"name", std::string("ab\xff")}};
    const std::string text = DumpJson(doc);
    EXPECT_EQ(text, "{\n  \"name\": \"ab\xEF\xBF\xBD\"\n}");
    EXPECT_TRUE(ParseJson(text));
}

TEST(JsonIo, ConformanceSuiteVerdicts) {
    const auto folder = test::TestDataDir() / "json-test-suite/test_parsing";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const auto doc = ParseJson(Slurp(entry.path()));
        // The prefix of the file name holds the verdict: "y_" must parse and "n_" must not. For
        // other names either result passes, as long as the call returns.
        if (name.starts_with("y_")) {
            EXPECT_TRUE(doc);
        } else if (name.starts_with("n_")) {
            EXPECT_FALSE(doc);
        }
        ++files;
    }
    // Guards against a folder with few or no files, where the loop would pass without checking
    // much.
    EXPECT_GT(files, 300);
}

TEST(JsonIo, AppendLineAddsWholeLines) {
    ScratchFolder folder;
    const auto file = folder / "analytics.jsonl";
    EXPECT_TRUE(AppendLine(file, R"({"event":"a"})"));
    EXPECT_TRUE(AppendLine(file, R"({"event":"b"})"));
    EXPECT_EQ(Slurp(file), "{\"event\":\"a\"}\n{\"event\":\"b\"}\n");

    LogCapture log;
    // A raw line break inside the text would split one record over two lines, so the call is
    // refused and the file keeps its bytes.
    EXPECT_FALSE(AppendLine(file, "{\"event\":\n\"c\"}"));
    EXPECT_EQ(Slurp(file), "{\"event\":\"a\"}\n{\"event\":\"b\"}\n");
    EXPECT_FALSE(AppendLine(folder / "missing" / "analytics.jsonl", "{}"));
    EXPECT_TRUE(log.Has(LogLevel::Error, {(folder / "missing" / "analytics.jsonl").string()}));
}

} // namespace
} // namespace tolva
