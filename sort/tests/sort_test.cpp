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

#include "records.h"
#include "work_file.h"

namespace fs = std::filesystem;

namespace {

// One input record, field by field; fields are filled up with spaces.
struct Rec {
    std::string a = "00000000";
    std::string b;
    std::string c = "0000";
    std::string d = "00000000";
    std::string e;
    std::string ref = "0000000000000000";

    Rec& A(std::string v) {
        a = std::move(v);
        return *this;
    }
    Rec& B(std::string v) {
        b = std::move(v);
        return *this;
    }
    Rec& C(std::string v) {
        c = std::move(v);
        return *this;
    }
    Rec& D(std::string v) {
        d = std::move(v);
        return *this;
    }
    Rec& E(std::string v) {
        e = std::move(v);
        return *this;
    }
    Rec& Ref(std::string v) {
        ref = std::move(v);
        return *this;
    }
};

std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

std::string ref(int n) {
    char text[17];
    std::snprintf(text, sizeof text, "%016d", n);
    return text;
}

std::string bytes_of(const Rec& r) {
    return "<not read here!>" + pad(r.a, 8) + pad(r.b, 60) + pad(r.c, 4) + pad(r.d, 8) +
           pad(r.e, 60) + pad(r.ref, 16);
}

std::string input_of(const std::vector<Rec>& records) {
    std::string out;
    for (const Rec& r : records) out += bytes_of(r);
    return out;
}

// "0200 00" -> the bytes 02 00 00; spaces are only for reading.
std::string hex(const std::string& text) {
    std::string out;
    std::string digits;
    for (char ch : text) {
        if (ch == ' ') continue;
        digits += ch;
        if (digits.size() == 2) {
            out += static_cast<char>(std::stoi(digits, nullptr, 16));
            digits.clear();
        }
    }
    return out;
}

std::string work_name(int k) {
    return "tolvar." + std::to_string(k) + "$$";
}
std::string result_name(int k) {
    return "tolvar.$$" + std::to_string(k);
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "sort_test.XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

    void write(const std::string& name, const std::string& content) const {
        std::ofstream(path_ / name, std::ios::binary) << content;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(path_))
            out.insert(entry.path().filename().string());
        return out;
    }

private:
    fs::path path_;
};

std::set<std::string> all_output_names() {
    std::set<std::string> out{"tolvar.in"};
    for (int k = 1; k <= 5; ++k) {
        out.insert(work_name(k));
        out.insert(result_name(k));
    }
    return out;
}

struct Outcome {
    int exit_code;  // -1 when ended by a signal
    std::string err;
};

