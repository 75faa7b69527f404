// Runs the sort program in a fresh directory and checks the files it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "harness.h"
#include "records.h"
#include "work_file.h"

namespace {

using namespace sort_test;

// ---- small inputs that show each ordering rule, with their result bytes -----

struct EdgeCase {
    const char* name;
    std::string input;
    std::array<std::string, 5> results;  // expected contents of tolvar.$$1..5
    int work_file = 0;                   // 1..5: also check this work file
    std::string work;
};

std::vector<EdgeCase> edge_cases() {
    const std::string r1 = "01000000", r2 = "02000000", r3 = "03000000", r4 = "04000000";
    std::vector<EdgeCase> cases;
    cases.push_back({"EmptyInput", "", {"", "", "", "", ""}, 1, ""});
    // 256 is 00 01 00 00 and so comes before 1 (01 00 00 00).
    cases.push_back({"NumbersCompareLowByteFirst",
                     input_of({Rec().A("00000001").Ref(ref(1)), Rec().A("00000256").Ref(ref(2))}),
                     {hex(r2 + r1), hex(r1 + r2), hex(r1 + r2), hex(r1 + r2), hex(r1 + r2)},
                     1,
                     hex("00010000" + r2 + "01000000" + r1)});
    cases.push_back({"CapitalsBeforeSmallLetters",
                     input_of({Rec().B("abc").Ref(ref(1)), Rec().B("ABD").Ref(ref(2))}),
                     {hex(r1 + r2), hex(r2 + r1), hex(r2 + r1), hex(r1 + r2), hex(r1 + r2)},
                     0,
                     ""});
    // C is 16-bit: 256 = 00 01, 1 = 01 00, "001 " = -10 = F6 FF.
    cases.push_back(
        {"FileThreeByFieldCThenFieldB",
         input_of({Rec().B("A").C("0256").Ref(ref(1)), Rec().B("B").C("0001").Ref(ref(2)),
                   Rec().B("A").C("0001").Ref(ref(3)), Rec().B("A").C("001 ").Ref(ref(4))}),
         {hex(r1 + r2 + r3 + r4), hex(r1 + r3 + r4 + r2), hex(r1 + r3 + r2 + r4),
          hex(r1 + r2 + r3 + r4), hex(r1 + r2 + r3 + r4)},
         3,
         hex("0001") + pad("A", 60) + hex(r1) + hex("0100") + pad("A", 60) + hex(r3) + hex("0100") +
             pad("B", 60) + hex(r2) + hex("F6FF") + pad("A", 60) + hex(r4)});
    // Same B and reference: one entry in files 2 and 3; the third record is
    // a copy of the first and is refused everywhere.
    const Rec first = Rec().A("00000001").B("SAME").D("00000001").E("X").Ref(ref(7));
    const Rec second = Rec().A("00000002").B("SAME").D("00000002").E("Y").Ref(ref(7));
    const std::string r7 = "07000000";
    cases.push_back({"DuplicatesRefusedPerWorkFile",
                     input_of({first, second, first}),
                     {hex(r7 + r7), hex(r7), hex(r7), hex(r7 + r7), hex(r7 + r7)},
                     0,
                     ""});
    const std::string r5 = "05000000";
    cases.push_back({"OnlyLastEightReferenceDigitsCount",
                     input_of({Rec().A("00000001").Ref("1111111100000005"),
                               Rec().A("00000002").Ref("2222222200000005")}),
                     {hex(r5 + r5), hex(r5), hex(r5), hex(r5), hex(r5)},
                     0,
                     ""});
    // The last record has 30 bytes: filler, A = 3 and "abcdef"; the rest,
    // reference included, is spaces (reference 0).
    const std::string r0 = "00000000";
    cases.push_back({"ShortLastRecordPaddedWithSpaces",
                     bytes_of(Rec().A("00000005").B("HELLO").E("ZZ").Ref(ref(1))) +
                         bytes_of(Rec().A("00000003").B("abcdef")).substr(0, 30),
                     {hex(r0 + r1), hex(r1 + r0), hex(r1 + r0), hex(r0 + r1), hex(r0 + r1)},
                     2,
                     pad("HELLO", 60) + hex(r1) + pad("abcdef", 60) + hex(r0)});
    cases.push_back({"TenByteTailIsOneMoreRecord",
                     bytes_of(Rec().A("00000009").Ref(ref(1))) + "0123456789",
                     {hex(r0 + r1), hex(r0 + r1), hex(r0 + r1), hex(r0 + r1), hex(r0 + r1)},
                     1,
                     hex("00000000" + r0 + "09000000" + r1)});
    // "0000012 " = -120, spaces = 0, a last byte of 0xB5 = -15, and a
    // reference ending in a space is negative too: "0000001 " = -10.
    cases.push_back({"SpacesAndSignRule",
                     input_of({Rec().A("0000012 ").Ref(ref(1)), Rec().A("        ").Ref(ref(2)),
                               Rec().A("00000001").Ref(ref(3)), Rec().A("0000001\xB5").Ref(ref(4)),
                               Rec().A("00000002").Ref("000000000000001 ")}),
                     {hex(r2 + r3 + "F6FFFFFF" + r1 + r4), hex(r1 + r2 + r3 + r4 + "F6FFFFFF"),
                      hex(r1 + r2 + r3 + r4 + "F6FFFFFF"), hex(r1 + r2 + r3 + r4 + "F6FFFFFF"),
                      hex(r1 + r2 + r3 + r4 + "F6FFFFFF")},
                     1,
                     hex("00000000" + r2 + "01000000" + r3 + "02000000 F6FFFFFF" + "88FFFFFF" + r1 +
                         "F1FFFFFF" + r4)});
    return cases;
}

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

class EdgeCases : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeCases, ResultFilesHoldExpectedBytes) {
    const EdgeCase& c = GetParam();
    TempDir dir;
    dir.write("tolvar.in", c.input);
    const Outcome outcome = run_program(dir.path());
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(dir.names(), all_output_names());
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(dir.read(result_name(k)), c.results[k - 1]) << result_name(k);
    if (c.work_file != 0) { EXPECT_EQ(dir.read(work_name(c.work_file)), c.work); }
}

