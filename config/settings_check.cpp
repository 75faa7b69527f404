// The checks of MENDRIX.CFG that --check reports (config/settings_text.h).
#include "config/codec.h"
#include "config/settings_text.h"
#include "config/settings_text_parts.h"

namespace mx::cfg {

using namespace text;

// ---- Check -----------------------------------------------------------------------

namespace {

using Findings = std::vector<Finding>;

void add(Findings& out, std::string where, std::string what) { out.push_back({std::move(where), std::move(what)}); }

// The container: each header where a complete file has it, and the length.
void check_container(ConstBytes f, Findings& out) {
    for (const SectionInfo& s : kSections) {
        // A section whose header does not fit ends the comparison without a finding; the length
        // test below judges a short file. A file of exactly 14584 bytes stops here at section 7.
        if (f.size() < s.header_at + kHeaderSize) break;
        const uint8_t n = f[s.header_at];
        const uint32_t next = get_u32(f, s.header_at + 2);
        if (n != s.number || next != s.next_header)
            add(out, "section " + std::to_string(s.number),
                "the header at " + std::to_string(s.header_at) + " names section " + std::to_string(n) +
                    " and the next header at " + std::to_string(next) + "; a complete file has section " +
                    std::to_string(s.number) + " there, next header at " + std::to_string(s.next_header));
    }
    // Index 6 is section 7, so these lengths are a complete file or one that ends right after
    // section 6, 7 or 8, before the next header.
    const bool whole_sections = f.size() == kFileSize || f.size() == kSections[6].header_at ||
                                f.size() == kSections[7].header_at || f.size() == kSections[8].header_at;
    if (whole_sections) return;
    std::string what = "is " + std::to_string(f.size()) + " bytes long";
    if (f.size() > kFileSize) {
        what += ", " + std::to_string(f.size() - kFileSize) + " bytes more than a complete file";
    } else {
        // The first section whose fixed end lies past the file's length is the one cut short. With
        // 300000 bytes, section 7 (ending at 271120) fits and section 8 (ending at 667396) does
        // not, so section 8 is named.
        for (const SectionInfo& s : kSections)
            if (f.size() < s.next_header) {
                what += "; it ends inside section " + std::to_string(s.number) + " (a complete file is " +
                        std::to_string(kFileSize) + " bytes; one may end after section 6, 7 or 8)";
                break;
            }
    }
    add(out, "MENDRIX.CFG", what);
}

// Values of sections 1 to 5, and the AKA against FastEcho's addresses.
void check_settings_sections(ConstBytes f, const FastEchoFacts* fe, Findings& out) {
    for (uint8_t s = 1; s <= 5; ++s) {
        if (!section_usable(f, s)) continue;
        const ConstBytes data = section_data(f, s);
        for (const Entry* e : single_entries(s))
            if (std::string why = value_problem(*e, e->place, data); !why.empty())
                add(out, entry_key(*e, 0, false), why);
    }
    // Without FastEcho's facts there is nothing to compare the AKA with; the value checks above
    // have run all the same.
    if (!fe || !section_usable(f, 5)) return;
    const Entry& aka_entry = entry("netmail.aka");
    const uint32_t aka = number_of(aka_entry.place, section_data(f, aka_entry.section));
    // Values from 100 up get no finding from this comparison. 32 to 99 are reported as beyond the
    // table, which leaves only 0 to 31 to index address_used further down.
    if (aka >= 100) return;
    if (aka >= 32) add(out, "netmail.aka", "AKA " + std::to_string(aka) + " lies beyond FastEcho's 32 addresses");
    else if (!fe->address_table)
        add(out, "netmail.aka",
            "FASTECHO.CFG holds no address table, so AKA " + std::to_string(aka) + " has no address");
    else if (!fe->address_used[aka])
        add(out, "netmail.aka", "FastEcho's address " + std::to_string(aka) + " is not set");
}

// One record in use: its values, what its form requires, and its FastEcho
// groups.
void check_record(const RecordKind& k, unsigned i, ConstBytes rec, const std::vector<const Entry*>& entries,
                  const FastEchoFacts* fe, Findings& out) {
    // Records are counted from 0 in the file but from 1 in keys, hence i + 1 here and below.
    if (const Entry* missing = missing_required(k, rec))
        add(out, entry_key(*missing, i + 1, k.area_set), "is empty: the form keeps no record without it");
    for (const Entry* e : entries) {
        const Place& p = e->place_in(k.area_set);
        if (std::string w = value_problem(*e, p, rec); !w.empty()) add(out, entry_key(*e, i + 1, k.area_set), w);
        // Group choices are compared only in set records, and only when FastEcho's facts were
        // given; other records get just the value check.
        if (fe && e->kind == Kind::Groups && k.rec == Rec::Set) {
            const auto chosen = groups_of(p, rec);
            // Index 0 stands for group A, so a chosen index 2 without a name is reported as group
            // C. Each such group gets its own finding.
            for (std::size_t g = 0; g < 26; ++g)
                if (chosen[g] && !fe->group_named[g])
                    add(out, entry_key(*e, i + 1, k.area_set),
                        std::string("FastEcho group ") + static_cast<char>('A' + g) + " has no name in FASTECHO.CFG");
        }
    }
}

// Sorts each record of the usable array sections into three cases: an unsound one gets a single
// finding and no further checks, a sound one in use goes through check_record, and a sound one not
// in use is passed over silently.
void check_records(ConstBytes f, const FastEchoFacts* fe, Findings& out) {
    for (const RecordKind* k : kRecordKinds) {
        if (!section_usable(f, k->section)) continue;
        const std::vector<const Entry*>& entries = record_entries(*k);
        for (unsigned i = 0; i < kRecordsPerSection; ++i) {
            const ConstBytes rec = record_bytes(f, *k, i);
            std::string why;
            if (!record_sound(*k, rec, &why)) {
                // Named by the prefix of its name's key.
                const Entry* name = &name_entry(*k);
                // The key ends in the entry's own name after a one-character separator, so a name
                // of 4 characters takes 5 off the end and leaves the part that stands for the
                // whole record.
                std::string where = entry_key(*name, i + 1, k->area_set);
                where.resize(where.size() - std::string_view(name->name).size() - 1);
                add(out, where, "the list clears this record: " + why);
                continue;
            }
            if (record_in_use(*k, rec)) check_record(*k, i, rec, entries, fe, out);
        }
    }
}

}  // namespace

// Collects findings in a fixed order: container, sections 1 to 5, then records. Each step runs
// whatever the one before it found, and an empty result means that none had anything to report. A
// null fe drops only the comparisons with FastEcho. The bytes are only read: a record that
// load_list_names would zero is merely reported here.
std::vector<Finding> check_settings(ConstBytes f, const FastEchoFacts* fe) {
    Findings out;
    check_container(f, out);
    check_settings_sections(f, fe, out);
    check_records(f, fe, out);
    return out;
}

}  // namespace mx::cfg
