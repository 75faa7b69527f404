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
#include <filesystem>
#include <system_error>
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

// Whether `s` is well-formed UTF-8.
bool valid_utf8(const std::string& s) {
    for (std::size_t i = 0, n; i < s.size(); i += n)
        if ((n = cp437::utf8_length(s, i)) == 0) return false;
    return true;
}

// The path with the drive dropped, '/' between components and no empty
// ones: what resolve gives when every component exists as spelled.
std::string as_spelled(const std::string& p) {
    std::string out;
    if (!p.empty() && (p[0] == '\\' || p[0] == '/')) out.push_back('/');
    for (std::size_t i = 0; i < p.size();) {
        std::size_t j = i;
        while (j < p.size() && p[j] != '\\' && p[j] != '/') ++j;
        if (j > i) {
            if (!out.empty() && out.back() != '/') out.push_back('/');
            out.append(p, i, j - i);
        }
        i = j + 1;
    }
    return out;
}

}  // namespace

std::string resolve(const std::string& dos_path) {
    std::string p = dos_path;
    if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) p.erase(0, 2);
    // A UTF-8 path whose every component exists as spelled is the common
    // case: one lookup of the whole path stands for one per component.
    if (valid_utf8(p)) {
        std::string spelled = as_spelled(p);
        if (!spelled.empty() && exists_exact(spelled)) return spelled;
    }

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
        if (std::string cp = cp437::to_utf8(raw); spellings.empty() || cp != raw) spellings.push_back(std::move(cp));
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

std::string full_path(const std::string& dos_path) {
    const std::filesystem::path host = resolve(dos_path);
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(host, ec);
    return (ec ? host : whole).lexically_normal().string();
}

bool exists(const std::string& dos_path) {
    struct stat st;
    return ::stat(resolve(dos_path).c_str(), &st) == 0;
}

bool is_file(const std::string& dos_path) {
    struct stat st;
    return ::stat(resolve(dos_path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(const std::string& dos_path) {
    struct stat st;
    return ::stat(resolve(dos_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Opens a regular file for reading.  Anything else is refused before it is
// opened (opening a device can have effects of its own), and again after
// the open in case the name was replaced in between; O_NONBLOCK keeps the
// open of a FIFO put there meanwhile from waiting for a writer.
int open_regular(const std::string& host_path, struct stat& st) {
    if (::stat(host_path.c_str(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    const int fd = ::open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool reading_only(const char* mode) { return std::strpbrk(mode, "wa+") == nullptr; }

}  // namespace

std::FILE* open(const std::string& dos_path, const char* mode) {
    const std::string path = resolve(dos_path);
    if (!reading_only(mode)) return std::fopen(path.c_str(), mode);
    struct stat st;
    const int fd = open_regular(path, st);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, mode);
    if (!f) ::close(fd);
    return f;
}

bool read_into(const std::string& dos_path, std::vector<uint8_t>& out) {
    struct stat st;
    const int fd = open_regular(resolve(dos_path), st);
    if (fd < 0) {
        out.clear();
        return false;
    }
    // The buffer is sized from the file (one byte more, to notice growth);
    // a reused buffer keeps its storage, and only bytes it never held are
    // zeroed before the read overwrites them.  A file that grows meanwhile
    // is read on to its end, up to the limit.
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    bool ok = size <= kReadAllLimit;
    if (ok) out.resize(size + 1);
    std::size_t got = 0;
    while (ok) {
        if (got == out.size()) {
            if (out.size() > kReadAllLimit) {
                ok = false;
                break;
            }
            out.resize(std::min(out.size() * 2, kReadAllLimit + 1));
        }
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(ok ? got : 0);
    return ok;
}

bool read_all(const std::string& dos_path, std::vector<uint8_t>& out) {
    std::vector<uint8_t> data;
    if (!read_into(dos_path, data)) return false;
    out = std::move(data);
    return true;
}

}  // namespace mx::hostfs
