// The key script's steps to a field by its label, on a small form of every
// kind of field: each field is reached forwards and backwards, a label that
// stands twice is told apart by the label before it, and a field that is
// never reached fails with the reason and the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "ui/draw.h"
#include "ui/field.h"
#include "ui/form.h"

namespace mx {
namespace {

using namespace test;

// Fields 0 to 7; "Flag :" stands twice in a row and "Set :" twice in a
// column, the notes stand below their label.
ui::Form small_form(bool name_required = false) {
    using ui::Field;
    using ui::Kind;
    ui::Form f;
    f.frame = ui::box_template(60, 14);
    f.top = 3;
    f.left = 5;
    f.frame_text = ui::colour::Frame;
    f.frame_back = ui::colour::NormalBack;
    f.fields = {
        Field{.label = "Name  :",
              .row = 4,
              .col = 8,
              .width = 10,
              .kind = Kind::Text,
              .allowed = ui::chars::Any,
              .options = ui::opt::AnyChar,
              .required = name_required},
        Field{.label = "Kind  :", .row = 5, .col = 8, .width = 5, .kind = Kind::Option, .choices = {"One", "Two"}},
        Field{.label = "Read  :", .row = 7, .col = 8, .width = 5, .kind = Kind::Number, .allowed = ui::chars::Digits},
        Field{.label = "Flag :", .row = 7, .col = 30, .width = 8, .kind = Kind::FlagSet},
        Field{.label = "Write :", .row = 8, .col = 8, .width = 5, .kind = Kind::Number, .allowed = ui::chars::Digits},
        Field{.label = "Flag :", .row = 8, .col = 30, .width = 8, .kind = Kind::FlagSet},
        Field{.label = "Notes:",
              .row = 10,
              .col = 8,
              .width = 40,
              .kind = Kind::Text,
              .allowed = ui::chars::Any,
              .options = ui::opt::AnyChar,
              .value_row = 11,
              .value_col = 8},
        Field{.label = "Set :", .row = 13, .col = 40, .width = 8, .kind = Kind::FlagSet},
    };
    // Labels only: "Set :" below "Other:" comes first in reading order.
    f.decorate = [](ui::Form&) {
        ui::put_label(12, 8, ui::colour::NormalText, ui::colour::NormalBack, "Other:");
        ui::put_label(12, 40, ui::colour::NormalText, ui::colour::NormalBack, "Mine :");
        ui::put_label(13, 8, ui::colour::NormalText, ui::colour::NormalBack, "Set :");
    };
    f.values = {"Joe", "", "10", "--------", "20", "--------", "", "--------"};
    f.codes.assign(f.fields.size(), 0);
    return f;
}

// Runs the form on the script; returns the field F10 left it on.
int field_at_f10(Headless& h, ui::Form f) {
    h.keys({k::F10});
    ui::draw_form(f);
    ui::show_cursor();
    EXPECT_EQ(ui::run_form(f), 1);
    return f.current;
}

struct ReachCase {
    const char* name;
    std::string label, after;
    bool back;
    int field;
    int presses;
};

std::ostream& operator<<(std::ostream& o, const ReachCase& c) { return o << c.name; }

const ReachCase kReach[] = {
    {"the first field needs no key", "Name  :", "", false, 0, 0},
    {"an option field with the cursor hidden", "Kind  :", "", false, 1, 1},
    {"a number field", "Read  :", "", false, 2, 2},
    {"the first of two equal labels", "Flag :", "Read  :", false, 3, 3},
    {"the second of two equal labels", "Flag :", "Write :", false, 5, 5},
    {"a value below its label", "Notes:", "", false, 6, 6},
    {"the label below another in its column", "Set :", "Mine :", false, 7, 7},
    {"backwards over the wrap", "Notes:", "", true, 6, 2},
    {"backwards all the way round", "Kind  :", "", true, 1, 7},
};

class KeyScriptReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(KeyScriptReach, StopsOnTheFieldAfterTheLabel) {
    const ReachCase& c = GetParam();
    Headless h;
    if (c.back) h.back_to(c.label, c.after);
    else h.to(c.label, c.after);
    EXPECT_EQ(field_at_f10(h, small_form()), c.field);
    EXPECT_EQ(h.term.reads(), c.presses + 1);  // the presses and F10
    EXPECT_EQ(h.term.remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Fields, KeyScriptReach, ::testing::ValuesIn(kReach));

TEST(KeyScript, KeysAfterAStepAreReadAtTheField) {
    Headless h;
    h.term.keep_snapshots = true;
    h.to("Write :").type("7").keys({k::Tab});
    EXPECT_EQ(field_at_f10(h, small_form()), 5);
    // Entry 0 is the step (first read at field 0), entry 1 the "7" typed
    // after its four presses.
    EXPECT_EQ(h.term.read_of(0), 0u);
    EXPECT_EQ(h.term.read_of(1), 4u);
    const CellScreen& at_write = h.term.snapshots.at(h.term.read_of(1));
    EXPECT_EQ(at_write.cur_row, 8);
    EXPECT_EQ(row_text(8, 16, 5), "7    ");  // the "7" went into the write level
}

struct FailCase {
    const char* name;
    std::string label, after;
    bool name_required;
    const char* reason;
};

std::ostream& operator<<(std::ostream& o, const FailCase& c) { return o << c.name; }

const FailCase kFail[] = {
    {"a label not on the screen", "Level :", "", false, "\"Level :\" is not on the screen"},
    {"a label that stands twice", "Flag :", "", false, "\"Flag :\" stands 2 times"},
    {"an anchor not on the screen", "Flag :", "Sysop :", false, "\"Sysop :\" is not on the screen"},
    // (The first press shows why on row 25, the second the same screen.)
    {"a field that keeps the cursor", "Kind  :", "", true, "came back to one seen before after 2 presses"},
};

class KeyScriptFail : public ::testing::TestWithParam<FailCase> {};

TEST_P(KeyScriptFail, NamesTheFieldTheReasonAndTheScreen) {
    const FailCase& c = GetParam();
    Headless h;
    h.to(c.label, c.after);
    ui::Form f = small_form(c.name_required);
    if (c.name_required) f.values[0].clear();
    ui::draw_form(f);
    ui::show_cursor();
    try {
        ui::run_form(f);
        ADD_FAILURE() << "the step did not fail";
    } catch (const NotReached& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("the field after \"" + c.label + "\""), std::string::npos) << what;
        EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        EXPECT_NE(what.find("Write :"), std::string::npos) << what;  // the screen
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, KeyScriptFail, ::testing::ValuesIn(kFail));

}  // namespace
}  // namespace mx
