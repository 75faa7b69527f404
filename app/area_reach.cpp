/*
 * Joins the group and area sets of a MENDRIX.CFG image with FastEcho's area table, and turns the
 * result into a tab-separated listing or into findings about sets that match nothing. read_sets
 * comes first: areas_text and reach_findings both take its result beside an area table the caller
 * has filled, and neither does input or output of its own. Tags meet through one folded key and
 * groups through an index from 0 to 25, and a deleted area matches no set in either. The edit
 * distance only ranks the tags suggested in a finding; it decides no match.
 */
#include "app/area_reach.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "config/catalogue.h"
#include "config/codec.h"
#include "config/config.h"
#include "config/settings_text.h"

namespace mx::areas {

namespace {

// Only the 26 ASCII letters change ('a' 97 becomes 'A' 65). Other bytes, such as the accented
// letters of code page 437, stay as they are whatever the locale, so tags differing in those
// remain different.
char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The records of section 8 or 9 where a complete file has them.
cfg::ConstBytes set_records(cfg::ConstBytes f, uint8_t number) {
    // Section numbers count from 1 and the table from 0, so `number` must not be 0.
    const cfg::SectionInfo& s = cfg::kSections[number - 1u];
    // The length is tested first, so the header is looked at only in a file that reaches the next
    // section. The number and the stored offset of the next header must then both agree with the
    // table; otherwise the result is empty, which read_sets takes as an unread section.
    if (f.size() < s.next_header || f[s.header_at] != s.number || cfg::get_u32(f, s.header_at + 2) != s.next_header)
        return {};
    return cfg::field(f, s.header_at + cfg::kHeaderSize, s.data_size);
}

std::string quote(const std::string& text, bool ascii = false) { return cfg::text::quoted(text, ascii); }
void append_quoted(std::string& out, const std::string& text) { out += cfg::text::quoted(text); }

// Index 0 gives "A", 25 gives "Z" and 26 gives "#26". The unknown case must come first, as the
// index means nothing then.
std::string group_column(const fe::Area& a) {
    if (!a.group_known()) return "?";
    if (a.group < 26) return std::string(1, static_cast<char>('A' + a.group));
    std::string index = "#";
    index += std::to_string(a.group);
    return index;
}

std::string type_column(const fe::Area& a) {
    if (!a.flags_known()) return "?";
    switch (a.type()) {
    case fe::kEchomail: return "echomail";
    case fe::kNetmail: return "netmail";
    case fe::kLocal: return "local";
    case fe::kBadmail: return "badmail";
    case fe::kDupes: return "dupes";
    default: return std::to_string(a.type());
    }
}

std::string storage_column(const fe::Area& a) {
    if (!a.flags_known()) return "?";
    switch (a.storage()) {
    case fe::kHudson: return "hudson";
    case fe::kMsg: return "msg";
    case fe::kSquish: return "squish";
    case fe::kJam: return "jam";
    case fe::kPassthrough: return "passthrough";
    default: return std::to_string(a.storage());
    }
}

// The deleted test comes before the number, or a deleted area would be listed with its flag bit as
// part of a large board number.
std::string board_column(const fe::Area& a) {
    if (!a.board_known()) return "?";
    if (a.deleted()) return "deleted";
    if (a.board == fe::kBoardNone) return "none";
    return std::to_string(a.board);
}

// `name` picks the text to quote, so group sets and area sets share one layout.
template <class Set, class Name>
void append_sets(std::string& out, const std::vector<const Set*>& sets, Name name) {
    if (sets.empty()) out += '-';
    for (const Set* s : sets) {
        // The separator depends on the pointer differing from the first one, so a list must not
        // hold the same set twice.
        if (s != sets.front()) out += ", ";
        out += std::to_string(s->slot);
        out += ' ';
        append_quoted(out, name(*s));
    }
}

// Joins letters for a sentence: C alone gives "C", and A, C, F give "A, C or F". No letters give
// an empty text.
std::string letters(const std::vector<char>& groups) {
    std::string out;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0) out += i + 1 == groups.size() ? " or " : ", ";
        out += groups[i];
    }
    return out;
}

