/*
 * Checks the limits, spread and repeatability of Random. The generator is shared static state, so
 * each test seeds it through InitState before drawing, which makes a run repeatable. Most tests
 * draw many times and check each value against its range, then look at the whole set for missing
 * values or a lopsided spread.
 */
#include "platform/io/random.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

namespace tolva {
namespace {

// Enough that chance plays no part: in the widest case with counted values, 100 of them, a given
// value stays unseen with probability 0.99^20000, about 1e-87.
constexpr int kDraws = 20000;

TEST(Random, IntRangeExcludesMaxAndReachesEveryValue) {
    Random::InitState(1234);
    struct Case {
        int min;
        int max;
    };
    // The last two cases touch the ends of int and hold three values each. INT_MIN is written as
    // -2147483647 - 1 because 2147483648 does not fit an int.
    const Case cases[] = {{0, 100}, {-5, 5}, {3, 4}, {-2147483647 - 1, -2147483647 + 2}, {2147483647 - 3, 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        std::set<int> seen;
        for (int i = 0; i < kDraws; ++i) {
            const int v = Random::Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        // The maximum is excluded, so the count is max - min: -5..5 gives 10 values. The
        // subtraction is done in long long so that it cannot overflow.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(static_cast<long long>(c.max) - c.min));
    }
}

TEST(Random, IntRangeOverTheWholeIntSpanAndEmptyRanges) {
    Random::InitState(99);
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < kDraws; ++i) {
        // The span is 4294967295, more than an int can hold, so a signed max - min would overflow
        // here.
        const int v = Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        negative = negative || v < 0;
        positive = positive || v > 0;
    }
    EXPECT_TRUE(negative && positive);

    // An empty or reversed int range gives back min, unlike the float range, which accepts its
    // ends in either order.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(7, 2), 7);
}

TEST(Random, IntRangeIsNotLopsided) {
    Random::InitState(7);
    std::vector<int> counts(10, 0);
    for (int i = 0; i < 100000; ++i) {
        ++counts[static_cast<std::size_t>(Random::Range(0, 10))];
    }
    for (const int count : counts) {
        // Each value is expected 100000 / 10 = 10000 times with a standard deviation of about 95,
        // so 600 is more than six deviations.
        EXPECT_NEAR(count, 10000, 600);
    }
}

TEST(Random, FloatRangeStaysWithinBothEnds) {
    Random::InitState(42);
    struct Case {
        float min;
        float max;
    };
    const Case cases[] = {{0.0f, 1.0f}, {-2.0f, 3.0f}, {5.0f, 5.0f}, {3.0f, -2.0f}, {1.0e-7f, 1.1e-7f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        // Puts the ends in order for the reversed case 3..-2.
        const float lo = std::min(c.min, c.max);
        const float hi = std::max(c.min, c.max);
        float smallest = hi;
        float largest = lo;
        for (int i = 0; i < kDraws; ++i) {
            const float v = Random::Range(c.min, c.max);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            smallest = std::min(smallest, v);
            largest = std::max(largest, v);
        }
        // The draws spread over the range rather than sitting at one end.
        EXPECT_LE(smallest, lo + (hi - lo) * 0.01f);
        EXPECT_GE(largest, hi - (hi - lo) * 0.01f);
    }
    for (int i = 0; i < kDraws; ++i) {
        const float v = Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(Random, SeedRepeatsTheSequence) {
    auto draw = [](std::uint32_t seed) {
        Random::InitState(seed);
        std::vector<float> values;
        values.reserve(50);
        for (int i = 0; i < 50; ++i) {
            // Each entry uses an int draw and a value() draw, so the comparison covers both kinds
            // from one seed.
            values.push_back(static_cast<float>(Random::Range(0, 1000)) + Random::value());
        }
        return values;
    };
    EXPECT_EQ(draw(2024), draw(2024));
    EXPECT_NE(draw(2024), draw(2025));
}

} // namespace
} // namespace tolva