INSTANTIATE_TEST_SUITE_P(RecordOrder, EdgeCases, ::testing::ValuesIn(edge_cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- randomized comparison with a plain in-memory model --------------------

TEST(RandomInput, ProgramMatchesModel) {
    // The larger input spans several input blocks, read by parallel readers.
    const std::pair<unsigned, std::size_t> cases[] = {{1, 3000}, {2, 3000}, {3, 3000}, {4, 30000}};
    for (const auto& [seed, count] : cases) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(count) + " records");
        const std::string input = random_input(seed, count);
        const Model model = model_of(input);
        TempDir dir;
        dir.write("tolvar.in", input);
        const Outcome outcome = run_program(dir.path());
        ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
        for (int k = 1; k <= 5; ++k) {
            EXPECT_EQ(dir.read(work_name(k)), model.work[k - 1]) << work_name(k);
            EXPECT_EQ(dir.read(result_name(k)), model.results[k - 1]) << result_name(k);
        }
    }
}

// With tiny buffers the same input goes through sorted runs and merges:
// one merge, several passes when the fan-in is small, and a final merge by
// leaf threads streaming into one merge (duplicates across runs and across
// leaves are dropped there). However many runs there are, no merge reads
// more of them at once than the settings allow, the run files are one per
// sort thread plus two for the passes, and every descriptor is closed at
// the end.
struct Budget {
    std::size_t records;
    std::size_t buffer_bytes;
    std::size_t buffers;
    int threads;
    mx::sort::MergeSettings merge;
};

void PrintTo(const Budget& b, std::ostream* os) {
    *os << b.records << " records, " << b.buffers << " buffers of " << b.buffer_bytes
        << " B, merge " << b.merge.memory << " B in " << b.merge.partitions << " leaves";
}

std::size_t open_descriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

class ExternalMerge : public ::testing::TestWithParam<Budget> {};

