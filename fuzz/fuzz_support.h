// Shared pieces of the fuzz targets: a private scratch directory, file
// helpers, a headless terminal that presses keys from a script, and the
// decoding of a fuzz input into a MENDRIX.CFG image.
//
// An execution should cost what the code under test costs: the helpers
// reuse their buffers (a whole MENDRIX.CFG is 777 KB, and every fresh large
// block under AddressSanitizer is a new mapping to fault in), copy whole
// files with cfg::copy_into (memcpy, where a vector's own copy is a byte loop
// under the sanitizer) and rewrite a scratch file in place instead of
// truncating it.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/bytes.h"
#include "config/config.h"
#include "editors/help_file.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace mx::fuzz {

using Bytes = std::vector<uint8_t>;

// Aborts with a message: libFuzzer records the input as a crash.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}
#define FUZZ_CHECK(cond)                      \
    do {                                      \
        if (!(cond)) ::mx::fuzz::fail(#cond); \
    } while (0)

// A directory of its own for this process, on a memory file system where
// there is one (the writes of the store flush to disk), inside
// MENDRIX_FUZZ_SCRATCH when that is set.  It is removed when the process
// exits (also at the end of a run bounded by -max_total_time or -runs);
// fuzz/run_target.sh removes what a crash or a timeout leaves, since
// libFuzzer ends those with _Exit.
inline const std::string& scratch_dir() {
    struct Scratch {
        std::string path;
        Scratch() {
            const char* named = std::getenv("MENDRIX_FUZZ_SCRATCH");
            const char* base = named && *named ? named : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : nullptr;
            const std::string root = base ? std::string(base) : std::filesystem::temp_directory_path().string();
            path = root + "/mx-fuzz-XXXXXX";
            if (!mkdtemp(path.data())) fail("cannot make a scratch directory");
        }
        ~Scratch() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Scratch dir;
    return dir.path;
}

// Makes `path` hold exactly the given bytes.  An existing file is
// overwritten in place and cut to size, so its pages are kept from one
// execution to the next.
inline void write_file(const std::string& path, const uint8_t* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot write a scratch file");
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) fail("short write of a scratch file");
        done += static_cast<std::size_t>(n);
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) fail("cannot cut a scratch file");
    ::close(fd);
}
inline void write_file(const std::string& path, const Bytes& b) { write_file(path, b.data(), b.size()); }

// Reads the whole file into `out`, reusing its storage; a missing file
// reads as empty.  The buffer is sized without being emptied first, so
// that only bytes it never held are zeroed before the read.
inline void read_file(const std::string& path, Bytes& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.clear();
        return;
    }
    struct stat st {};
    out.resize(::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0);
    std::size_t got = 0;
    for (;;) {
        if (got == out.size()) out.resize(got + 4096);  // the file grew since fstat
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    ::close(fd);
}

// True when the file holds exactly `want`.
inline bool file_is(const std::string& path, const Bytes& want) {
    static Bytes now;
    read_file(path, now);
    return now == want;
}

// Installs a scripted terminal on a cleared screen for one run.  After the
// script come the keys that leave every window: ESC, and F10 for the few
// that only F10 closes (plenty of times); a UI that still wants keys after
// all of them is taken as hanging.
struct Headless {
    ScriptTerminal term;
    explicit Headless(const std::vector<Key>& script, int escapes = 64) {
        screen() = CellScreen{};
        for (const Key& k : script) term.push(k);
        for (int i = 0; i < escapes; ++i) term.push(i % 2 ? Key::ext(scan::F10) : Key::plain(keys::Esc));
        set_terminal(&term);
    }
    ~Headless() { set_terminal(nullptr); }
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;
};

// Keys a list can meet: moves, Del and the answers to its question, Enter.
inline Key list_key(uint8_t b) {
    static const Key table[16] = {
        Key::ext(scan::Down), Key::ext(scan::Up),    Key::ext(scan::PgDn),    Key::ext(scan::PgUp),
        Key::ext(scan::Home), Key::ext(scan::End),   Key::ext(scan::Delete),  Key::plain('y'),
        Key::plain('n'),      Key::plain('Y'),       Key::plain(keys::Enter), Key::plain(keys::Space),
        Key::ext(scan::F10),  Key::plain(keys::Tab), Key::ext(scan::Insert),  Key::plain(keys::Esc)};
    return table[b & 15];
}