std::string n_areas(std::size_t n) { return std::to_string(n) + (n == 1 ? " area" : " areas"); }

}  // namespace

std::string tag_key(std::string tag) {
    for (char& c : tag) c = fold(c);
    return tag;
}

TagDistance::TagDistance(const std::string& tag) : tag_(tag) {
    // A mask has 64 bits and a shift by 64 or more is undefined. For an empty or longer tag the
    // masks stay zero, and to() answers without them.
    if (tag_.size() > 64 || tag_.empty()) return;
    // For the tag "ABA" the mask of A is binary 101 and that of B is 010.
    for (std::size_t i = 0; i < tag_.size(); ++i) peq_[static_cast<uint8_t>(fold(tag_[i]))] |= uint64_t{1} << i;
}

// Bit-parallel (one machine word holds a column of the table for a tag of
// up to 64 characters, as an area set's 50-byte field keeps it); a longer
// tag goes through the plain table.
unsigned TagDistance::to(const std::string& t) const {
    const std::size_t m = tag_.size();
    // Every character of `t` is then an insertion. Returning here also keeps the shift by m - 1
    // below valid.
    if (m == 0) return static_cast<unsigned>(t.size());
    if (m > 64) {
        // One row is enough: row[i] is the distance from the first i characters of the tag to the
        // part of `t` read so far. `diag` keeps the previous row's value at i - 1, which the loop
        // has already overwritten.
        std::vector<unsigned> row(m + 1);
        for (std::size_t i = 0; i <= m; ++i) row[i] = static_cast<unsigned>(i);
        for (std::size_t j = 1; j <= t.size(); ++j) {
            unsigned diag = row[0];
            row[0] = static_cast<unsigned>(j);
            for (std::size_t i = 1; i <= m; ++i) {
                const unsigned up = row[i];
                row[i] = std::min({row[i] + 1, row[i - 1] + 1, diag + (fold(tag_[i - 1]) == fold(t[j - 1]) ? 0u : 1u)});
                diag = up;
            }
        }
        return row[m];
    }
    const uint64_t last = uint64_t{1} << (m - 1);
    // Bit i of `pv` or `mv` says that the column rises or falls by 1 at character i of the tag.
    // The first column counts 0 to m, so all its steps rise and the score starts at m. A full word
    // is a case of its own because a shift by 64 is undefined.
    uint64_t pv = m == 64 ? ~uint64_t{0} : (uint64_t{1} << m) - 1, mv = 0;
    unsigned score = static_cast<unsigned>(m);
    for (char c : t) {
        const uint64_t eq = peq_[static_cast<uint8_t>(fold(c))];
        const uint64_t xv = eq | mv;
        // The carry of the addition takes a match down through a run of rising steps, which
        // replaces the loop over the rows. Carries only move upwards, so stray bits above the
        // tag's last one cannot disturb the score.
        const uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
        uint64_t ph = mv | ~(xh | pv);
        uint64_t mh = pv & xh;
        // `ph` and `mh` are the steps from the previous column to this one, and the last bit is
        // the bottom row, whose value is the distance. This must be read before the shifts below.
        // From "AB" to "AC" the score starts at 2, falls to 1 at A and stays 1 at C.
        if (ph & last) ++score;
        else if (mh & last) --score;
        // The 1 shifted in is the top row's step: each character of `t` costs one more against an
        // empty tag. Without it the tag could begin to match anywhere in `t` for nothing.
        ph = ph << 1 | 1;
        mh <<= 1;
        pv = mh | ~(xv | ph);
        mv = ph & xv;
    }
    return score;
}

// The distance is the same both ways, so the shorter tag gets the masks; the slower table is
// needed only when both are over 64 characters.
unsigned tag_distance(const std::string& a, const std::string& b) {
    return a.size() <= b.size() ? TagDistance(a).to(b) : TagDistance(b).to(a);
}