TEST_P(ExternalMerge, WorkFileMatchesModel) {
    const Budget& budget = GetParam();
    const std::string input = random_input(7, budget.records);
    const Model model = model_of(input);
    std::string padded = input;
    padded.resize((input.size() + 171) / 172 * 172, ' ');
    TempDir dir;
    const fs::path previous = fs::current_path();
    const std::size_t descriptors = open_descriptors();
    fs::current_path(dir.path());
    std::array<std::string, 5> work_bytes, result_bytes;
    {
        mx::sort::SortPool pool(budget.buffers, budget.buffer_bytes, budget.threads);
        std::vector<std::unique_ptr<mx::sort::WorkFile>> work;
        for (int k = 0; k < 5; ++k) {
            work.push_back(std::make_unique<mx::sort::WorkFile>(k, pool, budget.merge));
            work.back()->add(reinterpret_cast<const std::uint8_t*>(padded.data()),
                             padded.size() / 172);
            work.back()->end_input();
        }
        pool.wait_idle();
        pool.release_free_buffers();
        for (int k = 0; k < 5; ++k) {
            mx::sort::Writer out(4096), refs(4096);
            ASSERT_TRUE(out.create(work_name(k + 1), true, work_name(k + 1)));
            ASSERT_TRUE(refs.create(result_name(k + 1), true, result_name(k + 1)));
            work[k]->finish(out, refs);
            EXPECT_LE(work[k]->stats().widest_merge,
                      mx::sort::WorkFile::max_fan_in(budget.merge));
            EXPECT_LE(work[k]->stats().run_files, static_cast<std::size_t>(budget.threads) + 2);
            work_bytes[k] = contents_of(out.fd());
            result_bytes[k] = contents_of(refs.fd());
        }
        // Every file of the sort, runs and outputs, is anonymous.
        EXPECT_EQ(dir.names(), std::set<std::string>{});
    }
    EXPECT_EQ(open_descriptors(), descriptors);
    fs::current_path(previous);
    ASSERT_FALSE(mx::sort::run_failure().raised()) << mx::sort::run_failure().message();
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(work_bytes[k - 1], model.work[k - 1]) << work_name(k);
        EXPECT_EQ(result_bytes[k - 1], model.results[k - 1]) << result_name(k);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, ExternalMerge,
    // Each work file may keep one buffer until it finishes: at least six.
    ::testing::Values(Budget{3000, 4096, 6, 1, {8 << 20, 1, 1 << 16}},  // many runs, one merge
                      Budget{3000, 2048, 7, 2, {4 << 10, 1, 1 << 16}},  // fan-in 2: many passes
                      Budget{3000, 4096, 8, 3, {8 << 20, 4, 100}},      // four leaves
                      Budget{12000, 192 << 10, 6, 2, {8 << 20, 4, 100}},  // long runs, few leaves
                      // ~770 runs of the long records, fan-in 4: four passes, then two leaves
                      Budget{20000, 2048, 7, 2, {8 << 10, 2, 100}},
                      // more leaves than runs of the long records
                      Budget{40000, 1 << 20, 6, 2, {8 << 20, 16, 100}},
                      Budget{3000, 1 << 20, 6, 1, {8 << 20, 4, 100}}));  // all in one buffer

// ---- failures -------------------------------------------------------------

TEST(NoInput, ExitsZeroAndChangesNothing) {
    TempDir dir;
    dir.write(result_name(1), "old result");
    dir.write(work_name(2), "old work");
    const std::set<std::string> before = dir.names();
    const Outcome outcome = run_program(dir.path());
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(dir.names(), before);
    EXPECT_EQ(dir.read(result_name(1)), "old result");
    EXPECT_EQ(dir.read(work_name(2)), "old work");
}

TEST(WriteFailure, FullDiskReportsAndLeavesNoResults) {
    TempDir dir;
    dir.write("tolvar.in", random_input(11, 300));
    for (int k = 1; k <= 5; ++k) dir.write(result_name(k), "from an earlier run");
    // Work file 2 alone needs about 19 kB: past 4 kB writes fail as on a full disk.
    Launch launch;
    launch.file_size_limit = 4096;
    const Outcome outcome = run_program(dir.path(), launch);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.err.rfind("sort: cannot write tolvar.", 0), 0u) << outcome.err;
    const std::string reason = std::string(": ") + std::strerror(EFBIG) + "\n";
    EXPECT_TRUE(outcome.err.ends_with(reason)) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_EQ(dir.names(), std::set<std::string>{"tolvar.in"});
}

}  // namespace
