#include "config/list_sections.h"

#include <algorithm>
#include <cstring>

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

bool is_ascii_alnum(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

uint8_t byte_at(const uint8_t* record, std::size_t size, std::size_t at) {
    return at < size ? record[at] : 0;
}

// The name up to its NUL, never past its field or the record.
std::string name_of(const uint8_t* record, std::size_t size, const DamageRule& rule) {
    std::string name;
    for (std::size_t i = 0; i < rule.name_size; ++i) {
        const uint8_t c = byte_at(record, size, rule.name_at + i);
        if (c == 0) break;
        name.push_back(static_cast<char>(c));
    }
    return name;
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
        if (append_section(number, append_at, start)) {   // on failure the store told why
            s.status = ListSection::Appended;
            s.records_start = start;
        }
        break;
    case Walk::Damaged:
        s.why = std::string("MENDRIX.CFG is damaged: no ") + list_name(number);
        break;
    case Walk::NoFile:
        s.why = "MENDRIX.CFG cannot be opened";
        break;
    }
    if (!s.why.empty()) s.why.append("\n").append(hostfs::full_path(config_path));   // the file it means
    return s;
}

bool is_damaged(const uint8_t* record, std::size_t size, const DamageRule& rule) {
    if (rule.overlong_name) {
        // Length as a terminated string would give, counted no further than
        // one byte past the name field.
        std::size_t len = 0;
        while (len <= rule.name_size && byte_at(record, size, rule.name_at + len)) ++len;
        if (len > rule.name_size) return true;
    }
    const std::string name = name_of(record, size, rule);
    std::string folded = name;
    if (rule.unused_any_case)
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (folded == (rule.unused_any_case ? "unused" : "Unused")) return true;
    if (!name.empty()) {
        const auto first = static_cast<uint8_t>(name[0]);
        const bool ok = is_ascii_alnum(first) || first == ' ' ||
                        std::strchr(rule.first_chars, static_cast<char>(first)) != nullptr;
        if (!ok) return true;
    }
    for (std::size_t i = 0; i < rule.limit_count && i < rule.limits.size(); ++i)
        if (byte_at(record, size, rule.limits[i].at) > rule.limits[i].max) return true;
    return false;
}

std::vector<std::string> load_list_names(uint32_t records_start, uint32_t record_size,
                                         const DamageRule& rule) {
    std::vector<uint8_t> all(std::size_t{kRecordsPerSection} * record_size);
    read_bytes(records_start, all.data(), all.size());   // what cannot be read stays zero
    std::vector<std::string> names(kRecordsPerSection);
    std::vector<Patch> repairs;
    for (uint32_t i = 0; i < kRecordsPerSection; ++i) {
        uint8_t* rec = all.data() + std::size_t{i} * record_size;
        if (is_damaged(rec, record_size, rule)) {
            std::memset(rec, 0, record_size);
            repairs.push_back(Patch{records_start + i * record_size, std::vector<uint8_t>(record_size, 0)});
        }
        const std::string name = name_of(rec, record_size, rule);
        names[i] = name.empty() ? "Unused" : name;
    }
    if (!repairs.empty()) write_patches(repairs);
    return names;
}

}  // namespace mx::cfg