// Runs the program in `dir`, optionally with a file size limit.
Outcome run_program(const fs::path& dir, rlim_t file_size_limit = RLIM_INFINITY) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {-1, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe_fds[1], 2);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const rlimit limit{file_size_limit, file_size_limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::execl(SORT_PROGRAM, "sort", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    Outcome outcome{-1, ""};
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        outcome.err.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
    return outcome;
}

// ---- the documented edge cases, with their result bytes ------------------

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

INSTANTIATE_TEST_SUITE_P(Documented, EdgeCases, ::testing::ValuesIn(edge_cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- randomized comparison with a plain in-memory model --------------------

// The model's own conversion: low four bits per character, sign by the
// last character, two's complement, least significant byte first.
std::string model_number(const std::string& digits, int bytes) {
    std::int64_t v = 0;
    for (char ch : digits) v = v * 10 + (static_cast<unsigned char>(ch) & 0x0F);
    const auto last = static_cast<unsigned char>(digits.back());
    if (last < 0x30 || last >= 0xB0) v = -v;
    const auto bits = static_cast<std::uint32_t>(v);
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
    return out;
}

std::array<std::string, 5> model_work_records(const std::string& in) {
    const std::string reference = model_number(in.substr(164, 8), 4);
    const std::string b = in.substr(24, 60);
    return {model_number(in.substr(16, 8), 4) + reference, b + reference,
            model_number(in.substr(84, 4), 2) + b + reference,
            model_number(in.substr(88, 8), 4) + reference, in.substr(96, 60) + reference};
}

struct Model {
    std::array<std::string, 5> work;
    std::array<std::string, 5> results;
};

// std::string compares its characters as unsigned bytes.
Model model_of(const std::string& input) {
    std::array<std::set<std::string>, 5> files;
    for (std::size_t at = 0; at < input.size(); at += 172) {
        const std::string record = pad(input.substr(at, 172), 172);
        const auto work = model_work_records(record);
        for (int k = 0; k < 5; ++k) files[k].insert(work[k]);
    }
    Model model;
    for (int k = 0; k < 5; ++k) {
        for (const std::string& r : files[k]) {
            model.work[k] += r;
            model.results[k] += r.substr(r.size() - 4);
        }
    }
    return model;
}

// Echo tags and descriptions with both cases, code page bytes above 0x7F,
// numbers around the byte boundaries, negative values and repeated records.
std::string random_input(unsigned seed, std::size_t count) {
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const std::vector<std::string> words = {"FIDO.SYSOP",
                                            "fido.sysop",
                                            "RU.ANYTHING",
                                            "Z2.DEBUG",
                                            "",
                                            "Gr\x81\xE1"
                                            "e aus K\x94"
                                            "ln",
                                            "\xB0\xB1\xB2 art",
                                            "ECHO",
                                            "echo"};
    auto number = [&](int digits) {
        char text[16];
        const int max = digits == 4 ? 10000 : 100000000;
        const int value =
            pick(3) == 0 ? static_cast<int>(pick(600)) : static_cast<int>(rng() % max);
        std::snprintf(text, sizeof text, "%0*d", digits, value);
        std::string s = text;
        switch (pick(8)) {
            case 0: s.back() = ' '; break;
            case 1: s.back() = static_cast<char>(0xB0 + pick(16)); break;
            case 2: s = std::string(s.size(), ' '); break;
            default: break;
        }
        return s;
    };
    auto text = [&] {
        std::string s = words[pick(words.size())];
        if (pick(2) == 0) s += " " + std::to_string(pick(50));
        return s;
    };
    std::vector<Rec> records;
    for (std::size_t i = 0; i < count; ++i) {
        if (!records.empty() && pick(10) == 0) {
            records.push_back(records[pick(records.size())]);  // exact copy
            continue;
        }
        Rec r = Rec().A(number(8)).B(text()).C(number(4)).D(number(8)).E(text());
        char reference[17];
        std::snprintf(reference, sizeof reference, "%08u%08u",
                      static_cast<unsigned>(rng() % 100000000), static_cast<unsigned>(pick(2000)));
        r.ref = reference;
        if (pick(20) == 0) r.ref.back() = ' ';
        if (!records.empty() && pick(10) == 0)
            r.b = records[pick(records.size())].b;  // same text, other fields
        records.push_back(r);
    }
    std::string input = input_of(records);
    input.resize(input.size() - 1 - pick(171));  // short last record
    return input;
}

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
// one merge, several passes when the fan-in is small, and a final merge cut
// into partitions (duplicates across runs leave gaps to close). However many
// runs there are, no merge reads more of them at once than the settings
// allow, the run files are one per sort thread plus two for the passes, and
// every descriptor is closed at the end.
struct Budget {
    std::size_t records;
    std::size_t buffer_bytes;
    std::size_t buffers;
    int threads;
    mx::sort::MergeSettings merge;
};

void PrintTo(const Budget& b, std::ostream* os) {
    *os << b.records << " records, " << b.buffers << " buffers of " << b.buffer_bytes
        << " B, merge " << b.merge.memory << " B in " << b.merge.partitions << " partitions";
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
        for (auto& w : work) {
            w->finish();
            EXPECT_LE(w->stats().widest_merge, mx::sort::WorkFile::max_fan_in(budget.merge));
            EXPECT_LE(w->stats().run_files, static_cast<std::size_t>(budget.threads) + 2);
        }
    }
    EXPECT_EQ(open_descriptors(), descriptors);
    fs::current_path(previous);
    ASSERT_FALSE(mx::sort::run_failure().raised()) << mx::sort::run_failure().message();
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(dir.read(work_name(k) + ".part"), model.work[k - 1]) << work_name(k);
        EXPECT_EQ(dir.read(result_name(k) + ".part"), model.results[k - 1]) << result_name(k);
    }
    // Run files are unlinked as soon as they are opened.
    std::set<std::string> expected;
    for (int k = 1; k <= 5; ++k)
        expected.insert({work_name(k) + ".part", result_name(k) + ".part"});
    EXPECT_EQ(dir.names(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, ExternalMerge,
    // Each work file may keep one buffer until it finishes: at least six.
    ::testing::Values(Budget{3000, 4096, 6, 1, {8 << 20, 1, 1 << 16}},   // many runs, one merge
                      Budget{3000, 2048, 7, 2, {16 << 10, 1, 1 << 16}},  // fan-in 2: many passes
                      Budget{3000, 4096, 8, 3, {8 << 20, 4, 100}},       // four partitions
                      Budget{
                          12000, 192 << 10, 6, 2, {8 << 20, 4, 100}},  // runs past restart points
                      // ~770 runs of the long records, fan-in 4: four passes, then partitions
                      Budget{20000, 2048, 7, 2, {32 << 10, 2, 100}},
                      // partitions start deep in runs of many restart points
                      Budget{40000, 1 << 20, 6, 2, {8 << 20, 4, 100}},
                      Budget{3000, 1 << 20, 6, 1, {8 << 20, 4, 100}}));  // all in one buffer

// ---- failures -------------------------------------------------------------

struct NoInputCase {
    const char* name;
    bool input_is_directory;
};

void PrintTo(const NoInputCase& c, std::ostream* os) {
    *os << c.name;
}

class NoInput : public ::testing::TestWithParam<NoInputCase> {};

TEST_P(NoInput, ExitsZeroAndChangesNothing) {
    TempDir dir;
    if (GetParam().input_is_directory) fs::create_directory(dir.path() / "tolvar.in");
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

INSTANTIATE_TEST_SUITE_P(Cases, NoInput,
                         ::testing::Values(NoInputCase{"Missing", false},
                                           NoInputCase{"Directory", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(WriteFailure, FullDiskReportsAndLeavesNoResults) {
    TempDir dir;
    dir.write("tolvar.in", random_input(11, 300));
    for (int k = 1; k <= 5; ++k) dir.write(result_name(k), "from an earlier run");
    // Work file 2 alone needs about 19 kB: past 4 kB writes fail as on a full disk.
    const Outcome outcome = run_program(dir.path(), 4096);
    EXPECT_NE(outcome.exit_code, 0);
    EXPECT_EQ(outcome.err.rfind("sort: cannot write tolvar.", 0), 0u) << outcome.err;
    const std::string reason = std::string(": ") + std::strerror(EFBIG) + "\n";
    EXPECT_TRUE(outcome.err.ends_with(reason)) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_EQ(dir.names(), std::set<std::string>{"tolvar.in"});
}

TEST(WriteFailure, UncreatableFileReportsAndLeavesNoResults) {
    TempDir dir;
    dir.write("tolvar.in", random_input(12, 50));
    fs::create_directory(dir.path() / "tolvar.$$3.part");  // blocks the result file of work file 3
    const Outcome outcome = run_program(dir.path());
    EXPECT_NE(outcome.exit_code, 0);
    EXPECT_EQ(outcome.err,
              std::string("sort: cannot create tolvar.$$3.part: ") + std::strerror(EISDIR) + "\n");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"tolvar.in", "tolvar.$$3.part"}));
}

}  // namespace
