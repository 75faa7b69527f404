// FASTECHO.CFG (revision 6) laid out as FastEcho lays it out: the 4644-byte
// header with its counts, the extension area with one 36-byte name per
// group (the header counts them at 3816), the address block (42-byte
// entries) and the origin block (62-byte entries), then the node records
// and the area records (190 bytes each unless told).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mx::test {

struct FeArea {
    std::string tag;
    uint8_t group = 0;  // 0 = A
    uint16_t board = 0x4000;
    uint8_t storage = 3;  // JAM
    uint8_t type = 0;     // echomail
    std::string path = "C:\\MSG\\AREA";
    std::string description = "An echo area";
};

struct FastEchoFile {
    using Bytes = std::vector<uint8_t>;
    std::vector<std::string> groups = {"Fidonet backbone", "Local echoes", "Regional"};
    std::vector<std::string> akas = {"2:240/5000", "2:240/5001", "21:1/100"};
    std::vector<std::string> origins = {"Mendrix test system, Berlin", "Second origin line"};
    std::vector<std::string> nodes = {"2:240/1 Hubert Node SECRETPW ", "2:240/2 Second Node PASSWORD "};
    uint16_t node_len = 110;
    uint16_t area_len = 190;
    std::vector<FeArea> areas;
    int claimed = -1;  // the header's area count; -1: as many as `areas`

    static void put16(Bytes& b, std::size_t at, uint16_t v) {
        b.at(at) = static_cast<uint8_t>(v);
        b.at(at + 1) = static_cast<uint8_t>(v >> 8);
    }
    static void put32(Bytes& b, std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
    }
    // `text` NUL-terminated inside `width` bytes at `at`, as far as `b` reaches.
    static void put_text(Bytes& b, std::size_t at, std::size_t width, const std::string& text) {
        for (std::size_t i = 0; i < width && i < text.size() && at + i < b.size(); ++i)
            b[at + i] = static_cast<uint8_t>(text[i]);
    }

    static Bytes area_record(const FeArea& a, uint16_t len) {
        Bytes r(std::max<std::size_t>(len, 190), 0);
        put_text(r, 0, 51, a.tag);
        put16(r, 52, a.board);
        put16(r, 54, 7);   // conference
        put16(r, 56, 10);  // read security
        put16(r, 58, 20);  // write security
        r[60] = 1;         // AKA
        r[61] = a.group;
        put16(r, 62, static_cast<uint16_t>(a.storage | a.type << 4));
        put_text(r, 82, 55, a.path);
        put_text(r, 138, 51, a.description);
        // The bytes past the fields (a later version's) are not zero.
        for (std::size_t i = 190; i < r.size(); ++i) r[i] = 0xA5;
        r.resize(len);
        return r;
    }

    Bytes build() const {
        Bytes f(4644, 0);
        put16(f, 0, 6);
        put16(f, 6, static_cast<uint16_t>(nodes.size()));
        put16(f, 8, static_cast<uint16_t>(claimed < 0 ? areas.size() : static_cast<std::size_t>(claimed)));
        f[3816] = static_cast<uint8_t>(groups.size());
        put16(f, 3818, 1);  // FrontDoor
        put16(f, 4630, area_len);
        put16(f, 4638, node_len);
        auto block = [&f](uint16_t type, std::size_t entry, const std::vector<std::string>& texts) {
            const std::size_t at = f.size();
            f.resize(at + 6 + entry * texts.size(), 0);
            put16(f, at, type);
            put32(f, at + 2, static_cast<uint32_t>(entry * texts.size()));
            for (std::size_t i = 0; i < texts.size(); ++i) put_text(f, at + 6 + i * entry, entry - 1, texts[i]);
        };
        block(12, 36, groups);
        block(7, 42, akas);
        block(8, 62, origins);
        put32(f, 4640, static_cast<uint32_t>(f.size() - 4644));
        for (const std::string& n : nodes) {
            Bytes r(node_len, 0);
            for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>(n[i % n.size()]);
            f.insert(f.end(), r.begin(), r.end());
        }
        for (const FeArea& a : areas) {
            const Bytes r = area_record(a, area_len);
            f.insert(f.end(), r.begin(), r.end());
        }
        return f;
    }
};

}  // namespace mx::test
