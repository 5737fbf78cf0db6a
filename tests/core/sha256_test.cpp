/*
 * Checks Tolva_SaveLoad::HashGenerator against published SHA-256 vectors by reading each record's
 * length, message and digest from response files and comparing the lower-case hex result.
 */
#include "core/tolva_save_load.hpp"
#include "support/test_data.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tolva {
namespace {

// Turns each pair of hex digits into one byte, so "0aff" gives the bytes 10 and 255; a lone last
// digit is ignored.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// getline leaves the '\r' of a CRLF line ending in place, and it would spoil the digest
// comparison.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) {
        s.pop_back();
    }
    return s;
}

// Runs every Len/Msg/MD record of a NIST response file; returns how many it checked.
int CheckVectors(const std::filesystem::path& file) {
    std::ifstream in(file);
    EXPECT_TRUE(in.good()) << file;
    int checked = 0;
    long bits = -1;
    std::string message;
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (line.rfind("Len = ", 0) == 0) {
            bits = std::stol(line.substr(6));
        } else if (line.rfind("Msg = ", 0) == 0) {
            // Len is in bits; the empty message is written as "00".
            message = bits == 0 ? std::string{} : FromHex(line.substr(6)).substr(0, static_cast<std::size_t>(bits / 8));
        } else if (line.rfind("MD = ", 0) == 0) {
            EXPECT_EQ(Tolva_SaveLoad::HashGenerator(message), line.substr(5)) << file << " Len = " << bits;
            ++checked;
        }
    }
    return checked;
}

TEST(Sha256Test, MatchesTheNistShortAndLongMessageVectors) {
    const std::filesystem::path folder = test::TestDataDir() / "sha256-vectors";
    // The exact counts matter: a missing or differently laid out file would otherwise pass with
    // nothing checked.
    EXPECT_EQ(CheckVectors(folder / "SHA256ShortMsg.rsp"), 65);
    EXPECT_EQ(CheckVectors(folder / "SHA256LongMsg.rsp"), 64);
    EXPECT_EQ(Tolva_SaveLoad::HashGenerator(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

} // namespace
} // namespace tolva
