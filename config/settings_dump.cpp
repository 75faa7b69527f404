// The dump of MENDRIX.CFG as text (config/settings_text.h).
#include <cstring>
#include <map>

#include "config/codec.h"
#include "config/settings_text.h"
#include "config/settings_text_parts.h"

namespace mx::cfg {

using namespace text;

namespace {

constexpr std::size_t kRawPerLine = 16;

std::string render_line(std::string_view key, const Rendered& r) {
    std::string line(key);
    line += " = ";
    line += r.text ? quoted(r.value) : r.value;
    return line;
}

// The lines of a dump in blocks: one block per key of sections 1 to 5 and
// one per record prefix ("ra.group[", "raw[", ...).  A block's lines are
// added in record (or offset) order and, within a record, in name order,
// so the blocks in key order give all keys in order, record numbers
// compared as numbers.
struct Lines {
    using Blocks = std::map<std::string, std::vector<std::string>, std::less<>>;
    Blocks blocks;
    Blocks::iterator last = blocks.end();  // the block of the line before: most lines follow one of theirs
    void add(std::string_view block, std::string line) {
        if (last == blocks.end() || last->first != block) {
            last = blocks.find(block);
            if (last == blocks.end()) last = blocks.emplace(std::string(block), std::vector<std::string>{}).first;
        }
        last->second.push_back(std::move(line));
    }
};

// The fields of one record (or section) into lines, and the values into
// `g`; whether any line was added.
bool dump_fields(Lines& out, const std::vector<const Entry*>& entries, ConstBytes from, MutBytes into,
                 const RecordKind* k, unsigned record) {
    const bool area_set = k && k->area_set;
    bool added = false;
    for (const Entry* e : entries) {
        const Place& p = e->place_in(area_set);
        const std::optional<Rendered> r = render_value(*e, p, from);
        if (!r) continue;
        std::string why;
        if (!apply_value(*e, p, r->value, into, why)) continue;  // its bytes go raw
        const std::string key = entry_key(*e, record + 1, area_set);
        const std::size_t bracket = key.find('[');
        out.add(bracket == std::string::npos ? std::string_view(key) : std::string_view(key).substr(0, bracket + 1),
                render_line(key, *r));
        added = true;
    }
    return added;
}

// The first offset from `i` on where `a` and `b` (of one length) differ,
// or their length.  Most of a file is what a new one holds: equal stretches
// are passed a block at a time.
std::size_t next_difference(ConstBytes a, ConstBytes b, std::size_t i) {
    for (const std::size_t block : {std::size_t{4096}, std::size_t{64}})
        while (i + block <= a.size() && std::memcmp(a.data() + i, b.data() + i, block) == 0) i += block;
    while (i < a.size() && a[i] == b[i]) ++i;
    return i;
}

// Free special boards carry "Unused" once the program has saved the file,
// zeros before: one line says which, raw lines give the others.  The line
// stands whenever a load could name the boards (the section usable in the
// new file it starts from), so that a load never names them on its own.
// Whether the line was written.
bool dump_free_board_name(Lines& out, ConstBytes f, Bytes& g) {
    if (!section_usable(f, 6) && !section_usable(g, 6)) return false;
    std::size_t unused = 0, zero = 0;
    for (unsigned i = 0; i < kRecordsPerSection && section_usable(f, 6); ++i) {
        const ConstBytes rec = record_bytes(f, kSpecialBoards, i);
        if (record_in_use(kSpecialBoards, rec)) continue;
        unused += board_named_unused(rec);
        zero += board_name_zero(rec);
    }
    if (unused > zero) name_free_boards(g);
    out.add(kFreeNameKey, std::string(kFreeNameKey) + " = " + quoted(unused > zero ? kUnused : ""));
    return true;
}

// A load of lines of sections 1 to 6 sets the format marker before them;
// where no line gives the marker, raw lines give the file's bytes back over
// the marker the load sets.
void model_marker(ConstBytes f, Bytes& g) {
    const Entry& marker = entry("file.format_marker");
    if (section_usable(f, 1) && render_value(marker, marker.place, section_data(f, 1))) return;
    mark_saved(section_data(MutBytes(g), 1));
}

}  // namespace

// ---- Dump ------------------------------------------------------------------------

std::string dump_settings(ConstBytes f) {
    Lines out;
    // What the lines give back is built up in `g`, from a new file of the
    // same length; every byte where the file differs from it is a raw line.
    // (`g` keeps its storage from one dump to the next.)
    static const Bytes fresh = new_config_image();
    static thread_local Bytes g;
    copy_into(g, fresh);
    g.resize(f.size(), 0);
    if (f.size() != kFileSize) out.add(kSizeKey, std::string(kSizeKey) + " = " + std::to_string(f.size()));

    // Whether the lines set anything of sections 1 to 6: a load of them then
    // does what a form's save does first (config/settings_load.cpp).
    bool saves = false;
    const bool marker_place = section_usable(g, 1);
    for (uint8_t s = 1; s <= 5; ++s)
        if (section_usable(f, s))
            saves |= dump_fields(out, single_entries(s), section_data(f, s), section_data(MutBytes(g), s), nullptr, 0);

    for (const RecordKind* k : kRecordKinds) {
        if (!section_usable(f, k->section)) continue;
        const std::vector<const Entry*>& entries = record_entries(*k);
        for (unsigned i = 0; i < kRecordsPerSection; ++i) {
            const ConstBytes rec = record_bytes(f, *k, i);
            // A record the lists would clear, or one its form would not
            // keep (an area list without its path), goes raw: a load of
            // its lines would refuse it.
            if (!record_in_use(*k, rec) || !record_sound(*k, rec) || missing_required(*k, rec)) continue;
            saves |= dump_fields(out, entries, rec, record_bytes(MutBytes(g), *k, i), k, i) && k->section <= 6;
        }
    }

    saves |= dump_free_board_name(out, f, g);
    if (saves && marker_place) model_marker(f, g);

    for (std::size_t i = next_difference(f, g, 0); i < f.size(); i = next_difference(f, g, i)) {
        std::string line;
        line.reserve(16 + 3 * kRawPerLine);
        line.append("raw[").append(std::to_string(i)).append("] =");
        for (std::size_t n = 0; n < kRawPerLine && i < f.size() && f[i] != g[i]; ++n, ++i) {
            line.push_back(' ');
            append_hex(line, f[i]);
        }
        out.add("raw[", std::move(line));
    }

    std::string text(kTextFormatLine);
    text.push_back('\n');
    std::size_t total = text.size();
    for (const auto& [block, lines] : out.blocks)
        for (const std::string& l : lines) total += l.size() + 1;
    text.reserve(total);
    for (const auto& [block, lines] : out.blocks)
        for (const std::string& l : lines) {
            text += l;
            text.push_back('\n');
        }
    return text;
}

}  // namespace mx::cfg
