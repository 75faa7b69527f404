#include "editors/help_file.h"

#include <algorithm>
#include <cstdio>

#include "platform/hostfs.h"

namespace mx {

std::string help_path;

namespace {

constexpr std::size_t kHelpFileLimit = 1u << 20;  // far more than any help file
constexpr std::size_t kHelpLineLimit = 79;
constexpr uint8_t kBoxBottom = 0xC8;  // '╚'
constexpr int kScreenRows = 25;       // rows below show nothing

}  // namespace

// Heads of 4 bytes, each followed by lines up to and including the one
// starting with '╚'.  Every step consumes bytes, and the end of the data
// ends every loop.
bool find_help_block(const std::vector<uint8_t>& data, int32_t n, HelpBlock& out) {
    std::size_t pos = 0;
    const std::size_t size = data.size();
    while (pos + 4 <= size) {
        const auto number = static_cast<int8_t>(data[pos]);
        const int top = data[pos + 1], left = data[pos + 2];
        pos += 4;
        const bool wanted = number == n;
        bool closed = false;
        while (pos < size && !closed) {
            const std::size_t start = pos;
            while (pos < size && data[pos] != '\n') ++pos;
            std::size_t end = pos;
            if (pos < size) ++pos;  // the line feed
            if (end > start && data[end - 1] == '\r') --end;
            closed = data[start] == kBoxBottom;
            if (wanted) {
                const std::size_t len = std::min(end - start, kHelpLineLimit);
                // Every byte is kept as it stands: the box draws each one as
                // its code page 437 glyph, control codes included.
                out.lines.emplace_back(reinterpret_cast<const char*>(&data[start]), len);
                // Lines below the screen show nothing; stop collecting them.
                if (top + static_cast<int>(out.lines.size()) > kScreenRows + 1) break;
            }
        }
        if (wanted) {
            if (out.lines.empty()) return false;  // a head without a box
            out.top = top;
            out.left = left;
            return true;
        }
    }
    return false;
}

// As much as the file holds, up to the limit: the buffer grows with what
// is read.
bool read_help_file(const std::string& path, std::vector<uint8_t>& data) {
    std::FILE* fp = hostfs::open(path, "rb");
    if (!fp) return false;
    data.clear();
    uint8_t chunk[4096];
    while (data.size() < kHelpFileLimit) {
        const std::size_t want = std::min(sizeof chunk, kHelpFileLimit - data.size());
        const std::size_t got = std::fread(chunk, 1, want, fp);
        data.insert(data.end(), chunk, chunk + got);
        if (got < want) break;
    }
    std::fclose(fp);
    return true;
}

}  // namespace mx
