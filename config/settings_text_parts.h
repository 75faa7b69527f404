// What the text form of MENDRIX.CFG (config/settings_text.h) shares
// between its dump, load and check: the places of sections and records in
// a file of the fixed layout, the quoting of values, and the catalogue's
// entries grouped by record kind.  Inside config/ only.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/bytes.h"
#include "config/catalogue.h"
#include "config/config.h"

namespace mx::cfg::text {

using Bytes = std::vector<uint8_t>;

inline constexpr std::string_view kSizeKey = "file.size";
inline constexpr std::string_view kFreeNameKey = "mailer.free_board_name";
inline constexpr const char* kUnused = "Unused";

inline constexpr const RecordKind* kRecordKinds[] = {&kSpecialBoards, &kAreaLists, &kGroupSets, &kAreaSets};

const SectionInfo& section_info(uint8_t number);
uint32_t data_at(uint8_t number);
// A section is read at its fixed place only when the file holds its header
// there, as a complete file has it, and all of its data.
bool section_usable(ConstBytes f, uint8_t number);
ConstBytes section_data(ConstBytes f, uint8_t number);
MutBytes section_data(MutBytes f, uint8_t number);
template <class Span>
Span record_bytes(Span f, const RecordKind& k, unsigned index) {
    return field(f, data_at(k.section) + std::size_t{index} * k.record_size, k.record_size);
}
bool held_in(const Entry& e, const RecordKind& k);

void append_hex(std::string& out, uint8_t b);
int hex_digit(char c);
// The value of a line as code page 437 bytes: a quoted text with escapes,
// or the bare rest of the line.  False with a reason.
bool decode_value(std::string_view v, std::string& out, std::string& why);

// Free special boards: named "Unused" as the program writes them, or all zero.
bool board_named_unused(ConstBytes rec);
bool board_name_zero(ConstBytes rec);
// Gives every special board without a name the name "Unused".
void name_free_boards(Bytes& g);

// The entries of sections 1 to 5 of one section, and those of a record
// kind in key order.
const std::vector<const Entry*>& single_entries(uint8_t section);
const std::vector<const Entry*>& record_entries(const RecordKind& k);
inline bool record_sound(const RecordKind& k, ConstBytes rec, std::string* why = nullptr) {
    return !record_damaged(k, rec, why);
}

}  // namespace mx::cfg::text