Sets read_sets(cfg::ConstBytes file) {
    Sets out;
    const cfg::ConstBytes groups = set_records(file, cfg::kGroupSets.section);
    const cfg::ConstBytes tags = set_records(file, cfg::kAreaSets.section);
    // These flags tell a section that was read but has no set in use from one that could not be
    // read; list_areas reports only the latter.
    out.group_section = !groups.empty();
    out.area_section = !tags.empty();
    const cfg::Place& name = cfg::name_entry(cfg::kGroupSets).place_in(false);
    const cfg::Place& tag = cfg::name_entry(cfg::kAreaSets).place_in(true);
    const cfg::Place& fe_groups = cfg::entry("ra.valid_for_fe_groups").place;
    for (unsigned i = 0; i < cfg::kRecordsPerSection; ++i) {
        const cfg::ConstBytes g = cfg::field(groups, std::size_t{i} * cfg::kGroupSetSize, cfg::kGroupSetSize);
        // The size is tested first, so the record checks see only views of full length.
        if (g.size() == cfg::kGroupSetSize && !cfg::record_damaged(cfg::kGroupSets, g) &&
            cfg::record_in_use(cfg::kGroupSets, g)) {
            GroupSet s;
            // The slot comes from the record's position, not from the count of sets kept: records
            // 0 and 2 in use give slots 1 and 3.
            s.slot = i + 1;
            s.name = cfg::text_of(name, g);
            const auto chosen = cfg::groups_of(fe_groups, g);
            std::copy_n(chosen.begin(), s.groups.size(), s.groups.begin());
            out.group_sets.push_back(std::move(s));
        }
        const cfg::ConstBytes a = cfg::field(tags, std::size_t{i} * cfg::kAreaSetSize, cfg::kAreaSetSize);
        if (a.size() == cfg::kAreaSetSize && !cfg::record_damaged(cfg::kAreaSets, a) &&
            cfg::record_in_use(cfg::kAreaSets, a))
            out.area_sets.push_back(AreaSet{i + 1, cfg::text_of(tag, a)});
    }
    return out;
}

std::string areas_text(const fe::AreaTable& table, const std::array<std::string, 26>& group_names, const Sets& sets) {
    // The area sets by folded tag and the group sets by group, so that each
    // area costs a lookup rather than a pass over every set.
    std::unordered_map<std::string, std::vector<const AreaSet*>> by_tag;
    // The maps hold pointers into `sets`, which must stay unchanged while they are used. Sets
    // naming the same tag are all kept, in their order in `sets`.
    for (const AreaSet& s : sets.area_sets) by_tag[tag_key(s.tag)].push_back(&s);
    std::array<std::vector<const GroupSet*>, 26> by_group;
    for (const GroupSet& s : sets.group_sets)
        for (std::size_t g = 0; g < 26; ++g)
            if (s.groups[g]) by_group[g].push_back(&s);

    std::string out = kFormatLine;
    out += "\n# area\ttag\tgroup\tgroup_name\ttype\tstorage\tboard\tgroup_sets\tarea_sets\n";
    // Areas without a match point at these empty lists, for which append_sets writes "-".
    static const std::vector<const GroupSet*> kNoGroupSets;
    static const std::vector<const AreaSet*> kNoAreaSets;
    for (const fe::Area& a : table.areas) {
        const bool live = !a.deleted();
        // lettered_group() guards the index, as `by_group` has only 26 entries.
        const auto* gs = live && a.lettered_group() ? &by_group[a.group] : &kNoGroupSets;
        const auto* as = &kNoAreaSets;
        if (live && !a.tag.empty())
            if (auto it = by_tag.find(tag_key(a.tag)); it != by_tag.end()) as = &it->second;
        out += std::to_string(a.number + 1u);
        out += '\t';
        append_quoted(out, a.tag);
        out += '\t';
        out += group_column(a);
        out += '\t';
        append_quoted(out, a.lettered_group() ? group_names[a.group] : std::string());
        out += '\t';
        out += type_column(a);
        out += '\t';
        out += storage_column(a);
        out += '\t';
        out += board_column(a);
        out += '\t';
        append_sets(out, *gs, [](const GroupSet& s) -> const std::string& { return s.name; });
        out += '\t';
        append_sets(out, *as, [](const AreaSet& s) -> const std::string& { return s.tag; });
        out += '\n';
    }
    return out;
}

