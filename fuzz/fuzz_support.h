// Shared pieces of the fuzz targets: a private scratch directory, file
// helpers, a headless terminal that presses keys from a script, and the
// decoding of a fuzz input into a MENDRIX.CFG image.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
#define FUZZ_CHECK(cond) \
    do {                 \
        if (!(cond)) ::mx::fuzz::fail(#cond); \
    } while (0)

// A directory of its own for this process, on a memory file system where
// there is one (the writes of the store flush to disk).  Inside
// MENDRIX_FUZZ_SCRATCH when that is set: fuzz/run_target.sh removes it after
// the run, since libFuzzer ends its processes without running destructors.
inline const std::string& scratch_dir() {
    static const std::string dir = [] {
        const char* named = std::getenv("MENDRIX_FUZZ_SCRATCH");
        const char* base = named && *named ? named
                           : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string t = std::string(base) + "/mx-fuzz-XXXXXX";
        if (!mkdtemp(t.data())) fail("cannot make a scratch directory");
        return t;
    }();
    return dir;
}

inline void write_file(const std::string& path, const uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) fail("cannot write a scratch file");
    if (size && std::fwrite(data, 1, size, f) != size) fail("short write of a scratch file");
    std::fclose(f);
}
inline void write_file(const std::string& path, const Bytes& b) { write_file(path, b.data(), b.size()); }

inline Bytes read_file(const std::string& path) {
    Bytes out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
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
        Key::ext(scan::Down), Key::ext(scan::Up),   Key::ext(scan::PgDn),  Key::ext(scan::PgUp),
        Key::ext(scan::Home), Key::ext(scan::End),  Key::ext(scan::Delete), Key::plain('y'),
        Key::plain('n'),      Key::plain('Y'),      Key::plain(keys::Enter), Key::plain(keys::Space),
        Key::ext(scan::F10),  Key::plain(keys::Tab), Key::ext(scan::Insert), Key::plain(keys::Esc)};
    return table[b & 15];
}

// A fresh complete MENDRIX.CFG: the nine fixed headers, every data byte 0.
inline Bytes fresh_config() {
    Bytes f(cfg::kFileSize, 0);
    for (const cfg::SectionInfo& s : cfg::kSections) {
        f[s.header_at] = s.number;
        for (int i = 0; i < 4; ++i) f[s.header_at + 2 + i] = static_cast<uint8_t>(s.next_header >> (8 * i));
    }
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
    uint8_t flags = 0;
};

inline ConfigInput decode_config_input(const uint8_t* data, std::size_t size) {
    ConfigInput in;
    if (size == 0) return in;
    in.flags = data[0];
    ++data;
    --size;
    if ((in.flags & 1) == 0) {
        in.file.assign(data, data + size);
        return in;
    }
    in.file = fresh_config();
    std::size_t i = 0;
    auto take = [&](std::size_t n) {
        uint32_t v = 0;
        for (std::size_t k = 0; k < n; ++k, ++i) v |= static_cast<uint32_t>(i < size ? data[i] : 0) << (8 * k);
        return v;
    };
    const uint32_t new_size = take(3);
    if (new_size != 0) in.file.resize(new_size % 800000, 0);
    const uint32_t nkeys = take(1) & 15;
    for (uint32_t k = 0; k < nkeys && i < size; ++k) in.keys.push_back(list_key(static_cast<uint8_t>(take(1))));
    while (i + 4 <= size && !in.file.empty()) {
        const uint32_t at = take(3) % static_cast<uint32_t>(in.file.size());
        const uint32_t len = take(1);
        for (uint32_t k = 0; k < len && i < size; ++k, ++i)
            if (at + k < in.file.size()) in.file[at + k] = data[i];
    }
    return in;
}

// Points the program at MENDRIX.CFG (and MENDRIX.HLP) in the scratch
// directory and silences the store's message box.
inline std::string use_scratch_config() {
    const std::string path = scratch_dir() + "/MENDRIX.CFG";
    cfg::config_path = path;
    help_path = scratch_dir() + "/MENDRIX.HLP";
    cfg::report_error = [](const std::string&) {};
    return path;
}

}  // namespace mx::fuzz
