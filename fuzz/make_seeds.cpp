// Writes the seed corpora of the fuzz targets into <dir>/<target>/, made by
// the program's own code: MENDRIX.CFG created and saved by the store (whole,
// cut after sections 5, 6, 7 and 8, and as small patch inputs that name
// records and damage headers), MENDRIX.HLP blocks, terminal key sequences
// and "tolvar.in" records.  The FastEcho and mailer seeds come from the demo
// maker (scripts/fuzz.sh adds them).
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/settings_text.h"
#include "platform/screen.h"
#include "platform/terminal.h"

using namespace mx;
using Bytes = std::vector<uint8_t>;

namespace {

std::string root;

void put(const std::string& target, const std::string& name, const Bytes& b) {
    const std::string dir = root + "/" + target;
    ::mkdir(dir.c_str(), 0755);
    std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!f) {
        std::perror(dir.c_str());
        std::exit(1);
    }
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}
void put_config(const std::string& name, const Bytes& b) {
    for (const char* t : {"config_load", "config_save", "section_walk", "area_list", "set_list", "text_roundtrip"})
        put(t, name, b);
}

Bytes slurp(const std::string& path) {
    Bytes out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return out;
}

Bytes raw(uint8_t flags, const Bytes& file, std::size_t cut) {
    Bytes b{flags};
    b.insert(b.end(), file.begin(), file.begin() + static_cast<long>(std::min(cut, file.size())));
    return b;
}

// Patch input: flags with bit 0, size, list keys, then (offset, bytes).
struct PatchInput {
    Bytes b;
    PatchInput(uint8_t flags, uint32_t size, const Bytes& keys) {
        b.push_back(static_cast<uint8_t>(flags | 1));
        for (int i = 0; i < 3; ++i) b.push_back(static_cast<uint8_t>(size >> (8 * i)));
        b.push_back(static_cast<uint8_t>(keys.size()));
        b.insert(b.end(), keys.begin(), keys.end());
    }
    PatchInput& at(uint32_t pos, const std::string& bytes) {
        for (int i = 0; i < 3; ++i) b.push_back(static_cast<uint8_t>(pos >> (8 * i)));
        b.push_back(static_cast<uint8_t>(bytes.size()));
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
};

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The same file as a patch input: its size and the runs of bytes where it
// differs from a new file.  A few KB stand for a whole file, which a target
// with a small input limit (text_roundtrip) would otherwise see cut short.
Bytes as_patches(uint8_t flags, const Bytes& file) {
    const Bytes fresh = cfg::new_config_image();
    PatchInput in(flags, file.size() == cfg::kFileSize ? 0 : static_cast<uint32_t>(file.size()), {});
    for (std::size_t i = 0; i < file.size();) {
        const uint8_t was = i < fresh.size() ? fresh[i] : 0;
        if (file[i] == was) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        while (n < 255 && i + n < file.size() && file[i + n] != (i + n < fresh.size() ? fresh[i + n] : 0)) ++n;
        in.at(static_cast<uint32_t>(i),
              std::string(file.begin() + static_cast<long>(i), file.begin() + static_cast<long>(i + n)));
        i += n;
    }
    return in.b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds <corpus dir>\n");
        return 2;
    }
    root = argv[1];
    ::mkdir(root.c_str(), 0755);

    // MENDRIX.CFG as the store creates it and saves it.
    const std::string dir = root + "/.work";
    ::mkdir(dir.c_str(), 0755);
    cfg::store().path = dir + "/MENDRIX.CFG";
    std::remove(cfg::store().path.c_str());
    cfg::create_config();
    const Bytes created = slurp(cfg::store().path);
    const char name[] = "Sysop Name";
    std::copy(name, name + sizeof name, cfg::store().section3.begin() + 3);
    cfg::save_config();
    const Bytes saved = slurp(cfg::store().path);

    put_config("created", raw(0, created, created.size()));
    put_config("saved", raw(0, saved, saved.size()));
    put_config("saved_patches", as_patches(0, saved));
    put_config("saved_area_kind", raw(2, saved, saved.size()));
    for (uint32_t cut : {0u, 362u, 808u, 14584u, 271120u, 667396u, 700000u}) {
        put_config("cut_" + std::to_string(cut), raw(0, saved, cut));
        if (cut != 0)  // (size 0 in a patch input keeps the whole length)
            put_config("cut_" + std::to_string(cut) + "_patches",
                       as_patches(0, Bytes(saved.begin(), saved.begin() + cut)));
    }
    // Bytes after section 9, as a file transfer pads a file.
    Bytes padded = saved;
    padded.insert(padded.end(), 36, 0x1A);
    put_config("padded", raw(0, padded, padded.size()));
    put_config("padded_patches", as_patches(0, padded));

    // Keys: 0 Down, 1 Up, 2 PgDn, 3 PgUp, 6 Del, 7 'y', 10 Enter.
    const uint32_t s6 = 814, s7 = 14590, s8 = 271126, s9 = 667402;
    put_config("names", PatchInput(0, 0, {0, 0, 6, 7})
                            .at(s6 + 12, "Board one")
                            .at(s7, "Area list one")
                            .at(s7 + 1006, "Unused")
                            .at(s8, "Group set one")
                            .at(s8 + 1554, "!damaged")
                            .at(s9, "AREA.TAG")
                            .at(s9 + 430, "unused")
                            .b);
    put_config("names_area_kind", PatchInput(2, 0, {2, 2, 0, 6, 7, 3}).at(s9, "AREA.TAG").at(s9 + 114, "\x05").b);
    put_config("repairs", PatchInput(0, 0, {6, 8, 10})
                              .at(s8 + 114, "\x07")
                              .at(s8 + 65, "\x09")
                              .at(s8 + 1554 * 3, std::string(60, 'x'))
                              .b);
    put_config("short_file", PatchInput(0, 14584, {}).b);
    put_config("header_loop", PatchInput(0, 0, {}).at(271120 + 2, std::string("\x10\x42\x04\x00", 4)).b);
    put_config("header_past_end", PatchInput(0, 0, {}).at(14584 + 2, std::string("\xff\xff\xff\x00", 4)).b);
    put_config("header_renumbered", PatchInput(2, 0, {}).at(667396, "\x08").b);