// Findings come out with all area sets first, then the group sets, each in the order of `sets`.
std::vector<cfg::Finding> reach_findings(const fe::AreaTable& table, const Sets& sets) {
    std::vector<cfg::Finding> out;
    const std::string of_all = " of the " + n_areas(table.areas.size()) + " in FASTECHO.CFG";
    const std::string lead = "reaches no FastEcho area: ";

    std::array<bool, 26> group_held{};
    std::unordered_set<std::string> live_tags, deleted_tags;
    std::vector<std::string> candidates;  // live tags as spelled, each key once, in file order
    for (const fe::Area& a : table.areas) {
        if (a.deleted()) {
            // Deleted tags are kept apart so that a finding can say the area is deleted rather
            // than absent. A tag that a live area also has counts as reached, because the live
            // tags are asked first.
            deleted_tags.insert(tag_key(a.tag));
            continue;
        }
        if (a.lettered_group()) group_held[a.group] = true;
        // The insertion succeeds only for a new key, so "Foo" followed by "FOO" leaves one
        // candidate, spelled "Foo".
        if (!a.tag.empty() && live_tags.insert(tag_key(a.tag)).second) candidates.push_back(a.tag);
    }

    const cfg::Entry& tag_entry = cfg::name_entry(cfg::kAreaSets);
    for (const AreaSet& s : sets.area_sets) {
        const std::string key = tag_key(s.tag);
        if (live_tags.count(key)) continue;
        std::string what = lead;
        if (deleted_tags.count(key)) {
            what += "the area tagged " + quote(s.tag, true) + " is deleted (" + n_areas(table.areas.size()) +
                    " in FASTECHO.CFG)";
        } else {
            what += "none" + of_all + " is tagged " + quote(s.tag, true);
            // The three closest tags, the nearer first, then in file order.
            const TagDistance from(s.tag);
            std::vector<std::pair<unsigned, std::size_t>> best;
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                const unsigned d = from.to(candidates[i]);
                // With three kept, a tie with the last is passed over, so the earlier area wins.
                // Distances 4, 2, 4, 3 in file order end as 2, 3 and the first 4.
                if (best.size() == 3 && d >= best.back().first) continue;
                best.insert(std::upper_bound(best.begin(), best.end(), std::pair{d, i}), {d, i});
                if (best.size() > 3) best.pop_back();
            }
            for (std::size_t i = 0; i < best.size(); ++i)
                what += (i == 0 ? "; the closest there: " : ", ") + quote(candidates[best[i].second], true);
        }
        out.push_back({cfg::entry_key(tag_entry, s.slot, true), std::move(what)});
    }

    const cfg::Entry& groups_entry = cfg::entry("ra.valid_for_fe_groups");
    for (const GroupSet& s : sets.group_sets) {
        std::vector<char> ticked;
        bool reaches = false;
        for (std::size_t g = 0; g < 26; ++g) {
            if (!s.groups[g]) continue;
            ticked.push_back(static_cast<char>('A' + g));
            reaches = reaches || group_held[g];
        }
        // One ticked group that holds a live area is enough, and a set with nothing ticked gives
        // no finding.
        if (ticked.empty() || reaches) continue;
        out.push_back(
            {cfg::entry_key(groups_entry, s.slot, false), lead + "none" + of_all + " is in group " + letters(ticked)});
    }
    return out;
}

}  // namespace mx::areas
