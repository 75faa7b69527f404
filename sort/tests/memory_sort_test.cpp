#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "memory_sort.h"

namespace {

// Keys of a bucket: the top `shared` bytes the same in all, some bytes the
// same in all below them too (skipped passes), few distinct values where
// repeats are wanted.
std::vector<std::uint64_t> bucket_keys(std::size_t n, std::size_t shared, std::uint64_t constant_bytes,
                                       std::size_t values, std::uint32_t seed) {
    std::mt19937_64 random(seed);
    const std::uint64_t top = shared == 0 ? 0 : random() & ~(~std::uint64_t{0} >> (8 * shared));
    const std::uint64_t low_mask = shared == 0 ? ~std::uint64_t{0} : ~std::uint64_t{0} >> (8 * shared);
    const std::uint64_t fixed = random() & constant_bytes & low_mask;
    std::vector<std::uint64_t> pool(values);
    for (std::uint64_t& v : pool) v = top | fixed | (random() & low_mask & ~constant_bytes);
    std::vector<std::uint64_t> keys(n);
    for (std::uint64_t& k : keys) k = pool[static_cast<std::size_t>(random() % values)];
    return keys;
}

struct KeysCase {
    std::size_t n;
    std::size_t shared;
    std::uint64_t constant_bytes;  // bits equal in every key
    std::size_t values;            // distinct keys at most
};

class SortKeysVia : public ::testing::TestWithParam<KeysCase> {};

// Sorted through the scratch area, the keys come out as std::sort puts
// them, wherever they end up; the other copy's room is all it touches.
TEST_P(SortKeysVia, SortsLikeComparisons) {
    const KeysCase& c = GetParam();
    std::vector<std::uint64_t> keys = bucket_keys(c.n, c.shared, c.constant_bytes, c.values, 25);
    std::vector<std::uint64_t> expected = keys;
    std::sort(expected.begin(), expected.end());
    constexpr std::uint64_t kGuard = 0x5A5A5A5A5A5A5A5Aull;
    std::vector<std::uint64_t> area(2 * c.n + 1, kGuard);
    std::copy(keys.begin(), keys.end(), area.begin());
    const std::uint64_t* sorted = mx::sort::sort_keys_via(area.data(), area.data() + c.n, c.n, c.shared);
    ASSERT_TRUE(sorted == area.data() || sorted == area.data() + c.n);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sorted));
    EXPECT_EQ(area[2 * c.n], kGuard);
}

INSTANTIATE_TEST_SUITE_P(Buckets, SortKeysVia,
                         ::testing::Values(KeysCase{2, 0, 0, 2}, KeysCase{300, 0, 0, 1000},
                                           KeysCase{5000, 0, 0, 100000},
                                           // Odd and even numbers of passes that move the keys.
                                           KeysCase{5000, 1, 0, 100000},
                                           KeysCase{5000, 3, 0x00000000FF00FF00ull, 100000}, KeysCase{4000, 7, 0, 50},
                                           // Every byte the same: nothing moves.
                                           KeysCase{1000, 0, ~std::uint64_t{0}, 100000},
                                           // Many repeats.
                                           KeysCase{5000, 0, 0x0000FFFF00000000ull, 7}));

}  // namespace
