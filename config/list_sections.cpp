/*
 * Opens one of the array sections for its list and turns the section's records into names. The
 * offset that open_list_section returns is where load_list_names starts reading, so the section
 * has to be found or appended first. Both steps may write to the file of the store in use: a
 * missing section is added, and damaged records are zeroed there as well as in memory.
 */
#include "config/list_sections.h"

#include <algorithm>
#include <cstring>

#include "config/codec.h"
#include "config/config.h"
#include "platform/hostfs.h"

namespace mx::cfg {

namespace {

const char* list_name(uint8_t number) {
    switch (number) {
    case 7: return "area lists";
    case 8: return "group sets";
    default: return "area sets";
    }
}

}  // namespace

ListSection open_list_section(uint8_t number) {
    ListSection s;
    uint32_t start = 0, append_at = 0;
    switch (find_section(number, start, &append_at)) {
    case Walk::Found:
        s.status = ListSection::Found;
        s.records_start = start;
        break;
    case Walk::Missing:
        // Only a Missing walk gives a valid append_at; here append_section, not find_section, sets
        // start.
        if (append_section(number, append_at, start)) {  // on failure the store told why
            s.status = ListSection::Appended;
            s.records_start = start;
        }
        break;
    case Walk::Damaged: s.why = std::string("MENDRIX.CFG is damaged: no ") + list_name(number); break;
    case Walk::NoFile: s.why = "MENDRIX.CFG cannot be opened"; break;
    }
    // After a failed append why is still empty and status keeps its default, Refused, so no path
    // is added.
    if (!s.why.empty()) s.why.append("\n").append(hostfs::full_path(store().path));  // the file it means
    return s;
}

std::vector<std::string> load_list_names(uint32_t records_start, const RecordKind& kind) {
    const uint32_t record_size = kind.record_size;
    const Place& name_place = name_entry(kind).place_in(kind.area_set);
    // The records of one list at a time (up to 396 KB), in storage kept for
    // the next list; read_bytes zeroes what it cannot read.
    static thread_local std::vector<uint8_t> all;
    all.resize(std::size_t{kRecordsPerSection} * record_size);
    read_bytes(records_start, all.data(), all.size());
    std::vector<std::string> names(kRecordsPerSection);
    std::vector<Patch> repairs;
    for (uint32_t i = 0; i < kRecordsPerSection; ++i) {
        const MutBytes rec = field(MutBytes(all), std::size_t{i} * record_size, record_size);
        // The copy in memory is cleared before its name is read, so a damaged record is listed
        // like an empty one even when the write below fails.
        if (record_damaged(kind, rec)) {
            std::fill(rec.begin(), rec.end(), uint8_t{0});
            repairs.push_back(Patch{records_start + i * record_size, std::vector<uint8_t>(record_size, 0)});
        }
        const std::string name = text_of(name_place, rec);
        names[i] = name.empty() ? "Unused" : name;
    }
    if (!repairs.empty()) write_patches(repairs);
    return names;
}

}  // namespace mx::cfg