    // Records of every kind in use, with values of every field type, made by
    // a load of their text; the text itself seeds the load of texts.
    const std::string settings =
        "system.name = \"Sysop Name\"\nsystem.loglevel = 3\nbrisko.exclude = \"CZ\"\n"
        "netmail.area = \"REPORTS\"\nbbs.use_qwk_mode = Y\nmailer.sort_by = \"Boardnumber\"\n"
        "mailer.board[1].name = \"LOCAL.SYSOP\"\nmailer.board[1].users = \"X-X-------\"\n"
        "mailer.free_board_name = \"Unused\"\narealist[1].comment = \"All areas\"\n"
        "arealist[1].path_name = \"C:\\\\LISTS\\\\ALL.TXT\"\narealist[1].listformat = \"%t %d\"\n"
        "arealist[1].sort_by = \"Group\"\narealist[1].include_groups = \"AB\"\n"
        "ra.group[1].comment = \"Fidonet\"\nra.group[1].read_flags = \"XO------ -------- -------- -------X\"\n"
        "ra.group[1].valid_for_fe_groups = \"A\"\nra.group[1].status = \"Read-Only\"\n"
        "wme.group[1].flags_goto = \"A-C-----------------------1----6\"\nsbbs.group[1].group = \"C\"\n"
        "ra.area[2].areatag = \"FIDO.SYSOP\"\nra.area[2].days_old = 300\nra.users[2] = 1\n";
    Bytes full = cfg::new_config_image();
    std::vector<cfg::TextError> errors;
    const std::string loadable = settings.substr(0, settings.rfind("ra.users"));
    if (!cfg::load_settings(loadable, full, errors)) {
        std::fprintf(stderr, "fuzz_make_seeds: the settings seed does not load\n");
        return 1;
    }
    put_config("every_kind", raw(0, full, full.size()));
    put_config("every_kind_patches", as_patches(0, full));
    put("text_roundtrip", "settings_text", text(std::string("\x04") + settings));
    put("text_roundtrip", "dump_text", text(std::string("\x04") + cfg::dump_settings(full)));

    // MENDRIX.HLP: byte 0 picks the block, then the file.
    std::string box1 =
        std::string("\x01\x05\x0a\x00", 4) + "\xC9\xCD\xCD\xCD\xBB\r\n\xBA %e \xBA\r\n\xC8\xCD\xCD\xCD\xBC\r\n";
    std::string box2 = std::string("\x02\x14\x3c\x00", 4) + "\xDA\xC4\xC4\xBF\n\xB3%t\xB3\n\xC8\xC4\xC4\xD9\n";
    put("help", "two_blocks", text(std::string("\x02") + box1 + box2));
    put("help", "low_right",
        text(std::string("\x01") + std::string("\x01\x18\x4e\x00", 4) + "\xC9\xCD\xCD\xBB\n\xC8\xCD\xCD\xBC\n"));
    put("help", "no_bottom", text(std::string("\x01") + std::string("\x01\x01\x01\x00", 4) + "line\nline\n"));

    // Terminal input: keys as xterm, the linux console and tmux send them.
    put("keydecode", "cursor",
        text(std::string("\x00", 1) + "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOH\x1bOF\x1b[5~\x1b[6~\x1b[2~\x1b[3~"));
    put("keydecode", "functions",
        text(std::string("\x03") + "\x1bOP\x1bOQ\x1b[21~\x1b[Z\x1b[[A\x1b[1;5A\x1b"
                                   "0\x1b"
                                   "1\x1b"
                                   "2"));
    put("keydecode", "mouse",
        text(std::string("\x02") + "\x1b[<0;12;3M\x1b[<0;12;3m\x1b[<64;5;6M\x1b[<65;80;25M\x1b[M \x2c\x23" +
             "\x1b[M\x60!!"));
    put("keydecode", "text",
        text(std::string("\x01") + "abc \xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\r\n\x7f\x08\t\x1b\x1b"
                                   "x\xe2\x82\xac"));

    // "tolvar.in": records of 172 bytes, one cut short.
    auto record = [](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                     const std::string& e, const std::string& ref) {
        auto pad = [](std::string s, std::size_t n) {
            s.resize(n, ' ');
            return s;
        };
        return pad("", 16) + pad(a, 8) + pad(b, 60) + pad(c, 4) + pad(d, 8) + pad(e, 60) + pad(ref, 16);
    };
    std::string in = record("00000001", "abc", "0001", "00000002", "ECHO.ONE", "0000000000000001") +
                     record("00000256", "ABD", "0256", "0000001 ", "ECHO.TWO", "9999999900000002") +
                     record("00000256", "ABD", "0256", "0000001 ", "ECHO.TWO", "1111111100000002");
    put("sort", "three", text(in));
    put("sort", "short_last", text(in + "0000000000000000000001"));
    put("sort", "empty", {});
    return 0;
}
