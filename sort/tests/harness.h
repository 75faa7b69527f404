// Shared by the sort tests: input records field by field, a model of the
// ten files, scratch directories, and the program run as a real process.
#pragma once

#include <fcntl.h>
#include <grp.h>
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
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace sort_test {

namespace fs = std::filesystem;

// One input record, field by field; fields are filled up with spaces.
struct Rec {
    std::string a = "00000000";
    std::string b;
    std::string c = "0000";
    std::string d = "00000000";
    std::string e;
    std::string ref = "0000000000000000";

    // The setters return the record itself, so a test can chain just the fields it cares about:
    // Rec().B("ECHO").Ref(ref(7)).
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

// Also cuts text longer than n, so a field cannot push the ones after it out of place.
inline std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// ref(42) gives "0000000000000042". The model takes the reference from the last eight of these
// digits.
inline std::string ref(int n) {
    char text[17];
    std::snprintf(text, sizeof text, "%016d", n);
    return text;
}

// The parts add up to 172 bytes: 16 of filler, then a at 16, b at 24, c at 84, d at 88, e at 96
// and ref at 156. model_work_records() cuts records at these offsets, so the two must change
// together.
inline std::string bytes_of(const Rec& r) {
    return "<not read here!>" + pad(r.a, 8) + pad(r.b, 60) + pad(r.c, 4) + pad(r.d, 8) + pad(r.e, 60) + pad(r.ref, 16);
}

inline std::string input_of(const std::vector<Rec>& records) {
    std::string out;
    for (const Rec& r : records) out += bytes_of(r);
    return out;
}

// "0200 00" -> the bytes 02 00 00; spaces are only for reading.
inline std::string hex(const std::string& text) {
    std::string out;
    std::string digits;
    for (char ch : text) {
        if (ch == ' ') continue;
        digits += ch;
        // A byte is added once its second digit arrives; a single digit left at the end adds
        // nothing.
        if (digits.size() == 2) {
            out += static_cast<char>(std::stoi(digits, nullptr, 16));
            digits.clear();
        }
    }
    return out;
}

// Numbers start at 1 here: "tolvar.1$$" goes with "tolvar.$$1". The model's arrays start at 0.
inline std::string work_name(int k) { return "tolvar." + std::to_string(k) + "$$"; }
inline std::string result_name(int k) { return "tolvar.$$" + std::to_string(k); }

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "sort_test.XXXXXX").string();
        // mkdtemp() writes the final name over the XXXXXX, so it needs a modifiable string.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

    void write(const std::string& name, const std::string& content) const {
        // The stream is a temporary, closed at the end of this statement, so a program started
        // next finds the whole content.
        std::ofstream(path_ / name, std::ios::binary) << content;
    }
    // A missing file reads as an empty string, just like an empty one; names() tells the two
    // apart.
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(path_)) out.insert(entry.path().filename().string());
        return out;
    }

private:
    fs::path path_;
};

// The input and its ten outputs. Comparing this with TempDir::names() also shows up temporaries
// left behind.
inline std::set<std::string> all_output_names() {
    std::set<std::string> out{"tolvar.in"};
    for (int k = 1; k <= 5; ++k) {
        out.insert(work_name(k));
        out.insert(result_name(k));
    }
    return out;
}

// The model's own conversion: low four bits per character, sign by the
// last character, two's complement, least significant byte first.
inline std::string model_number(const std::string& digits, int bytes) {
    // For example "12  " in two bytes: the spaces count as 0, giving 1200; the last one also makes
    // it negative, and -1200 is FB50, stored as 50 FB.
    std::int64_t v = 0;
    for (char ch : digits) v = v * 10 + (static_cast<unsigned char>(ch) & 0x0F);
    const auto last = static_cast<unsigned char>(digits.back());
    if (last < 0x30 || last >= 0xB0) v = -v;
    // The conversion to unsigned wraps modulo 2^32, which yields the two's complement bits of a
    // negative value.
    const auto bits = static_cast<std::uint32_t>(v);
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
    return out;
}

// Expects a full 172-byte record. The results are 8, 64, 66, 8 and 64 bytes long, each ending in
// the same 4-byte reference.
inline std::array<std::string, 5> model_work_records(const std::string& in) {
    const std::string reference = model_number(in.substr(164, 8), 4);
    const std::string b = in.substr(24, 60);
    return {model_number(in.substr(16, 8), 4) + reference, b + reference,
            model_number(in.substr(84, 4), 2) + b + reference, model_number(in.substr(88, 8), 4) + reference,
            in.substr(96, 60) + reference};
}

struct Model {
    std::array<std::string, 5> work;
    std::array<std::string, 5> results;
};

// std::string compares its characters as unsigned bytes.
inline Model model_of(const std::string& input) {
    // The sets both order the records and drop repeats. Numbers are compared by their stored
    // bytes, so 256 (00 01 00 00) comes before 1 (01 00 00 00).
    std::array<std::set<std::string>, 5> files;
    for (std::size_t at = 0; at < input.size(); at += 172) {
        // A short last record is filled up with spaces: 200 bytes of input make two records. Empty
        // input gives ten empty files.
        const std::string record = pad(input.substr(at, 172), 172);
        const auto work = model_work_records(record);
        for (int k = 0; k < 5; ++k) files[k].insert(work[k]);
    }
    Model model;
    for (int k = 0; k < 5; ++k) {
        for (const std::string& r : files[k]) {
            model.work[k] += r;
            // A result is the last four bytes of each work record in the same order. A reference
            // appears again when it occurs with another key.
            model.results[k] += r.substr(r.size() - 4);
        }
    }
    return model;
}

