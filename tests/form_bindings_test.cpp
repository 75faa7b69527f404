// Forms and the catalogue held together: every stored field that has a
// form label is bound by some form, and every bound form field can show and
// take back what its catalogue entry holds (kind, width, range, characters,
// option codes).  A form or an entry changed on one side only fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "boards/boards.h"
#include "config/catalogue.h"
#include "editors/editors.h"
#include "ui/field.h"

namespace mx {
namespace {

using cfg::Entry;
using cfg::Kind;

// Puts the forms' bindings and the catalogue side by side, from both directions. Each test builds
// the same list of tables afresh, one row per form, and walks the bindings in it. One test starts
// from the catalogue and looks for a form; the other two start from the forms and look at the
// entries they bind. A row's flags decide which record type, stored place and name entry its
// bindings are held to. Entries are matched by address, so a binding has to point at the
// catalogue's own entry, not at a copy.
struct Table {
    std::string name;
    forms::Bound bound;
    bool area_set = false;  // set forms: the area-set form
    bool set_form = false;
};

std::vector<Table> all_tables() {
    std::vector<Table> t;
    t.push_back({"system settings", system_settings_table()});
    t.push_back({"dead-area tool", dead_area_table()});
    t.push_back({"mailer folder", mailer_table()});
    t.push_back({"netmail reports", netmail_table()});
    t.push_back({"area lists", area_list_table()});
    t.push_back({"boards' general settings", general_settings_table()});
    const std::pair<const char*, forms::Bound (*)(uint8_t)> boards[] = {{"Remote Access", ra_sets_table},
                                                                        {"ProBoard", pb_sets_table},
                                                                        {"SuperBBS", sbbs_sets_table},
                                                                        {"WME", wme_sets_table}};
    // Each builder runs once per kind, so four boards add eight tables; kind 1 is the area-set
    // form.
    for (const auto& [name, build] : boards)
        for (uint8_t kind : {uint8_t{0}, uint8_t{1}})
            t.push_back({std::string(name) + (kind ? " area sets" : " group sets"), build(kind), kind == 1, true});
    return t;
}

std::string key_of(const Entry& e) { return std::string(e.prefix) + "." + e.name; }

// A null list on either side counts as no subset, so a field without a character list fails where
// the entry has one. An empty `chars` passes. "12" is within "0123456789"; "1a" stops at 'a' and
// is not.
bool subset_of(const char* chars, const char* of) {
    if (!chars || !of) return false;
    for (const char* c = chars; *c; ++c)
        if (!std::strchr(of, *c)) return false;
    return true;
}

TEST(FormBindings, EveryLabelledFieldIsBoundByAForm) {
    std::set<const Entry*> bound;
    for (const Table& t : all_tables())
        for (const forms::Binding& b : t.bound.bindings)
            if (b.field >= 0) bound.insert(b.entry);
    // The special-board list edits its users outside a form.
    const std::set<std::string> outside_forms = {"mailer.board.users"};
    for (const Entry& e : cfg::catalogue()) {
        // An empty label marks an entry that needs no form.
        if (!*e.label || outside_forms.count(key_of(e))) continue;
        EXPECT_TRUE(bound.count(&e)) << key_of(e) << " (\"" << e.label << "\") is bound by no form";
    }
}

TEST(FormBindings, EveryBoundFieldCanHoldItsEntry) {
    for (const Table& t : all_tables()) {
        const ui::Form& f = t.bound.form;
        // Keyed by entry and set number, because one flag-set entry may be bound once for each of
        // its sets. The map starts empty for each table, so two forms may bind the same entry.
        std::map<std::pair<const Entry*, int>, int> seen;
        for (const forms::Binding& b : t.bound.bindings) {
            const Entry& e = *b.entry;
            const std::string where = t.name + ": " + key_of(e);
            const cfg::Place& p = e.place_in(t.area_set);
            // A form binds each stored field (and flag set) once.
            EXPECT_TRUE(seen.emplace(std::pair{&e, int{b.how.set}}, b.field).second) << where << " bound twice";
            // The area list form is recognised by its name alone; this string must stay equal to
            // the one in all_tables, or its entries are expected to be Single.
            const cfg::Rec want = t.set_form               ? cfg::Rec::Set
                                  : t.name == "area lists" ? cfg::Rec::AreaList
                                                           : cfg::Rec::Single;
            EXPECT_EQ(e.rec, want) << where;
            // A negative field number means the binding has no field on the form, so the checks
            // below have nothing to index.
            if (b.field < 0) {
                EXPECT_TRUE(b.how.zero || p.held()) << where << " carried but not held";
                continue;
            }
            // ASSERT rather than EXPECT: the next line indexes with this number, so the test has
            // to stop here.
            ASSERT_LT(static_cast<std::size_t>(b.field), f.fields.size()) << where;
            const ui::Field& fd = f.fields[static_cast<std::size_t>(b.field)];
            switch (e.kind) {
            case Kind::Text: {
                EXPECT_EQ(fd.kind, ui::Kind::Text) << where;
                EXPECT_LE(fd.width, e.typed) << where << ": the form takes more than the entry allows";
                if (p.held()) {
                    // Strictly less, since the stored size includes the NUL: 36 bytes take a width
                    // of at most 35. A nonzero `how.bytes` replaces the size of the place.
                    EXPECT_LT(fd.width, b.how.bytes ? b.how.bytes : p.size) << where << ": no room for the NUL";
                }
                // The form narrows what the entry takes, never widens it.
                const uint8_t rules = e.options & (ui::opt::Upper | ui::opt::NoBlanks);
                // Equal only if the field has each of these two options that the entry sets;
                // options the field adds are accepted.
                EXPECT_EQ(fd.options & rules, rules) << where;
                if (e.allowed && !(e.options & cfg::edit::AnyChar)) {
                    EXPECT_FALSE(fd.options & ui::opt::AnyChar) << where;
                    EXPECT_TRUE(subset_of(fd.allowed, e.allowed)) << where;
                }
                break;
            }
            case Kind::Number: {
                // The largest value the operator can leave in the field.
                long largest = fd.max;
                if (fd.kind == ui::Kind::Text) {
                    EXPECT_TRUE(subset_of(fd.allowed, ui::chars::Digits)) << where;
                    char top = '0';
                    // The highest allowed character repeated over the width is the largest number
                    // that can be typed: width 3 with '9' allowed gives 999, width 2 with only
                    // "01" gives 11.
                    for (const char* c = fd.allowed; c && *c; ++c) top = std::max(top, *c);
                    largest = std::stol(std::string(static_cast<std::size_t>(fd.width), top));
                } else {
                    EXPECT_EQ(fd.kind, ui::Kind::Number) << where;
                    // With a negative maximum the width is the only limit: width 3 gives 10^3 - 1
                    // = 999.
                    if (largest < 0) largest = static_cast<long>(std::pow(10, fd.width)) - 1;
                }
                if (p.held()) {
                    EXPECT_LE(largest, static_cast<long>(p.max)) << where << ": the form takes more than the entry";
                }
                break;
            }
            case Kind::YesNo:
            case Kind::Bit: EXPECT_EQ(fd.kind, ui::Kind::YesNo) << where; break;
            case Kind::Option:
                EXPECT_EQ(fd.kind, ui::Kind::Option) << where;
                // Fewer choices than codes is accepted: three choices pass against four codes,
                // five do not.
                EXPECT_LE(fd.choices.size(), e.codes) << where << ": the form stores codes the entry does not take";
                break;
            case Kind::Groups: EXPECT_EQ(fd.kind, ui::Kind::Groups) << where; break;
            case Kind::FlagSets:
                if (fd.kind == ui::Kind::FlagSet) {
                    // Sets count from 0, so A-D are 0 to 3.
                    EXPECT_LT(b.how.set, 4) << where;
                } else {
                    EXPECT_EQ(fd.kind, ui::Kind::Custom) << where << ": a flag set needs an A-D or a 32-flag field";
                }
                break;
            case Kind::Flags32: EXPECT_EQ(fd.kind, ui::Kind::Custom) << where; break;
            case Kind::Letter:
                EXPECT_EQ(fd.kind, ui::Kind::Text) << where;
                EXPECT_EQ(fd.width, 1) << where;
                break;
            case Kind::Users:
            case Kind::Marker:
            // Reached only when such an entry has a field; one carried without a field has already
            // left the loop body above.
            case Kind::Reserved: ADD_FAILURE() << where << ": no form shows this kind"; break;
            }
        }
    }
}

// The set frame refuses to keep a set under a name its list would clear and
// sends the cursor to field 1: every board shows the kind's name there.
// What a form shows for each code of an option field is the catalogue's
// text for that form's board, whole within the field; the form a key is
// named after shows the texts the text commands read and write.
TEST(FormBindings, OptionFieldsShowTheCatalogueTexts) {
    for (Table& t : all_tables()) {
        ui::Form& f = t.bound.form;
        f.values.resize(f.fields.size());
        f.codes.resize(f.fields.size());
        for (const forms::Binding& b : t.bound.bindings) {
            const Entry& e = *b.entry;
            if (e.kind != Kind::Option || b.field < 0) continue;
            const std::string where = t.name + ": " + key_of(e);
            const char* board = t.bound.board ? t.bound.board : e.prefix;
            const auto texts = cfg::option_texts(board, e);
            const auto i = static_cast<std::size_t>(b.field);
            ASSERT_EQ(f.fields[i].choices.size(), texts.size()) << where;
            EXPECT_LE(texts.size(), std::max<std::size_t>(e.codes, e.choices.size())) << where;
            for (std::size_t c = 0; c < texts.size(); ++c) {
                f.codes[i] = static_cast<int>(c);
                std::string shown = f.shown(b.field);
                EXPECT_EQ(shown.size(), static_cast<std::size_t>(f.fields[i].width)) << where << ": code " << c;
                while (!shown.empty() && shown.back() == ' ') shown.pop_back();
                EXPECT_EQ(shown, texts[c]) << where << ": code " << c;
            }
            if (std::string_view(board) == e.prefix) {
                EXPECT_TRUE(std::equal(texts.begin(), texts.end(), e.choices.begin(), e.choices.end())) << where;
            }
        }
    }
}

// The set frame refuses to keep a set under a name its list would clear and
// sends the cursor to field 1: every board shows the kind's name there.
TEST(FormBindings, SetFormsShowTheNameFirst) {
    for (const Table& t : all_tables()) {
        if (!t.set_form) continue;
        const Entry& name = cfg::name_entry(t.area_set ? cfg::kAreaSets : cfg::kGroupSets);
        bool first = false;
        // Fields count from 0 here, so field 1 on the screen is `field == 0`.
        for (const forms::Binding& b : t.bound.bindings) first = first || (b.field == 0 && b.entry == &name);
        EXPECT_TRUE(first) << t.name;
    }
}

}  // namespace
}  // namespace mx
