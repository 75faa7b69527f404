// Shared by the ProBoard, WME and SuperBBS editor tests: records built byte
// by byte at the places of the set record layouts (written out here, not
// taken from the program's layout table), and a fixture that puts one
// record into slot 1 of a file of the fixed layout, runs an editor on it
// and reads the slot back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "boards/boards.h"
#include "sets_fixture.h"

namespace mx::test {

// A record under construction.
struct Rec {
    Bytes b;
    explicit Rec(uint32_t size) : b(size, 0) {}
    Rec& u8(std::size_t at, unsigned v) {
        b.at(at) = static_cast<uint8_t>(v);
        return *this;
    }
    Rec& u16(std::size_t at, unsigned v) {
        put_le(b, at, v, 2);
        return *this;
    }
    Rec& bytes(std::size_t at, std::initializer_list<uint8_t> v) {
        for (uint8_t x : v) b.at(at++) = x;
        return *this;
    }
    // The text, then zeros to the end of a field of `size` bytes.
    Rec& str(std::size_t at, const std::string& s, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) b.at(at + i) = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
        return *this;
    }
};

// Byte offsets of the fields in a group set (section 8, 1554 bytes).
namespace grp {
inline constexpr std::size_t comment = 0, days_rcvd = 60, days_old = 61, max_msgs = 62, option_bits = 64,
                             common_bits = 65, read_level = 66, read_on = 68, read_off = 72, write_level = 76,
                             write_on = 78, write_off = 82, goto_level = 86, goto_on = 88, sysop_level = 92,
                             sysop_on = 94, sysop_off = 98, sbbs_status = 112, description = 114, groups = 116,
                             alias_file = 124, area_sysop = 183, reply_board = 264, name_option = 266,
                             echomail_tag = 267, min_age = 268, area_status = 269, sbbs_group = 271, reserved = 274,
                             user_names = 275, fe_groups = 276, start_number = 532, ra_type = 534;
}
// Byte offsets of the fields in an area set (section 9, 430 bytes).
namespace area {
inline constexpr std::size_t tag = 0, days_rcvd = 50, days_old = 52, max_msgs = 54, option_bits = 56, common_bits = 57,
                             read_level = 58, read_on = 60, read_off = 64, write_level = 68, write_on = 70,
                             write_off = 74, sysop_level = 84, sysop_on = 86, sysop_off = 90, sbbs_status = 104,
                             description = 105, groups = 106, name_option = 114, area_sysop = 116, reply_board = 192,
                             echomail_tag = 194, min_age = 254, sbbs_group = 255, area_status = 256, reserved = 259,
                             user_names = 260, start_number = 302, ra_type = 304;
}

struct BoardSetsTest : SetsTest {
    // Slot 1 of the kind holds `r`; all other slots are empty.
    void store_slot1(uint8_t kind, const Rec& r) {
        set_kind = kind;
        Bytes f = layout_file(9);
        const uint32_t at = kind == 0 ? group_at(0) : area_at(0);
        std::copy(r.b.begin(), r.b.end(), f.begin() + at);
        write_cfg(f);
    }
    Bytes slot1() const {
        return set_kind == 0 ? slice(read_cfg(), group_at(0), kGroupBytes) : slice(read_cfg(), area_at(0), kAreaBytes);
    }
    // Keys in the order they are read; each returns the index of the first
    // key it added (at_key and help_at give the screen when it was read).
    std::size_t key(const Key& k, int times = 1) {
        const std::size_t first = queued;
        for (int i = 0; i < times; ++i, ++queued) h.term.push(k);
        return first;
    }
    std::size_t type(const std::string& s) {
        const std::size_t first = queued;
        for (char c : s) key(k::ch(c));
        return first;
    }
    // Goes to the field after `label` (Tab; back_to: Shift-Tab; a label that
    // stands more than once is named by the label it follows), or to the
    // group picker; returns the index of the read at which it got there.
    std::size_t to(const std::string& label, const std::string& after = {}) { return step(to_field(label, after)); }
    std::size_t back_to(const std::string& label, const std::string& after = {}) {
        return step(to_field(label, after, k::ShiftTab));
    }
    std::size_t to_group_picker() { return step(to_picker()); }
    std::size_t step(Goal g) {
        h.term.push(std::move(g));
        return ++queued;
    }
    std::size_t queued = 0;
    // Forgets the keys, reads and screens of the runs before.
    void restart() {
        h.term.reset();
        queued = 0;
    }
    // Helper text of row 25 when key i was read, without trailing blanks.
    std::string help_at(std::size_t i) const {
        std::string t = help_on(at_key(i), 80);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
        return t;
    }
};

// Tab from the first field of a set in slot 1 (which must have a name)
// visits `fields` in this order and then comes back to the first.
inline ::testing::AssertionResult visits_in_order(BoardSetsTest& t, uint8_t (*editor)(),
                                                  const std::vector<FieldName>& fields) {
    const std::size_t first = t.key(k::Enter) + 1;
    t.key(k::Tab, static_cast<int>(fields.size()));
    t.key(k::Esc);
    editor();
    const std::string error = order_error(t.h.term, first, fields);
    if (error.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error;
}

// Byte-wise comparison that names the first differing offsets.
inline ::testing::AssertionResult same_bytes(const Bytes& got, const Bytes& want) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "sizes " << got.size() << " vs " << want.size();
    std::string diffs;
    int n = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i] && n++ < 12)
            diffs += " @" + std::to_string(i) + ": " + std::to_string(got[i]) + " want " + std::to_string(want[i]);
    if (n == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << n << " bytes differ:" << diffs;
}

}  // namespace mx::test
