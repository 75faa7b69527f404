// make_demo <dir> [<mendrix-dir>]: writes a small made-up FastEcho set-up
// for trying out mendrix: FASTECHO.CFG (revision 6) with named and empty
// groups, 300 areas so that the lists scroll (echo tags in the named groups,
// every storage and area type, one area deleted; group Z holds none), the
// FrontDoor mailer bit, and
// FrontDoor's user file SETUP.FD with ten user names.  With a second
// directory, a small MENDRIX.HLP of its own goes there (the conversion tool
// brings the real one).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian stores into a buffer; writes past its end are refused.
void put16(Bytes& b, std::size_t at, uint16_t v) {
    if (at + 2 > b.size()) return;
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, uint32_t v) {
    if (at + 4 > b.size()) return;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// NUL-terminated text in a field of `width` bytes (cut to width - 1).
void put_text(Bytes& b, std::size_t at, std::size_t width, const char* text) {
    if (at + width > b.size()) return;
    std::size_t n = std::min(std::strlen(text), width - 1);
    std::memcpy(b.data() + at, text, n);
    b[at + n] = 0;
}

// FASTECHO.CFG header fields.
constexpr std::size_t kHeaderSize = 4644;
constexpr std::size_t kRevision = 0, kNodeCount = 6, kAreaCount = 8, kMailerBits = 3818, kAreaRecLen = 4630,
                      kNodeRecLen = 4638, kExtLen = 4640;
constexpr uint16_t kNodes = 12, kAreas = 300, kNodeLen = 200, kAreaLen = 220;

// Extension blocks: 6-byte head (type, data length), then the data.
void add_block(Bytes& ext, uint16_t type, const Bytes& data) {
    Bytes head(6);
    put16(head, 0, type);
    put32(head, 2, static_cast<uint32_t>(data.size()));
    ext.insert(ext.end(), head.begin(), head.end());
    ext.insert(ext.end(), data.begin(), data.end());
}

// Area record fields: tag, board, group, flags (bits 0-3 storage, 4-7
// area type), path, description.  The records are longer than the fields,
// as later FastEcho versions write them.
constexpr std::size_t kTagAt = 0, kBoardAt = 52, kGroupAt = 61, kFlagsAt = 62, kPathAt = 82, kDescAt = 138;
constexpr uint16_t kNoBoard = 0x4000, kDeletedBoard = 0x8000;

// The areas: three system areas, then echo areas spread over the groups
// that have a name, except Z.
Bytes area_records() {
    struct Group {
        uint8_t index;
        const char* prefix;
    };
    static const Group kEchoGroups[] = {{0, "FIDO"},    {1, "LOCAL"},  {3, "REGION"}, {5, "FORUM"}, {6, "CODE"},
                                        {9, "NET2448"}, {12, "RETRO"}, {15, "POINT"}, {18, "SYSOP"}};
    static const char* const kTopics[] = {"GER", "TALK", "SYSOP", "TECH", "HUMOR", "NEWS", "HELP", "TEST"};
    Bytes r(std::size_t{kAreas} * kAreaLen);
    auto area = [&r](std::size_t n, const std::string& tag, uint16_t board, uint8_t group, uint8_t storage,
                     uint8_t type, const std::string& desc) {
        const std::size_t at = n * kAreaLen;
        put_text(r, at + kTagAt, 52, tag.c_str());
        put16(r, at + kBoardAt, board);
        r[at + kGroupAt] = group;
        put16(r, at + kFlagsAt, static_cast<uint16_t>(storage | type << 4));
        const std::string path = storage == 7 ? "" : "C:\\MSG\\" + tag.substr(0, 8);
        put_text(r, at + kPathAt, 56, path.c_str());
        put_text(r, at + kDescAt, 52, desc.c_str());
    };
    area(0, "NETMAIL", 1, 1, 0, 1, "Netmail");
    area(1, "BADMAIL", 2, 1, 0, 3, "Bad messages");
    area(2, "DUPES", 3, 1, 0, 4, "Duplicate messages");
    for (std::size_t n = 3; n < kAreas; ++n) {
        const Group& g = kEchoGroups[n % 9];
        const std::string tag = std::string(g.prefix) + "." + kTopics[n / 9 % 8] + (n < 75 ? "" : std::to_string(n));
        // Storage by turns: JAM, Squish, Hudson boards 4 to 40, *.MSG, passthrough.
        static constexpr uint8_t kStorage[] = {3, 2, 0, 3, 1, 3, 7};
        const uint8_t storage = kStorage[n % 7];
        const uint16_t board = storage == 0 ? static_cast<uint16_t>(4 + n / 7 % 37) : kNoBoard;
        area(n, tag, board, g.index, storage, n % 50 == 7 ? 2 : 0,
             std::string(g.prefix) + " echo " + std::to_string(n));
    }
    put16(r, 297 * kAreaLen + kBoardAt, kDeletedBoard);  // one area deleted
    return r;
}

Bytes fastecho_cfg() {
    // Group names A..Z, 36 bytes each; code page 437 text (octal 231, 0x99,
    // is Ö).
    static const char* const kGroups[26] = {"Fidonet backbone",
                                            "Local areas",
                                            "",
                                            "Regional echoes",
                                            "",
                                            "\231ffentliche Foren",
                                            "Programming",
                                            "",
                                            "",
                                            "Net 2448 local",
                                            "",
                                            "",
                                            "Amiga and Atari",
                                            "",
                                            "",
                                            "Points only",
                                            "",
                                            "",
                                            "Sysops only",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "Test areas"};
    Bytes groups(26 * 36);
    for (std::size_t i = 0; i < 26; ++i) put_text(groups, i * 36, 36, kGroups[i]);

    // Two system addresses (2:2448/100 and 2:2448/101, zone, net, node and
    // point first in each 42-byte entry); the other 30 are not set.
    Bytes akas(32 * 42);
    for (uint16_t a = 0; a < 2; ++a) {
        put16(akas, a * 42u, 2);
        put16(akas, a * 42u + 2, 2448);
        put16(akas, a * 42u + 4, static_cast<uint16_t>(100 + a));
    }
    Bytes ext;
    add_block(ext, 7, akas);
    add_block(ext, 3, Bytes(57, 0xEE));  // a block of a type mendrix skips
    add_block(ext, 12, groups);

    Bytes f(kHeaderSize);
    put16(f, kRevision, 6);
    put16(f, kNodeCount, kNodes);
    put16(f, kAreaCount, kAreas);
    put16(f, kMailerBits, 1);  // FrontDoor
    put16(f, kAreaRecLen, kAreaLen);
    put16(f, kNodeRecLen, kNodeLen);
    put32(f, kExtLen, static_cast<uint32_t>(ext.size()));
    f.insert(f.end(), ext.begin(), ext.end());
    f.resize(f.size() + std::size_t{kNodes} * kNodeLen);
    const Bytes areas = area_records();
    f.insert(f.end(), areas.begin(), areas.end());
    return f;
}

Bytes setup_fd() {
    static const char* const kUsers[10] = {
        "Hanna Vogt", "J\x81rgen K\x94hler", "Sysop", "Mira Lindqvist", "Tobias Brandt", "Point 1",
        "Point 2",    "Elena Marquardt",     "Guest", "Ren\x82 Faber"};
    Bytes b(14699);
    for (std::size_t i = 0; i < 10; ++i) put_text(b, 10069 + 45 * i, 45, kUsers[i]);
    return b;
}

// One box of MENDRIX.HLP: the 4-byte head (block number, top row, left
// column, a reserved byte), then the framed lines in code page 437, each
// ended by a line feed; the line starting with '\xC8' (the lower left
// corner) ends the block.
void add_help_box(Bytes& f, int8_t number, uint8_t top, uint8_t left, const std::string& title,
                  const std::vector<std::string>& lines) {
    constexpr std::size_t kInner = 48;
    f.push_back(static_cast<uint8_t>(number));
    f.push_back(top);
    f.push_back(left);
    f.push_back(0);
    auto add_line = [&](const std::string& line) {
        f.insert(f.end(), line.begin(), line.end());
        f.push_back('\n');
    };
    const std::string head = " " + title + " ";
    std::string top_line = "\xC9\xCD";
    top_line += head;
    top_line.append(kInner - 2 - head.size(), '\xCD');
    add_line(top_line + "\xBB");
    for (const std::string& text : lines) {
        std::string line = "\xBA ";
        line += text;
        line.resize(kInner, ' ');
        add_line(line + "\xBA");
    }
    add_line(std::string("\xC8").append(kInner - 1, '\xCD').append("\xBC"));
}

Bytes mendrix_hlp() {
    Bytes f;
    add_help_box(f, 1, 8, 16, "Listformat: templates",
                 {"This demo MENDRIX.HLP stands in for the one", "that comes with the conversion tool: there,",
                  "this box lists the templates of a list line", "(%e: zone and point information).", "",
                  "Block 1 of MENDRIX.HLP; any key closes it."});
    add_help_box(f, 2, 10, 16, "Group-Text: templates",
                 {"This demo MENDRIX.HLP stands in for the one", "that comes with the conversion tool: there,",
                  "this box lists the templates of the text", "written when the group changes.", "",
                  "Block 2 of MENDRIX.HLP; any key closes it."});
    return f;
}

bool write_file(const std::string& path, const Bytes& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

bool make_dirs(const std::string& dir) {
    for (std::size_t i = 1; i <= dir.size(); ++i) {
        if (i < dir.size() && dir[i] != '/') continue;
        std::string part = dir.substr(0, i);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || argv[1][0] == '\0' || (argc == 3 && argv[2][0] == '\0')) {
        std::fprintf(stderr, "usage: make_demo <directory> [<mendrix-directory>]\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (!make_dirs(dir)) {
        std::fprintf(stderr, "make_demo: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    for (auto [name, bytes] : {std::pair{"/FASTECHO.CFG", fastecho_cfg()}, std::pair{"/SETUP.FD", setup_fd()}}) {
        if (!write_file(dir + name, bytes)) {
            std::fprintf(stderr, "make_demo: cannot write %s%s: %s\n", dir.c_str(), name, std::strerror(errno));
            return 1;
        }
    }
    std::printf("demo FastEcho directory written to %s\n", dir.c_str());
    if (argc == 3) {
        const std::string own = argv[2];
        if (!make_dirs(own) || !write_file(own + "/MENDRIX.HLP", mendrix_hlp())) {
            std::fprintf(stderr, "make_demo: cannot write %s/MENDRIX.HLP: %s\n", own.c_str(), std::strerror(errno));
            return 1;
        }
        std::printf("demo MENDRIX.HLP written to %s\n", own.c_str());
    }
    return 0;
}
