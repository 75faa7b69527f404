#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "key_ranges.h"

namespace {

using Record = std::vector<std::uint8_t>;

// Unsigned byte order, byte by byte.
int compare(const Record& a, const Record& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}
bool less(const Record& a, const Record& b) { return compare(a, b) < 0; }

// The bucket of `record` by its definition: the number of splitters below
// it, or the splitter it equals.
std::size_t expected_bucket(const std::vector<Record>& splitters, const Record& record, bool& equal) {
    const auto at = std::lower_bound(splitters.begin(), splitters.end(), record, less);
    equal = at != splitters.end() && compare(*at, record) == 0;
    return static_cast<std::size_t>(at - splitters.begin());
}

struct SplitterCase {
    std::string name;
    std::size_t size;
    std::size_t splitters;
    // Bytes from this one on vary; those before are 0x41 in all records.
    std::size_t varying_from;
    // Values each varying byte takes: few make splitters share long
    // prefixes, many make them differ at once.
    int values;
};

void PrintTo(const SplitterCase& c, std::ostream* os) { *os << c.name; }

class Find : public ::testing::TestWithParam<SplitterCase> {};

// Every record near a splitter (equal, one bit above or below in any byte)
// and random ones find the bucket that counting the splitters below gives.
TEST_P(Find, AgreesWithCountingSplitters) {
    const SplitterCase& c = GetParam();
    std::mt19937_64 rng(7);
    auto random_record = [&] {
        Record r(c.size, 0x41);
        for (std::size_t i = c.varying_from; i < c.size; ++i) {
            r[i] = static_cast<std::uint8_t>(0x30 + rng() % static_cast<unsigned>(c.values) * 7);
        }
        return r;
    };
    std::vector<Record> splitters;
    while (splitters.size() < c.splitters) splitters.push_back(random_record());
    std::sort(splitters.begin(), splitters.end(), less);
    splitters.erase(std::unique(splitters.begin(), splitters.end(),
                                [](const Record& a, const Record& b) { return compare(a, b) == 0; }),
                    splitters.end());
    std::vector<std::uint8_t> bytes;
    for (const Record& s : splitters) bytes.insert(bytes.end(), s.begin(), s.end());
    const mx::sort::KeyRanges ranges(c.size, bytes);

    std::vector<Record> probes;
    for (const Record& s : splitters) {
        probes.push_back(s);
        for (std::size_t i = 0; i < c.size; ++i) {
            for (int step : {-1, 1, 16, -16}) {
                Record r = s;
                r[i] = static_cast<std::uint8_t>(r[i] + step);
                probes.push_back(r);
            }
        }
    }
    for (int i = 0; i < 2000; ++i) probes.push_back(random_record());
    for (const Record& r : probes) {
        bool want_equal = false, equal = false;
        const std::size_t want = expected_bucket(splitters, r, want_equal);
        const std::size_t got = ranges.find(r.data(), equal);
        ASSERT_EQ(equal, want_equal);
        ASSERT_EQ(got, want);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Splitters, Find,
    ::testing::Values(
        // Numeric work records: splitters that differ in their first bits.
        SplitterCase{"Short_DifferAtOnce", 8, 80, 0, 256}, SplitterCase{"Short_SharedPrefix", 8, 80, 3, 256},
        SplitterCase{"Short_FewValues", 8, 300, 0, 3}, SplitterCase{"Short_LastTwoBytes", 8, 40, 6, 256},
        SplitterCase{"Short_LastByte", 8, 40, 7, 256},
        // Text records: long shared runs, splitters agreeing in 8 bytes.
        SplitterCase{"Long_DifferAtOnce", 64, 200, 0, 256}, SplitterCase{"Long_FewValues", 64, 300, 0, 2},
        SplitterCase{"Long_SharedPrefix", 66, 100, 20, 4}),
    [](const ::testing::TestParamInfo<SplitterCase>& p) { return p.param.name; });

}  // namespace