// Echo tags and descriptions with both cases, code page bytes above 0x7F,
// numbers around the byte boundaries, negative values and repeated records.
inline std::string random_input(unsigned seed, std::size_t count) {
    // The same seed and count give the same input, so a failing case can be repeated.
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    // The literal is split after \xE1 because the "e" that follows would be read as another hex
    // digit.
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
        // About a third of the values stay below 600, which makes repeats and values on both sides
        // of 256 likely.
        const int value = pick(3) == 0 ? static_cast<int>(pick(600)) : static_cast<int>(rng() % max);
        std::snprintf(text, sizeof text, "%0*d", digits, value);
        std::string s = text;
        switch (pick(8)) {
        // A final space is a zero digit with a minus sign: "00000123" becomes "0000012 ", read as
        // -120.
        case 0: s.back() = ' '; break;
        // Negative too, with a last digit of up to 15: "0000012" followed by 0xBC is read as -(120
        // + 12) = -132.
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
        // The first eight digits do not reach the model's output, so they can be anything. The
        // last eight stay below 2000, so that references recur among different records.
        std::snprintf(reference, sizeof reference, "%08u%08u", static_cast<unsigned>(rng() % 100000000),
                      static_cast<unsigned>(pick(2000)));
        r.ref = reference;
        if (pick(20) == 0) r.ref.back() = ' ';
        if (!records.empty() && pick(10) == 0) r.b = records[pick(records.size())].b;  // same text, other fields
        records.push_back(r);
    }
    std::string input = input_of(records);
    // Takes off 1 to 171 bytes, so the last record keeps at least one byte and the number of
    // records stays the same. Needs a count of at least 1.
    input.resize(input.size() - 1 - pick(171));  // short last record
    return input;
}

inline std::string contents_of(int fd) {
    std::string out;
    char buffer[65536];
    ssize_t n;
    // pread() starts at offset 0 wherever the descriptor stands and leaves its position as it was.
    for (off_t at = 0; (n = ::pread(fd, buffer, sizeof buffer, at)) > 0; at += n) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

// ---- the program as a real process ----------------------------------------

struct Launch {
    std::vector<std::string> args;  // after the program name
    std::vector<std::string> env;   // NAME=value added to ours
    rlim_t file_size_limit = RLIM_INFINITY;
    // run_sort() raises its soft limit to the hard one, so rlim_max decides how many files it can
    // open.
    std::optional<rlimit> open_files;  // RLIMIT_NOFILE of the program
    std::optional<uid_t> user;         // run as this user (and its group)
};

struct Outcome {
    int exit_code = -1;  // -1 when ended by a signal
    int signal = 0;      // the signal that ended it
    std::string out, err;
};

// A pid of -1 means that nothing was started; finish_program() then returns a default Outcome.
struct Running {
    pid_t pid = -1;
    int out = -1, err = -1;
};

inline Running start_program(const fs::path& dir, const Launch& launch = {}) {
    int out[2], err[2];
    if (::pipe(out) != 0) return {};
    if (::pipe(err) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {};
    }
    // argv points into these strings, so the vector must be complete before the pointers are taken
    // and must live until execv().
    std::vector<std::string> args{"sort"};
    args.insert(args.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // The program keeps the pipes just as its descriptors 1 and 2.
        for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        // Failures before the program runs have exit codes of their own: 126 for the directory,
        // 125 for the user, 127 for execv(). A relative SORT_PROGRAM would be looked up from this
        // directory.
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        // Limits are set before the change of user, since raising a hard limit takes privileges.
        const rlimit size{launch.file_size_limit, launch.file_size_limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        if (launch.open_files) ::setrlimit(RLIMIT_NOFILE, &*launch.open_files);
        // putenv() keeps the pointer and not a copy; the strings in launch last until execv()
        // replaces the process.
        for (const std::string& e : launch.env) ::putenv(const_cast<char*>(e.c_str()));
        if (launch.user) {
            // The user goes last: once it is given up, the process may no longer change its
            // groups.
            if (::setgroups(0, nullptr) != 0 || ::setgid(*launch.user) != 0 || ::setuid(*launch.user) != 0) {
                ::_exit(125);
            }
        }
        ::execv(SORT_PROGRAM, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // With the parent's write ends closed, reading ends when the program's side closes.
    return {pid, out[0], err[0]};
}

inline std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

inline Outcome finish_program(const Running& running) {
    Outcome outcome;
    if (running.pid < 0) return outcome;
    // Output is read before waitpid(), because a program blocked on a full pipe would not exit.
    outcome.out = drain(running.out);
    outcome.err = drain(running.err);
    int status = 0;
    ::waitpid(running.pid, &status, 0);
    if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    return outcome;
}

inline Outcome run_program(const fs::path& dir, const Launch& launch = {}) {
    return finish_program(start_program(dir, launch));
}

// The ten files in `dir` equal the model.
inline void expect_model_files(const TempDir& dir, const Model& model) {
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(dir.read(work_name(k)), model.work[k - 1]) << work_name(k);
        EXPECT_EQ(dir.read(result_name(k)), model.results[k - 1]) << result_name(k);
    }
}

}  // namespace sort_test
