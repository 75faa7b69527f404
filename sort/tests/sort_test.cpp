// Runs the sort program in a fresh directory and checks the files it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include <thread>
#include <vector>

#include "files.h"
#include "harness.h"
#include "record_sort.h"
#include "records.h"
#include "runs.h"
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
    cases.push_back({"FileThreeByFieldCThenFieldB",
                     input_of({Rec().B("A").C("0256").Ref(ref(1)), Rec().B("B").C("0001").Ref(ref(2)),
                               Rec().B("A").C("0001").Ref(ref(3)), Rec().B("A").C("001 ").Ref(ref(4))}),
                     {hex(r1 + r2 + r3 + r4), hex(r1 + r3 + r4 + r2), hex(r1 + r3 + r2 + r4), hex(r1 + r2 + r3 + r4),
                      hex(r1 + r2 + r3 + r4)},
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
    cases.push_back(
        {"OnlyLastEightReferenceDigitsCount",
         input_of({Rec().A("00000001").Ref("1111111100000005"), Rec().A("00000002").Ref("2222222200000005")}),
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
    cases.push_back(
        {"SpacesAndSignRule",
         input_of({Rec().A("0000012 ").Ref(ref(1)), Rec().A("        ").Ref(ref(2)), Rec().A("00000001").Ref(ref(3)),
                   Rec().A("0000001\xB5").Ref(ref(4)), Rec().A("00000002").Ref("000000000000001 ")}),
         {hex(r2 + r3 + "F6FFFFFF" + r1 + r4), hex(r1 + r2 + r3 + r4 + "F6FFFFFF"), hex(r1 + r2 + r3 + r4 + "F6FFFFFF"),
          hex(r1 + r2 + r3 + r4 + "F6FFFFFF"), hex(r1 + r2 + r3 + r4 + "F6FFFFFF")},
         1,
         hex("00000000" + r2 + "01000000" + r3 + "02000000 F6FFFFFF" + "88FFFFFF" + r1 + "F1FFFFFF" + r4)});
    return cases;
}

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class EdgeCases : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeCases, ResultFilesHoldExpectedBytes) {
    const EdgeCase& c = GetParam();
    TempDir dir;
    dir.write("tolvar.in", c.input);
    const Outcome outcome = run_program(dir.path());
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(dir.names(), all_output_names());
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(dir.read(result_name(k)), c.results[k - 1]) << result_name(k);
    if (c.work_file != 0) {
        EXPECT_EQ(dir.read(work_name(c.work_file)), c.work);
    }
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

// With small budgets the same inputs go through every path of the sort by
// key ranges: many buckets sorted in memory, buckets too large for one
// sort (sorted in parts and merged, in passes when the parts are many),
// poor splitters from a small sample or from the start of an input read
// in order, records equal to a splitter, all records equal, all distinct.
// Whatever the path, the ten files equal the model, no merge reads more
// runs at once than its memory allows, nothing is left in the directory
// and every descriptor is closed at the end.
enum class Shape { Random, SortedByText, AllEqual, AllDistinct, FewRepeated };

struct Budget {
    const char* name;
    std::size_t records;
    Shape shape;
    bool in_order;  // read through a pipe, not at offsets
    unsigned threads;
    std::size_t sort_memory;
    std::size_t sample_groups;
    enum Parts { No, Yes, Either } parts;  // some bucket is sorted in parts
    // Largest shared buffer of a bucket; from 8 KiB and a thread's buffer
    // on, full buffers are written in whole chunks and keep what is left.
    std::size_t bucket_buffer = 4096;
};

void PrintTo(const Budget& b, std::ostream* os) { *os << b.name; }

std::size_t open_descriptors() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

std::string input_of_shape(Shape shape, std::size_t count) {
    std::vector<Rec> records;
    switch (shape) {
    case Shape::Random: return random_input(7, count);
    case Shape::SortedByText: {
        std::string input = random_input(8, count);
        std::vector<std::string> parts;
        for (std::size_t at = 0; at + 172 <= input.size(); at += 172) parts.push_back(input.substr(at, 172));
        std::sort(parts.begin(), parts.end(),
                  [](const std::string& a, const std::string& b) { return a.compare(24, 60, b, 24, 60) < 0; });
        std::string sorted;
        for (const std::string& p : parts) sorted += p;
        return sorted;
    }
    case Shape::AllEqual: return input_of(std::vector<Rec>(count, Rec().A("00000042").B("SAME").E("X").Ref(ref(9))));
    case Shape::AllDistinct:
        for (std::size_t i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            records.push_back(Rec()
                                  .A(pad(n, 8))
                                  .B("T" + n)
                                  .C(std::to_string(i % 10000))
                                  .D(n)
                                  .E(n + "e")
                                  .Ref(ref(static_cast<int>(i))));
        }
        return input_of(records);
    case Shape::FewRepeated: {
        // Five records, each far more often than one bucket holds, in
        // turn: every block meets all of them.
        std::vector<Rec> kinds;
        for (int i = 0; i < 5; ++i) {
            kinds.push_back(
                Rec().A("0000000" + std::to_string(i)).B(i % 2 ? "EVEN" : "ODD").C("0001").E("E").Ref(ref(i % 3)));
        }
        for (std::size_t i = 0; i < count; ++i) records.push_back(kinds[(i * 7) % 5]);
        return input_of(records);
    }
    }
    return {};
}

class Buckets : public ::testing::TestWithParam<Budget> {};

TEST_P(Buckets, TenFilesMatchModel) {
    const Budget& budget = GetParam();
    const std::string input = input_of_shape(budget.shape, budget.records);
    const Model model = model_of(input);
    TempDir dir;
    dir.write("tolvar.in", input);
    const fs::path previous = fs::current_path();
    const std::size_t descriptors = open_descriptors();
    fs::current_path(dir.path());
    mx::sort::SortSettings settings;
    settings.threads = budget.threads;
    settings.direct_memory = 0;
    settings.bucket_memory = budget.bucket_buffer > 4096 ? 4 << 20 : 256 << 10;
    settings.min_bucket_buffer = 1024;
    settings.max_bucket_buffer = budget.bucket_buffer;
    settings.private_buffer = 256;
    settings.sort_memory = budget.sort_memory;
    settings.block_records = 100;
    settings.sample_groups = budget.sample_groups;
    mx::sort::SortReport report;
    std::array<std::string, 10> bytes;
    {
        int fds[2] = {-1, -1};
        std::thread feeder;
        int in = -1;
        if (budget.in_order) {
            ASSERT_EQ(::pipe(fds), 0);
            in = fds[0];
            feeder = std::thread([&] {
                for (std::size_t at = 0; at < input.size();) {
                    const ssize_t n =
                        ::write(fds[1], input.data() + at, std::min<std::size_t>(4096, input.size() - at));
                    if (n <= 0) break;
                    at += static_cast<std::size_t>(n);
                }
                ::close(fds[1]);
            });
        } else {
            in = ::open("tolvar.in", O_RDONLY | O_CLOEXEC);
        }
        struct stat st {};
        ASSERT_EQ(::fstat(in, &st), 0);
        std::array<std::unique_ptr<mx::sort::Writer>, 10> outputs;
        std::array<mx::sort::Writer*, 10> files{};
        for (int i = 0; i < 10; ++i) {
            const std::string name = i < 5 ? work_name(i + 1) : result_name(i - 4);
            outputs[i] = std::make_unique<mx::sort::Writer>(0);
            ASSERT_TRUE(outputs[i]->create(name, false, name));
            files[i] = outputs[i].get();
        }
        EXPECT_TRUE(mx::sort::sort_records(in, st, settings, files, &report));
        if (feeder.joinable()) feeder.join();
        ::close(in);
        for (int i = 0; i < 10; ++i) bytes[i] = contents_of(files[i]->fd());
        // Every file of the sort, temporary ones and outputs, is anonymous.
        EXPECT_EQ(dir.names(), std::set<std::string>{"tolvar.in"});
    }
    EXPECT_EQ(open_descriptors(), descriptors);
    fs::current_path(previous);
    ASSERT_FALSE(mx::sort::run_failure().raised()) << mx::sort::run_failure().message();
    EXPECT_FALSE(report.in_memory);
    bool parts = false;
    for (int k = 0; k < 5; ++k) {
        const mx::sort::SortStats& stats = report.files[k];
        parts = parts || stats.buckets_in_parts > 0;
        EXPECT_LE(stats.widest_merge, budget.sort_memory / report.sort_threads / mx::sort::RunReader::kMinBuffer);
        EXPECT_EQ(bytes[k], model.work[k]) << work_name(k + 1);
        EXPECT_EQ(bytes[5 + k], model.results[k]) << result_name(k + 1);
    }
    if (budget.parts != Budget::Either) {
        EXPECT_EQ(parts, budget.parts == Budget::Yes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, Buckets,
    ::testing::Values(
        // name, records, shape, in order, threads, sort memory, sample groups, in parts
        Budget{"ManyBucketsInMemory", 20000, Shape::Random, false, 4, 4 << 20, 4096, Budget::No},
        Budget{"OneThread", 6000, Shape::Random, false, 1, 1 << 20, 4096, Budget::No},
        // One bucket per work file, in parts of a few hundred records merged
        // 30 at a time: several passes.
        Budget{"SmallSampleManyPartsAndPasses", 20000, Shape::Random, false, 2, 16 << 10, 1, Budget::Yes},
        // Every bucket in parts, and each placed after the counted ones before.
        Budget{"ManyBucketsAllInParts", 20000, Shape::Random, false, 2, 16 << 10, 64, Budget::Yes},
        // Splitters from the first block of a sorted input: nearly everything
        // lands in the last buckets.
        Budget{"InOrderSortedInputSkewedBuckets", 20000, Shape::SortedByText, true, 3, 64 << 10, 4096, Budget::Yes},
        Budget{"InOrderRandom", 20000, Shape::Random, true, 3, 4 << 20, 4096, Budget::Either},
        Budget{"AllRecordsEqual", 5000, Shape::AllEqual, false, 3, 1 << 20, 4096, Budget::No},
        Budget{"AllRecordsDistinct", 20000, Shape::AllDistinct, false, 3, 1 << 20, 4096, Budget::No},
        Budget{"FewRecordsEachEqualToASplitter", 20000, Shape::FewRepeated, false, 4, 1 << 20, 4096, Budget::No},
        // Buckets of many chunks each, a record cut by almost every chunk's
        // end: 8 KiB chunks, and 16 KiB ones kept for the next write.
        Budget{"WholeChunks8K", 30000, Shape::Random, false, 3, 4 << 20, 32, Budget::No, 8192 + 256},
        Budget{"WholeChunks16KInParts", 30000, Shape::Random, false, 2, 256 << 10, 32, Budget::Yes, 20000}),
    [](const auto& p) { return std::string(p.param.name); });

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
