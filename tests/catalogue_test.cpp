// The catalogue of MENDRIX.CFG: its table against the record layouts the
// editors use and against what the forms write, the value codec of every
// field type, and the record rules of the list loaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "area_list_bytes.h"
#include "boards/boards.h"
#include "boards/set_framework.h"
#include "config/catalogue.h"
#include "config/config.h"
#include "config/settings_text.h"
#include "editors/editors.h"
#include "editors/mailer.h"
#include "fastecho/fastecho.h"
#include "test_support.h"
#include "ui/dialogs.h"
#include "ui/state.h"

namespace mx {
namespace {

using namespace cfg;
using Bytes = std::vector<uint8_t>;

// Linear search for the exact prefix and name, with the record number left out of the prefix:
// "mailer.board" finds the entry whose keys read mailer.board[1].name and so on.
const Entry& entry(std::string_view prefix, std::string_view name) {
    for (const Entry& e : catalogue())
        if (prefix == e.prefix && name == e.name) return e;
    // A miss fails the test without ending it. The first entry is returned because the caller
    // needs a valid reference, so further failures after this message are about the wrong entry
    // and can be ignored.
    ADD_FAILURE() << "no entry " << prefix << "." << name;
    return catalogue().front();
}

// Number of bytes the offsets of an entry are measured against: the whole data of its section for
// a single field, one record for the repeated kinds. Only a set depends on area_set, since group
// sets and area sets have different sizes.
uint32_t room_of(const Entry& e, bool area_set) {
    switch (e.rec) {
    // Sections count from 1 in an entry and from 0 in kSections.
    case Rec::Single: return kSections[e.section - 1u].data_size;
    case Rec::SpecialBoard: return kSpecialBoardSize;
    case Rec::AreaList: return kAreaListSize;
    case Rec::Set: return area_set ? kAreaSetSize : kGroupSetSize;
    }
    // Reached only with a rec value outside the cases above; a room of 0 then makes the bounds
    // test fail for any field that has a width.
    return 0;
}

// ---- The table ---------------------------------------------------------------

TEST(CatalogueTable, EveryFieldLiesInsideItsSectionOrRecord) {
    for (const Entry& e : catalogue())
        for (bool area_set : {false, true}) {
            // Only set fields have a second place, so other entries are checked once, with
            // area_set false.
            if (area_set && e.rec != Rec::Set) continue;
            const Place& p = e.place_in(area_set);
            // A set field may exist in one kind of set only. The offset of a place that is not
            // held means nothing, so this check has to come before any arithmetic on it.
            if (!p.held()) continue;
            const std::string key = entry_key(e, 1, area_set);
            EXPECT_LE(static_cast<uint32_t>(p.at) + p.size, room_of(e, area_set)) << key;
            if (e.kind == Kind::FlagSets) {
                // The flags-off half is stored apart from the flags-on half that at and size
                // describe, so its four bytes need a bounds check of their own.
                EXPECT_LE(static_cast<uint32_t>(p.off_at) + 4, room_of(e, area_set)) << key;
            }
            if (e.kind == Kind::Text) {
                // Strictly less, to leave a byte for the NUL: the system name takes 29 characters
                // in a field of 35 bytes.
                EXPECT_LT(e.typed, p.size) << key << ": no room for the terminator";
            }
            if (e.kind == Kind::Option) {
                // A record may hold codes that have no text in the list. The users field of a set,
                // for one, accepts code 3 although its texts end at code 2, so the count of codes
                // may exceed the texts but never fall short of them.
                EXPECT_GE(e.codes, e.choices.size()) << key;
            }
        }
}

// Offsets copied wrongly show up as two fields claiming the same bit.
TEST(CatalogueTable, NoTwoFieldsShareABit) {
    // Claimed bits, first by the area they lie in and then by byte offset: the mask taken so far
    // and the key of the latest field that took part of it. Single fields are grouped by section;
    // record kinds get 100 and up so that they cannot mix with section numbers.
    std::map<std::pair<int, bool>, std::map<uint32_t, std::pair<uint8_t, std::string>>> owner;
    for (const Entry& e : catalogue())
        for (bool area_set : {false, true}) {
            if (area_set && e.rec != Rec::Set) continue;
            const Place& p = e.place_in(area_set);
            if (!p.held()) continue;
            auto& bits = owner[{e.rec == Rec::Single ? e.section : 100 + static_cast<int>(e.rec), area_set}];
            // Marks the bits of one byte as owned. The check runs before the mask is merged in,
            // otherwise every field would collide with itself.
            auto claim = [&](uint32_t at, uint8_t mask) {
                auto& [taken, by] = bits[at];
                EXPECT_EQ(taken & mask, 0) << entry_key(e, 1, area_set) << " and " << by << " share byte " << at;
                taken = static_cast<uint8_t>(taken | mask);
                by = entry_key(e, 1, area_set);
            };
            for (uint32_t i = 0; i < p.size; ++i) {
                const bool bits_only = e.kind == Kind::Bit || e.kind == Kind::Users;
                // Fields that own single bits claim just those, so neighbours may share the byte;
                // all others claim whole bytes. The mask is cut up low byte first: the creation
                // flag, 0x0400, claims nothing in byte 0 and 0x04 in byte 1.
                const uint8_t mask = bits_only ? static_cast<uint8_t>(e.mask >> (8 * i)) : uint8_t{0xFF};
                claim(static_cast<uint32_t>(p.at) + i, mask);
                // The off half has the same width as the on half, so the same index walks both.
                if (e.kind == Kind::FlagSets) claim(static_cast<uint32_t>(p.off_at) + i, 0xFF);
            }
        }
}

// Builds the key of each field for record 12, a two-digit number, and for both kinds of set. A
// duplicate shows when the insertion reports that the key was already there.
TEST(CatalogueTable, KeysAreUniqueLowerCaseAndDotted) {
    std::set<std::string> keys;
    for (const Entry& e : catalogue())
        for (bool area_set : {false, true}) {
            if ((area_set && e.rec != Rec::Set) || !e.place_in(area_set).held()) continue;
            const std::string k = entry_key(e, 12, area_set);
            EXPECT_TRUE(keys.insert(k).second) << k;
            EXPECT_EQ(k.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_.[]"), std::string::npos) << k;
        }
    // Spot checks of the spelling of each key form. Single fields such as system.name carry no
    // number although 12 was passed, and a set key names its kind between the prefix and the
    // number.
    for (const char* k : {"system.name", "brisko.days_before_notify", "netmail.aka", "arealist[12].listformat",
                          "ra.group[12].read_security", "pb.group[12].qwk_area_name", "ra.area[12].areatag",
                          "mailer.board[12].name", "wme.group[12].flags_goto", "sbbs.area[12].group"})
        EXPECT_TRUE(keys.count(k)) << k;
}

// The place of every set field in a group set and in an area set (offset
// and width; -1: the kind has no such field), as the conversion tool reads
// the records, written out here on their own.
struct SetPlace {
    // The prefix and name the catalogue lists the field under. A field that several boards share
    // has one entry and so one row here, under one board's prefix.
    const char* prefix;
    const char* name;
    int group_at, group_size, area_at, area_size;
};
// Widths can differ between the kinds: days_rcvd is one byte at 60 in a group set and two bytes at
// 50 in an area set. Rows with the same offset, such as the seven at 64, are bits of one byte;
// this table pins only the byte, while NoTwoFieldsShareABit checks that their masks stay apart.
const SetPlace kSetPlaces[] = {
    {"ra", "comment", 0, 60, -1, 0},
    {"ra", "areatag", -1, 0, 0, 50},
    {"ra", "days_rcvd", 60, 1, 50, 2},
    {"ra", "days_old", 61, 1, 52, 2},
    {"ra", "max_msgs", 62, 2, 54, 2},
    {"ra", "echoinfo", 64, 1, 56, 1},
    {"ra", "combined", 64, 1, 56, 1},
    {"ra", "attaches", 64, 1, 56, 1},
    {"sbbs", "allow_taglines", 64, 1, 56, 1},
    {"ra", "softcrs", 64, 1, 56, 1},
    {"sbbs", "8bit_7bit", 64, 1, 56, 1},
    {"ra", "deletes", 64, 1, 56, 1},
    {"ra", "all_groups", 65, 1, 57, 1},
    {"ra", "fe_origin", 65, 1, 57, 1},
    {"ra", "read_security", 66, 2, 58, 2},
    {"ra", "read_flags", 68, 4, 60, 4},
    {"ra", "write_security", 76, 2, 68, 2},
    {"ra", "write_flags", 78, 4, 70, 4},
    {"wme", "sec_goto", 86, 2, -1, 0},
    {"wme", "flags_goto", 88, 4, -1, 0},
    {"ra", "sysop_security", 92, 2, 84, 2},
    {"ra", "sysop_flags", 94, 4, 86, 4},
    {"sbbs", "status", 112, 1, 104, 1},
    {"ra", "description_to_use", 114, 1, 105, 1},
    {"ra", "group", 116, 2, 106, 2},
    {"ra", "altgroup1", 118, 2, 108, 2},
    {"ra", "altgroup2", 120, 2, 110, 2},
    {"ra", "altgroup3", 122, 2, 112, 2},
    {"wme", "alias_file", 124, 59, -1, 0},
    {"pb", "sysop", 183, 81, 116, 76},
    {"ra", "net_reply", 264, 2, 192, 2},
    {"pb", "qwk_area_name", 266, 1, 114, 1},
    {"pb", "echomail_tag", 267, 1, 194, 1},
    {"ra", "age", 268, 1, 254, 1},
    {"ra", "status", 269, 1, 256, 1},
    {"sbbs", "group", 271, 1, 255, 1},
    {"ra", "reserved", 274, 1, 259, 1},
    {"ra", "users", 275, 1, 260, 1},
    {"ra", "valid_for_fe_groups", 276, 40, -1, 0},
    {"ra", "start_at", 532, 2, 302, 2},
    {"ra", "type", 534, 1, 304, 1},
};

// Works from the hand-written table towards the catalogue, then compares the counts, so that an
// entry added on one side alone is noticed as well.
TEST(CatalogueTable, SetFieldsSitWhereTheConversionToolReadsThem) {
    for (const SetPlace& s : kSetPlaces) {
        const Entry& e = entry(s.prefix, s.name);
        for (bool area_set : {false, true}) {
            const int want_at = area_set ? s.area_at : s.group_at;
            const int want_size = area_set ? s.area_size : s.group_size;
            const Place& got = e.place_in(area_set);
            // A kind without the field must say so in the catalogue too; its size column is 0 and
            // is not compared.
            if (want_at < 0) {
                EXPECT_FALSE(got.held()) << s.name << (area_set ? " (area set)" : " (group set)");
                continue;
            }
            EXPECT_EQ(got.at, want_at) << s.name;
            EXPECT_EQ(got.size, want_size) << s.name;
        }
    }
    // The flags-off halves of the three A-D flag sets.
    const std::tuple<const char*, int, int> off[] = {
        {"read_flags", 72, 64}, {"write_flags", 82, 74}, {"sysop_flags", 98, 90}};
    // The table above holds only the on half of these fields. Each off half follows directly after
    // its four bytes, for example 68 + 4 = 72 for read_flags in a group set and 60 + 4 = 64 in an
    // area set. The member place is the group set's, area is the area set's.
    for (const auto& [name, group_at, area_at] : off) {
        EXPECT_EQ(entry("ra", name).place.off_at, group_at) << name;
        EXPECT_EQ(entry("ra", name).area.off_at, area_at) << name;
    }
    // Every set field of the catalogue is in the table above.
    std::size_t set_fields = 0;
    // Adds 1 for each set entry. A new set field therefore needs a row in kSetPlaces before this
    // test passes again.
    for (const Entry& e : catalogue()) set_fields += e.rec == Rec::Set;
    EXPECT_EQ(set_fields, std::size(kSetPlaces));
}

// Compares the catalogue with the offsets of test::ListBytes, which the area list tests use to
// build records, instead of with a table of its own.
TEST(CatalogueTable, AreaListFieldsSitWhereTheConversionToolReadsThem) {
    using R = test::ListBytes;
    using namespace test;
    const std::pair<const char*, R::Text> texts[] = {{"comment", R::kComment},        {"path_name", R::kPath},
                                                     {"header_file", R::kHeaderFile}, {"footer_file", R::kFooterFile},
                                                     {"listformat", R::kListFormat},  {"group_file", R::kGroupFile},
                                                     {"group_text", R::kGroupText}};
    // Texts are compared in offset and full field width, the latter including the room for the
    // terminator.
    for (const auto& [name, t] : texts) {
        EXPECT_EQ(entry("arealist", name).place.at, static_cast<int>(t.at)) << name;
        EXPECT_EQ(entry("arealist", name).place.size, t.size) << name;
    }
    const std::pair<const char*, uint16_t> flags[] = {{"pt", list_flag::PassThrough},
                                                      {"passive", list_flag::Passive},
                                                      {"local", list_flag::Local},
                                                      {"squish", list_flag::Squish},
                                                      {"jam", list_flag::Jam},
                                                      {"sdm", list_flag::Sdm},
                                                      {"qbbs", list_flag::Qbbs},
                                                      {"zoneinfo", list_flag::ZoneInfo},
                                                      {"pointinfo", list_flag::PointInfo},
                                                      {"include_points", list_flag::IncludePoints},
                                                      {"creation", list_flag::Creation}};
    // All these flags live in one word, so each entry must give the offset of the word's first
    // byte, even when its bit falls into the second byte; only the mask tells them apart.
    for (const auto& [name, bit] : flags) {
        EXPECT_EQ(entry("arealist", name).place.at, static_cast<int>(R::kIncludeFlagsAt)) << name;
        EXPECT_EQ(entry("arealist", name).mask, bit) << name;
    }
    const char* security[] = {"min_rsec", "min_wsec", "max_rsec", "max_wsec"};
    // Four 16-bit levels in a row, both minimums before both maximums, at 0, 2, 4 and 6 bytes from
    // the start of the block. The order of the names in the array is the order in the record.
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(entry("arealist", security[s]).place.at, static_cast<int>(R::kSecurityAt) + 2 * s);
    EXPECT_EQ(entry("arealist", "sort_by").place.at, static_cast<int>(R::kListSortAt));
    EXPECT_EQ(entry("arealist", "include_groups").place.at, static_cast<int>(R::kGroupsAt));
}

// ---- The value codec -----------------------------------------------------------

// A field holding `stored` (from its first byte), with the rest of the
// record in `fill`.
struct RenderCase {
    // The first two members pick the catalogue entry, area_set which of its two places is used.
    const char* prefix;
    const char* name;
    bool area_set;
    Bytes stored;
    std::optional<std::string> shown;  // nothing: no value a load gives back
};

class Render : public ::testing::TestWithParam<RenderCase> {};

// Goes from bytes to text and back to bytes. Where a value is shown, apply_value has to accept
// exactly that text, since a dump would otherwise hold lines that a load refuses.
TEST_P(Render, ShowsWhatALoadGivesBack) {
    const RenderCase& c = GetParam();
    const Entry& e = entry(c.prefix, c.name);
    const Place& p = e.place_in(c.area_set);
    // Everything outside the stored bytes is 0, so a text shorter than its field is terminated and
    // an empty list stands for a field of zeros.
    Bytes rec(room_of(e, c.area_set), 0);
    std::copy(c.stored.begin(), c.stored.end(), rec.begin() + p.at);
    const std::optional<Rendered> r = render_value(e, p, rec);
    // Fatal, because the code below reads both optionals and may do so only when they agree on
    // holding a value.
    ASSERT_EQ(r.has_value(), c.shown.has_value()) << c.name;
    if (!r) return;
    EXPECT_EQ(r->value, *c.shown);
    // Stored again into a clear record, the value gives back what it shows.
    Bytes again(rec.size(), 0);
    std::string why;
    ASSERT_TRUE(apply_value(e, p, r->value, again, why)) << why;
    // Compares the shown text and not the bytes, as it is the text that has to survive the round
    // trip.
    EXPECT_EQ(render_value(e, p, again)->value, *c.shown);
}

// The characters without a NUL; the zeroed record around them supplies it.
Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Numbers are stored low byte first: E7 03 is 999, the most an area set's days field takes, and E8
// 03 is 1000, which shows nothing. Flags start at the lowest bit: on bytes 09 00 00 80 set X at
// places 1, 4 and 32, off bytes 02 00 01 00 set O at 2 and 17. In flags_goto, bits 0 to 25 are the
// letters and 26 to 31 the digits 1 to 6, so 05 00 00 84 gives A, C, 1 and 6.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, Render,
    ::testing::Values(
        RenderCase{"system", "loglevel", false, {4}, "4"}, RenderCase{"system", "loglevel", false, {5}, std::nullopt},
        RenderCase{"system", "loglevel", false, {0xFF}, std::nullopt}, RenderCase{"system", "sound", false, {1}, "Y"},
        RenderCase{"system", "sound", false, {5}, std::nullopt},
        RenderCase{"system", "name", false, text_bytes("J\x94rg Sysop"), "J\x94rg Sysop"},
        RenderCase{"system", "name", false, text_bytes("Node 2"), std::nullopt},              // digit
        RenderCase{"system", "name", false, text_bytes(std::string(30, 'a')), std::nullopt},  // too long
        RenderCase{"system", "name", false, {}, std::nullopt},                                // required
        RenderCase{"netmail", "area", false, text_bytes("REPORTS"), "REPORTS"},
        RenderCase{"netmail", "area", false, text_bytes("reports"), std::nullopt},  // upper case field
        RenderCase{"netmail", "area", false, {}, ""},                               // netmail
        RenderCase{"netmail", "aka", false, {99}, "99"}, RenderCase{"netmail", "aka", false, {100}, std::nullopt},
        RenderCase{"brisko", "days_before_notify", false, text_bytes(" 5"), " 5"},
        RenderCase{"mailer", "sort_by", false, {4}, "Boardnumber"},
        RenderCase{"mailer", "sort_by", false, {5}, std::nullopt},
        RenderCase{"ra", "users", false, {2}, "Pick an alias"},
        RenderCase{"ra", "users", false, {3}, "3"},  // SuperBBS's fourth code, no text in this list
        RenderCase{"ra", "users", true, {4}, std::nullopt}, RenderCase{"ra", "days_rcvd", false, {255}, "255"},
        RenderCase{"ra", "days_rcvd", true, {0xE7, 0x03}, "999"},
        RenderCase{"ra", "days_rcvd", true, {0xE8, 0x03}, std::nullopt},
        RenderCase{"ra", "read_security", true, {0xFF, 0xFF}, "65535"},
        RenderCase{"wme", "sec_goto", false, {0x10, 0x27}, std::nullopt},  // 10000
        RenderCase{
            "ra", "read_flags", false, {0x09, 0, 0, 0x80, 0x02, 0, 0x01, 0}, "XO-X---- -------- O------- -------X"},
        RenderCase{"ra", "read_flags", false, {0x01, 0, 0, 0, 0x01, 0, 0, 0}, std::nullopt},  // on and off
        RenderCase{"wme", "flags_goto", false, {0x05, 0, 0, 0x84}, "A-C-----------------------1----6"},
        RenderCase{"ra", "valid_for_fe_groups", false, {1, 0, 1}, "AC"},
        RenderCase{"ra", "valid_for_fe_groups", false, {2}, std::nullopt},
        RenderCase{"sbbs", "group", true, {'C'}, "C"}, RenderCase{"sbbs", "group", true, {0}, ""},
        RenderCase{"sbbs", "group", true, {'c'}, std::nullopt},
        RenderCase{"mailer.board", "users", false, {0x05, 0x10}, "X-X-------"},
        RenderCase{"mailer.board", "name", false, text_bytes("LOCAL.SYSOP"), "LOCAL.SYSOP"},
        RenderCase{"file", "format_marker", false, {1, 20}, "Y"},
        RenderCase{"file", "format_marker", false, {1, 0}, std::nullopt},
        // As SuperBBS keeps a tag: the text commands upper-case it, so its bytes go raw.
        RenderCase{"ra", "areatag", true, text_bytes("fido.sysop"), std::nullopt},
        RenderCase{"ra", "areatag", true, text_bytes("FIDO.SYSOP"), "FIDO.SYSOP"},
        // Blanks at the end are cut when the field is left; blanks only are empty.
        RenderCase{"arealist", "comment", false, text_bytes("All "), std::nullopt},
        RenderCase{"arealist", "comment", false, text_bytes("  "), std::nullopt}));

struct ApplyCase {
    const char* prefix;
    const char* name;
    bool area_set;
    // Laid over the filler from the field's first byte on; an empty list leaves the filler in the
    // whole field.
    Bytes before;  // the field's bytes before (from its first byte)
    std::string value;
    // Lists only the bytes that the write is expected to settle. It may be shorter than the field,
    // and then the rest must keep its old content.
    std::optional<Bytes> after;  // nothing: refused
    const char* why = "";        // part of the reason when refused
};

class Apply : public ::testing::TestWithParam<ApplyCase> {};

// Compares the whole record after each write, not just the field, so a write that reaches a
// neighbouring field or a foreign bit of a shared byte is caught.
TEST_P(Apply, ChecksLikeTheFormAndWritesOnlyItsBits) {
    const ApplyCase& c = GetParam();
    const Entry& e = entry(c.prefix, c.name);
    const Place& p = e.place_in(c.area_set);
    // A non-zero filler makes stray zeros visible, for instance when a text is padded further than
    // expected.
    Bytes rec(room_of(e, c.area_set), 0x5A);
    std::copy(c.before.begin(), c.before.end(), rec.begin() + p.at);
    const Bytes old = rec;
    std::string why;
    const bool ok = apply_value(e, p, c.value, rec, why);
    ASSERT_EQ(ok, c.after.has_value()) << c.name << " = " << c.value << ": " << why;
    if (!ok) {
        // A refused value must leave the record untouched: checking has to be finished before the
        // first byte is written.
        EXPECT_EQ(rec, old);
        // An empty reason is found in any string, so a refusal row without one would check only
        // that the value is refused.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        return;
    }
    Bytes want = old;
    // Expected result: the old record with just the listed bytes replaced. "EX.LST" lists 7 bytes,
    // the text and its NUL, so the filler behind them has to survive.
    std::copy(c.after->begin(), c.after->end(), want.begin() + p.at);
    EXPECT_EQ(rec, want) << c.name;
}

// The text followed by zeros up to n bytes; s must not be longer than n. With n one above the
// length it stands for a plain copy with its NUL, with n the field width for a field cleared to
// its end.
Bytes padded(const std::string& s, std::size_t n) {
    Bytes b(n, 0);
    std::copy(s.begin(), s.end(), b.begin());
    return b;
}

// 4294967297 is 2^32 + 1 and would pass as 1 if it were cut to 32 bits, so it must be refused by
// its full value. For bits, the old bytes show what has to stay: jam set to N turns FF into FD,
// clearing bit 1 alone. The ten users own bits 0 to 9, so FF FF becomes 05 FC: bits 0 and 2 set,
// 10 to 15 kept.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, Apply,
    ::testing::Values(
        ApplyCase{"system", "loglevel", false, {0}, "4", Bytes{4}},
        ApplyCase{"system", "loglevel", false, {0}, "5", std::nullopt, "above 4"},
        ApplyCase{"system", "loglevel", false, {0}, "-1", std::nullopt, "-1 is below 0: the form takes 0 to 4"},
        ApplyCase{"system", "loglevel", false, {0}, "4294967297", std::nullopt, "4294967297 is above 4"},
        ApplyCase{"system", "loglevel", false, {0}, "four", std::nullopt, "must be a number: the form takes 0 to 4"},
        ApplyCase{"system", "sound", false, {7}, "n", Bytes{0}},
        ApplyCase{"system", "sound", false, {0}, "yes", std::nullopt, "Y or N"},
        // A text goes in as the key's form writes it: the system form's
        // name as 31 bytes (the last 4 of its field stay), a set's comment
        // with zeros to the end of its field, plain copies with their NUL.
        ApplyCase{"system", "name", false, Bytes(35, 'x'), "Ann \x84",
                  [] {
                      // The name takes bytes 0 to 4, zeros follow up to byte 30, and bytes 31 to
                      // 34 get back the x they held before.
                      Bytes b = padded("Ann \x84", 35);
                      std::fill(b.begin() + 31, b.end(), 'x');
                      return b;
                  }()},
        ApplyCase{"ra", "comment", false, Bytes(60, 'x'), "Echo", padded("Echo", 60)},
        ApplyCase{"system", "name", false, {}, "Ann Sysop  ", text_bytes(std::string("Ann Sysop") + std::string(22, '\0'))},
        ApplyCase{"brisko", "days_before_notify", false, {}, " ", std::nullopt, "blanks only count as empty"},
        ApplyCase{"arealist", "comment", false, {}, "   ", std::nullopt, "blanks only count as empty"},
        ApplyCase{"ra", "areatag", true, {}, "fido.ger", padded("FIDO.GER", 50)},
        ApplyCase{"system", "name", false, {}, "Ann 2", std::nullopt, "\"2\""},
        ApplyCase{"system", "name", false, {}, "", std::nullopt, "empty"},
        ApplyCase{"system", "name", false, {}, std::string(30, 'a'), std::nullopt, "at most 29"},
        ApplyCase{"system", "logname", false, {}, "C:\\LOG 1", std::nullopt, "blank"},
        ApplyCase{"netmail", "area", false, {}, "fido.local", padded("FIDO.LOCAL", 11)},
        ApplyCase{"brisko", "exclude_file", false, {}, "ex.lst", padded("EX.LST", 7)},
        ApplyCase{"brisko", "exclude_file", false, {}, "ex1.lst", std::nullopt, "\"1\""},
        ApplyCase{"mailer.board", "name", false, {}, "", padded("Unused", 7)},  // a cleared name frees it
        ApplyCase{"mailer", "sort_by", false, {0}, "boardnumber", Bytes{4}},
        ApplyCase{"mailer", "sort_by", false, {0}, "3", Bytes{3}},
        ApplyCase{"mailer", "sort_by", false, {0}, "5", std::nullopt, "beyond the list"},
        ApplyCase{"mailer", "sort_by", false, {0}, "Tag", std::nullopt, "\"AreaTag\""},
        ApplyCase{"ra", "users", false, {0}, "3", Bytes{3}},
        ApplyCase{"netmail", "jam", false, {0xFF}, "N", Bytes{0xFD}},
        ApplyCase{"bbs", "use_qwk_mode", false, {0xFC, 0xFF}, "Y", Bytes{0xFE, 0xFF}},
        ApplyCase{"arealist", "creation", false, {0, 0}, "Y", Bytes{0, 0x04}},
        ApplyCase{"ra", "days_old", false, {0}, "256", std::nullopt, "above 255"},
        ApplyCase{"ra", "days_old", true, {0, 0}, "999", Bytes{0xE7, 0x03}},
        ApplyCase{"ra",
                  "read_flags",
                  true,
                  {},
                  "xo-x---- -------- o------- -------x",
                  Bytes{0x09, 0, 0, 0x80, 0x02, 0, 0x01, 0}},
        ApplyCase{"ra", "read_flags", false, {}, "XO-X----", std::nullopt, "four flag sets"},
        ApplyCase{"wme", "flags_goto", false, {}, "a-c-----------------------1----6", Bytes{0x05, 0, 0, 0x84}},
        ApplyCase{"wme", "flags_goto", false, {}, "B-------------------------------", std::nullopt, "in their places"},
        // The 14 carried bytes of a group field stay.
        ApplyCase{"brisko", "exclude", false, Bytes(40, 7), "za",
                  [] {
                      // One byte per letter, A at 0 to Z at 25. The input "za" sets both ends,
                      // which shows that order and case do not matter, while the other 24 letters
                      // are cleared and bytes 26 to 39 keep their 7.
                      Bytes b(40, 7);
                      std::fill(b.begin(), b.begin() + 26, 0);
                      b[0] = b[25] = 1;
                      return b;
                  }()},
        ApplyCase{"brisko", "exclude", false, {}, "A1", std::nullopt, "letters"},
        ApplyCase{"sbbs", "group", false, {0}, "c", Bytes{'C'}}, ApplyCase{"sbbs", "group", false, {'C'}, "", Bytes{0}},
        // Users 11 to 32 are not the form's: their bits stay.
        ApplyCase{"mailer.board", "users", false, {0xFF, 0xFF, 0, 0}, "X-X-------", Bytes{0x05, 0xFC, 0, 0}},
        ApplyCase{"mailer.board", "users", false, {}, "X-X", std::nullopt, "ten"},
        ApplyCase{"file", "format_marker", false, {0, 0}, "Y", Bytes{1, 20}}));

// ---- Record rules ------------------------------------------------------------

Bytes set_record(bool area_set, const std::string& name, uint8_t source = 0, uint8_t common = 0) {
    // A set that is all zeros but for the three fields the list rule looks at. The description
    // source is at 105 in an area set and 114 in a group set, the common bits at 57 and 65.
    Bytes r(area_set ? kAreaSetSize : kGroupSetSize, 0);
    std::copy(name.begin(), name.end(), r.begin());
    r[area_set ? 105 : 114] = source;
    r[area_set ? 57 : 65] = common;
    return r;
}

// The set lists' rule, written out on its own: the name is "Unused" in any
// case, longer than its field, or starts with something other than an ASCII
// letter or digit, "(" or a blank; the description source is 3 or more, the
// common bits 4 or more.
bool list_clears(Bytes r, bool area_set) {
    // Field widths of the tag of an area set and the comment of a group set; the next field starts
    // right behind them.
    const std::size_t name_size = area_set ? 50 : 60;
    // Counts at most one byte past the field. With 50 characters in an area set and a 0 at offset
    // 50 the count stops at 50 and the name is kept; a non-zero byte there makes it 51, which
    // means that no terminator was found.
    std::size_t len = 0;
    while (len <= name_size && r[len]) ++len;
    if (len > name_size) return true;
    std::string name(reinterpret_cast<const char*>(r.data()), len);
    // Folds ASCII letters only, independent of the locale, so bytes from 0x80 up keep their value.
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (folded == "unused") return true;
    // An empty name has no first character to judge and is kept, provided the two codes below are
    // in range.
    if (!name.empty()) {
        const auto c = static_cast<uint8_t>(name[0]);
        const bool ok =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == '(';
        if (!ok) return true;
    }
    return r[area_set ? 105 : 114] > 2 || r[area_set ? 57 : 65] > 3;
}

// Holds each case against both the program's rule and list_clears, so the hand-written model is
// itself proven on known names before the random test relies on it.
TEST(RecordRules, SetRecordsAsTheSetListClearsThem) {
    struct Case {
        std::string name;
        uint8_t source, common;
        bool cleared;
    };
    // Covers both sides of each limit: source 2 and common 3 are kept, 3 and 4 are not. The name
    // of 49 letters fits either kind of set with its terminator.
    const Case cases[] = {
        {"Fidonet", 0, 0, false}, {"", 0, 0, false},
        {" x", 0, 0, false},      {"(x)", 0, 0, false},
        {"9", 2, 3, false},       {"Unused", 0, 0, true},
        {"UNUSED", 0, 0, true},   {"uNuSeD", 0, 0, true},
        {"-x", 0, 0, true},       {"*x", 0, 0, true},
        {"\x84x", 0, 0, true},    {"x", 3, 0, true},
        {"x", 0, 4, true},        {std::string(49, 'a'), 0, 0, false},
    };
    for (bool area_set : {false, true})
        for (const Case& c : cases) {
            const Bytes r = set_record(area_set, c.name, c.source, c.common);
            std::string why;
            EXPECT_EQ(set_record_damaged(r, area_set, &why), c.cleared) << c.name << " " << area_set;
            EXPECT_EQ(list_clears(r, area_set), c.cleared) << c.name;
            // A cleared record must also come with a reason, as the caller has nothing else to
            // tell the user.
            if (c.cleared) {
                EXPECT_FALSE(why.empty());
            }
        }
    // A name filling its field is kept only when the byte after it is 0.
    for (bool area_set : {false, true}) {
        // The byte behind the name is the first of days_rcvd, at 50 or 60. While it is 0 it ends
        // the name by chance; once it is 1 the name runs on into it and the record counts as
        // damaged.
        Bytes r = set_record(area_set, std::string(area_set ? 50 : 60, 'a'));
        EXPECT_FALSE(set_record_damaged(r, area_set));
        r[area_set ? 50 : 60] = 1;
        EXPECT_TRUE(set_record_damaged(r, area_set));
        EXPECT_TRUE(list_clears(r, area_set));
    }
}

// Compares the two rules on 3000 made-up records. The inputs are weighted towards the limits,
// since evenly random bytes would nearly always be cleared on the first check or two.
TEST(RecordRules, SetRuleAgreesWithTheSetListOnAnyBytes) {
    // A fixed seed gives the same records on each run, so the index printed on a failure is enough
    // to find the record again.
    std::mt19937 rng(15);
    const std::string firsts = "Uu-(a0 \x84\x01";
    for (int i = 0; i < 3000; ++i) {
        // Odd rounds build area sets, even ones group sets.
        const bool area_set = i & 1;
        Bytes r(area_set ? kAreaSetSize : kGroupSetSize, 0);
        // 0 to 61 bytes, enough to write the byte behind a full name in both kinds (offsets 50 and
        // 60).
        const std::size_t len = rng() % 62;
        // About a third of the bytes become 0, which ends names at varied lengths; of the others
        // three in four are lower-case letters and the rest may be any byte.
        for (std::size_t k = 0; k < len && k < r.size(); ++k)
            r[k] = rng() % 3 == 0 ? 0 : static_cast<uint8_t>(rng() % 4 ? 'a' + rng() % 26 : rng());
        // Mixes first characters that are kept, such as "(", a digit and a blank, with refused
        // ones, and U and u for the reserved word. It is set even when the length drawn was 0.
        r[0] = static_cast<uint8_t>(firsts[rng() % firsts.size()]);
        // Seven bytes are the six letters and the NUL, so the name ends there whatever was written
        // behind it.
        if (rng() % 5 == 0) std::memcpy(r.data(), rng() % 2 ? "unUsed" : "Unused", 7);
        // Draws 0 to 4 here and 0 to 5 below, on both sides of the limits 2 and 3. Both are set
        // after the name loop, because that loop can run over offset 57, the common bits of an
        // area set.
        r[area_set ? 105 : 114] = static_cast<uint8_t>(rng() % 5);
        r[area_set ? 57 : 65] = static_cast<uint8_t>(rng() % 6);
        EXPECT_EQ(set_record_damaged(r, area_set), list_clears(r, area_set)) << i;
    }
}

// Differs from the set rule in one point: only the spelling "Unused" is cleared and "unused" is
// kept. The sort code is valid from 0 to 5.
TEST(RecordRules, AreaListsAsTheListClearsThem) {
    struct Case {
        std::string comment;
        uint8_t sort;
        bool cleared;
    };
    const Case cases[] = {{"All areas", 0, false}, {"", 0, false},      {" x", 5, false},
                          {"unused", 0, false},    {"Unused", 0, true}, {"-x", 0, true},
                          {"\x84x", 0, true},      {"x", 6, true},      {"x", 0xFF, true}};
    for (const Case& c : cases) {
        Bytes r(kAreaListSize, 0);
        std::copy(c.comment.begin(), c.comment.end(), r.begin());
        // Offset of the sort code, the only field besides the comment that these cases vary.
        r[450] = c.sort;
        EXPECT_EQ(area_list_damaged(r), c.cleared) << c.comment << " " << int(c.sort);
    }
}

// ---- What the forms write is what the catalogue reads ----------------------------

// The in-memory sections as a file, dumped.
std::string dump_of_images() {
    // Copies the sections the forms edit in memory into a fresh file image, which lets the tests
    // read a form's result through dump_settings without saving a file.
    Store& st = store();
    Bytes f = new_config_image();
    const std::pair<uint8_t*, std::size_t> images[5] = {{st.section1.data(), st.section1.size()},
                                                        {st.section2.data(), st.section2.size()},
                                                        {st.section3.data(), st.section3.size()},
                                                        {st.section4.data(), st.section4.size()},
                                                        {st.section5.data(), st.section5.size()}};
    // Section 1 is at index 0 of kSections. The data of a section starts 6 bytes behind the
    // position of its header.
    for (std::size_t i = 0; i < 5; ++i)
        std::copy(images[i].first, images[i].first + images[i].second, f.begin() + kSections[i].header_at + 6);
    // Section 6 is a vector and may be shorter than its place in the file; missing records are
    // added as zeros and those already there stay.
    st.section6.resize(kRecordsPerSection * kSpecialBoardSize, 0);
    std::copy(st.section6.begin(), st.section6.end(), f.begin() + kSections[5].header_at + 6);
    return dump_settings(f);
}

// Runs the real forms on typed keys and looks for the result in the dump. It ties together the
// offsets the forms write with and those the catalogue reads with.
struct FormsWriteTheCatalogue : ::testing::Test {
    test::Headless h;
    std::string saved_config;
    // The sections and the flags are shared by the whole process, so what an earlier test left has
    // to be cleared; the expected values also count on options starting at code 0.
    void SetUp() override {
        Store& st = store();
        st.section1.fill(0);
        st.section2.fill(0);
        st.section3.fill(0);
        st.section4.fill(0);
        st.section5.fill(0);
        st.section6.assign(kRecordsPerSection * kSpecialBoardSize, 0);
        fe::fe_header.fill(0);
        fe::fe_group_names.fill(0);
        ui::fe_group_flags.fill(0);
        ui::modified_flag = 0;
        // The path is pointed at a directory that should not exist, so that a form that saves does
        // not write over a real configuration. TearDown puts the old path back for the tests that
        // follow.
        saved_config = cfg::store().path;
        cfg::store().path = "/nonexistent/MENDRIX.CFG";
    }
    void TearDown() override { cfg::store().path = saved_config; }
    void expect_lines(const std::vector<std::string>& lines) {
        const std::string d = dump_of_images();
        // The line breaks on both sides force a match of the whole line: "system.loglevel = 3" is
        // not found in a line ending in 30. The very first line of a dump cannot match, having no
        // line break before it.
        for (const std::string& l : lines) EXPECT_NE(d.find("\n" + l + "\n"), std::string::npos) << l << "\n" << d;
    }
};

TEST_F(FormsWriteTheCatalogue, SystemSettings) {
    // The keys are queued first and read once the form runs. They must follow the order of its
    // fields, as each Tab moves one field on.
    h.type("Ann Other")
        .keys({test::k::Tab})
        .type("3")
        .keys({test::k::Tab})
        .type("y")
        .keys({test::k::Tab})
        .type("C:\\LOG\\T.LOG")
        .keys({test::k::F10});
    edit_system_settings();
    // The dump doubles each backslash inside quotes and the C++ literal doubles it again, so four
    // here stand for one in the stored path.
    expect_lines({"system.name = \"Ann Other\"", "system.loglevel = 3", "system.sound = Y",
                  "system.logname = \"C:\\\\LOG\\\\T.LOG\""});
}

TEST_F(FormsWriteTheCatalogue, DeadAreaTool) {
    using namespace test::k;
    // The name typed in this form is expected under system.name: both forms edit the same stored
    // field.
    h.type("Ann").keys({Tab}).type("12").keys({Tab}).type("34").keys({Tab});
    // Space marks the first letter, two steps down and another Space mark the third, which gives
    // "AC".
    h.keys({Space, Down, Down, Space, Tab});  // groups A and C
    // Typed in lower case and expected in upper case, so the conversion done by the fields is
    // tested along with the places. The texts all differ, so two swapped file names would show.
    for (const char* t : {"ex", "as", "in", "ih", "vl", "vh", "ne", "nh"}) h.type(t).keys({Tab});
    h.type("y").keys({F10});
    EXPECT_EQ(edit_dead_area_settings(), 1);
    expect_lines({"system.name = \"Ann\"", "brisko.days_before_notify = \"12\"", "brisko.days_before_areafix = \"34\"",
                  "brisko.exclude = \"AC\"", "brisko.exclude_file = \"EX\"", "brisko.ascii_list = \"AS\"",
                  "brisko.information = \"IN\"", "brisko.information_header = \"IH\"", "brisko.verbose_list = \"VL\"",
                  "brisko.verbose_list_header = \"VH\"", "brisko.new_echo_list = \"NE\"",
                  "brisko.new_echo_list_header = \"NH\"", "brisko.write_pkt = Y"});
}

TEST_F(FormsWriteTheCatalogue, MailerFolderAndSpecialBoards) {
    using namespace test::k;
    // Each Space moves an option one code on from 0: one gives "Areatag", two "Keep" and four
    // "Boardnumber", which is code 4.
    h.keys({Space, Tab, Space, Space, Tab, Space, Space, Space, Space, Tab}).type("y").keys({Tab}).type("y");
    h.keys({F10});
    EXPECT_EQ(edit_mailer_settings(), 1);
    // A second form on the same terminal, run after the first has used up its keys. It names board
    // 1 and marks users 1 and 3, hence "X-X-------".
    h.keys({Enter}).type("local").keys({Enter, Space, Down, Down, Space, F10, Tab});
    edit_special_boards();
    expect_lines({"mailer.description = \"Areatag\"", "mailer.msg_handling = \"Keep\"",
                  "mailer.sort_by = \"Boardnumber\"", "mailer.aka_matching = Y", "mailer.backup = Y",
                  "mailer.board[1].name = \"LOCAL\"", "mailer.board[1].users = \"X-X-------\""});
}

TEST_F(FormsWriteTheCatalogue, NetmailReports) {
    using namespace test::k;
    // "07" is stored as a number, so the dump shows 7 without the leading zero. Two Spaces bring
    // the option for passive lists to "Nodes".
    h.type("reports").keys({Tab}).type("07").keys({Tab, Space, Space, Tab});
    // One answer per yes/no field, in the order from areas_without_description to empty in the
    // list below.
    for (const char* yn : {"y", "n", "y", "n", "y", "y", "n"}) h.type(yn).keys({Tab});
    h.keys({Space, Tab}).type("y").keys({F10});
    EXPECT_EQ(edit_netmail_reports(), 1);
    expect_lines({"netmail.area = \"REPORTS\"", "netmail.aka = 7", "netmail.create_lists_of_passive = \"Nodes\"",
                  "netmail.areas_without_description = Y", "netmail.squish = N", "netmail.jam = Y",
                  "netmail.passthrough = N", "netmail.sdm = Y", "netmail.error_log = Y", "netmail.empty = N",
                  "netmail.link_warning = \"One\"", "netmail.local = Y"});
}

TEST_F(FormsWriteTheCatalogue, BoardsGeneralSettings) {
    using namespace test::k;
    // The answers alternate over all nine fields, so a bit that is off by one place turns an
    // expected Y into N or the reverse.
    for (const char* yn : {"y", "n", "y", "n", "y", "n", "y", "n"}) h.type(yn).keys({Tab});
    h.type("y").keys({F10});
    EXPECT_EQ(edit_general_settings(), 1);
    expect_lines({"bbs.import_dupeboard = Y", "bbs.badmail_board = N", "bbs.create_messages_file = Y",
                  "bbs.use_qwk_mode = N", "bbs.security_read = Y", "bbs.security_write = N", "bbs.purging_msgs = Y",
                  "bbs.purging_days = N", "bbs.purging_rcvd_days = Y"});
}

}  // namespace
}  // namespace mx
