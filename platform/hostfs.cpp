// DOS-style paths on a POSIX file system.
//
// Mapping rules:
//  * '\' and '/' both separate components.
//  * A drive letter at the start ("C:") is dropped.  What follows is absolute
//    when it starts with a separator ("C:\FE" -> "/FE"), otherwise relative
//    to the current directory ("C:FE" -> "FE").
//  * A component that is valid UTF-8 (every ASCII name, and the names that
//    come from the host itself: the FE directory, the program's own path)
//    is looked up as it stands.  Other bytes above 0x7F are code page 437
//    text and are looked up as their UTF-8 spelling, which is how such
//    names are stored on the host; a UTF-8 component that matches nothing
//    is tried that way too.
//  * Each component that does not exist under its exact name is matched
//    against the directory's entries without regard to ASCII case; the first
//    match in name order wins.  From the first component that matches
//    nothing, the rest is kept as spelled.
#include "platform/hostfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/cp437.h"

namespace mx::hostfs {

namespace {

bool exists_exact(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

bool iequal(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Entry of `dir` whose name equals `name` without regard to case.
bool find_nocase(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    std::vector<std::string> hits;
    while (dirent* e = ::readdir(d)) {
        if (iequal(e->d_name, name)) hits.emplace_back(e->d_name);
    }
    ::closedir(d);
    if (hits.empty()) return false;
    found = *std::min_element(hits.begin(), hits.end());
    return true;
}

// Whether `s` is well-formed UTF-8 (no overlong forms, no surrogates).
bool valid_utf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i++]);
        int need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b < 0x80) {
            need = 0;
        } else if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            if (b == 0xE0) lo = 0xA0;   // overlong
            if (b == 0xED) hi = 0x9F;   // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        for (int k = 0; k < need; ++k, ++i) {
            if (i >= s.size()) return false;
            const auto c = static_cast<unsigned char>(s[i]);
            if (c < lo || c > hi) return false;
            lo = 0x80;
            hi = 0xBF;
        }
    }
    return true;
}

}  // namespace

std::string resolve(const std::string& dos_path) {
    std::string p = dos_path;
    if (p.size() >= 2 && p[1] == ':' &&
        ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')))
        p.erase(0, 2);

    std::string out;
    std::size_t i = 0;
    if (!p.empty() && (p[0] == '\\' || p[0] == '/')) out.push_back('/');
    bool matching = true;
    while (i < p.size()) {
        std::size_t j = i;
        while (j < p.size() && p[j] != '\\' && p[j] != '/') ++j;
        const std::string raw = p.substr(i, j - i);
        i = j + 1;
        if (raw.empty()) continue;
        // Spellings to look for, the preferred one first.
        std::vector<std::string> spellings;
        if (valid_utf8(raw)) spellings.push_back(raw);
        if (std::string cp = cp437::to_utf8(raw); spellings.empty() || cp != raw)
            spellings.push_back(std::move(cp));
        std::string comp = spellings.front();
        std::string base = out;
        if (!base.empty() && base.back() != '/') base += '/';
        if (matching && comp != "." && comp != "..") {
            bool hit = false;
            for (const std::string& sp : spellings)
                if (!hit && exists_exact(base + sp)) {
                    comp = sp;
                    hit = true;
                }
            for (const std::string& sp : spellings) {
                std::string found;
                if (!hit && find_nocase(base.empty() ? "." : base, sp, found)) {
                    comp = found;
                    hit = true;
                }
            }
            if (!hit) matching = false;
        }
        out = base + comp;
    }
    if (out.empty() && !dos_path.empty()) out.push_back('.');
    return out;
}

bool exists(const std::string& dos_path) {
    struct stat st;
    return ::stat(resolve(dos_path).c_str(), &st) == 0;
}

std::FILE* open(const std::string& dos_path, const char* mode) {
    return std::fopen(resolve(dos_path).c_str(), mode);
}

bool read_all(const std::string& dos_path, std::vector<uint8_t>& out) {
    std::FILE* f = open(dos_path, "rb");
    if (!f) return false;
    out.clear();
    uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace mx::hostfs