// A fresh complete MENDRIX.CFG: the nine fixed headers, every data byte 0.
inline const Bytes& fresh_config() {
    static const Bytes f = [] {
        Bytes b(cfg::kFileSize, 0);
        for (const cfg::SectionInfo& s : cfg::kSections) {
            b[s.header_at] = s.number;
            for (int i = 0; i < 4; ++i) b[s.header_at + 2 + i] = static_cast<uint8_t>(s.next_header >> (8 * i));
        }
        return b;
    }();
    return f;
}

// A fuzz input for MENDRIX.CFG:
//   byte 0, bit 0 clear: the rest of the input is the file itself;
//   bit 0 set: the file is a fresh complete one changed by the rest:
//     3 bytes: new file size (0: keep 777052; else the value modulo 800000),
//     1 byte:  number of list keys n (modulo 16), then n key bytes,
//     then patches: 3-byte offset (modulo the size), 1-byte length, bytes.
//   This lets small inputs reach records deep inside the file.
// Bit 1 picks the set kind for the set list (0 group sets, 1 area sets).
struct ConfigInput {
    Bytes file;
    std::vector<Key> keys;
    Bytes key_bytes;  // the bytes the keys were made from
    uint8_t flags = 0;
};

// Decodes into `in`, reusing its storage (the file is copied over what it
// held, never emptied first: bytes a vector grows by are zeroed).
inline void decode_config_input(const uint8_t* data, std::size_t size, ConfigInput& in) {
    in.keys.clear();
    in.key_bytes.clear();
    in.flags = 0;
    if (size == 0) {
        in.file.clear();
        return;
    }
    in.flags = data[0];
    ++data;
    --size;
    if ((in.flags & 1) == 0) {
        cfg::copy_into(in.file, cfg::ConstBytes(data, size));
        return;
    }
    cfg::copy_into(in.file, fresh_config());
    // A value of n little-endian bytes at `at`; bytes past the input read as 0.
    auto value = [&](std::size_t at, std::size_t n) {
        uint32_t v = 0;
        for (std::size_t k = 0; k < n && at + k < size; ++k) v |= static_cast<uint32_t>(data[at + k]) << (8 * k);
        return v;
    };
    const uint32_t new_size = value(0, 3);
    if (new_size != 0) in.file.resize(new_size % 800000, 0);
    const uint32_t nkeys = value(3, 1) & 15;
    std::size_t i = 4;
    for (uint32_t k = 0; k < nkeys && i < size; ++k, ++i) {
        in.keys.push_back(list_key(data[i]));
        in.key_bytes.push_back(data[i]);
    }
    const std::size_t file_size = in.file.size();
    while (i + 4 <= size && file_size != 0) {
        const std::size_t at = (data[i] | uint32_t{data[i + 1]} << 8 | uint32_t{data[i + 2]} << 16) % file_size;
        const std::size_t len = std::min<std::size_t>(data[i + 3], size - i - 4);
        std::memcpy(in.file.data() + at, data + i + 4, std::min<std::size_t>(len, file_size - at));
        i += 4 + len;
    }
}

// Points the program at MENDRIX.CFG (and MENDRIX.HLP) in the scratch
// directory and silences the store's message box.  Every execution's load
// stands for a new run of the program at the same path: the lock file and
// MENDRIX.BAK are made once per process, not at every load (each is a new
// file made, flushed and renamed or removed, for nothing the input
// decides), while every other step of a load and a write runs each time.
inline std::string use_scratch_config() {
    const std::string path = scratch_dir() + "/MENDRIX.CFG";
    static const bool kept = (cfg::keep_lock_and_backup_across_loads(true), true);
    (void)kept;
    cfg::store().path = path;
    help_path = scratch_dir() + "/MENDRIX.HLP";
    cfg::store().report_error = [](const std::string&) {};
    return path;
}

}  // namespace mx::fuzz
