// Area-list definitions: the 255 records of section 7 of MENDRIX.CFG, the
// list they are picked from, and the template help boxes of MENDRIX.HLP on
// the screen (the file is read by editors/help_file.h).
#pragma once
#include <array>
#include <cstdint>

namespace mx {

// One area-list definition as stored: 1006 bytes (its fields are those of
// the catalogue, config/catalogue.h).
struct AreaListRecord {
    static constexpr std::size_t kSize = 1006;
    std::array<uint8_t, kSize> bytes{};
    void clear() { bytes.fill(0); }
};

// File position of record 0 of section 7 and of the record being edited.
extern uint32_t area_list_start;
extern uint32_t area_list_position;
// The record picked from the list and edited by the form.
extern AreaListRecord area_list_record;

// Loads and tidies the list and lets the operator pick (Enter), delete (Del)
// or leave (Esc/F10).  1: a record was picked (in area_list_record, its place
// in area_list_position); 0: left.  Appends a missing section 7 and then
// picks its record 0 at once.
uint8_t pick_area_list();

// Shows block n of MENDRIX.HLP until a key is pressed; nothing when the
// block is missing or the file cannot be read.  Where there is no such
// file, row 25 says until a key that no MENDRIX.HLP was found and where it
// was looked for.
void show_help_block(int32_t n);

}  // namespace mx
