// Behaviour the four board editors share through the set frame, run on
// each of them: an option stepped once round its list still counts as a
// change.
#include <gtest/gtest.h>

#include "board_sets_support.h"
#include "boards/boards.h"

namespace mx {
namespace {

using namespace test;

struct BoardCase {
    const char* name;
    uint8_t (*edit)();
    const char* source;   // label of the description source field
};

std::ostream& operator<<(std::ostream& o, const BoardCase& c) { return o << c.name; }

const BoardCase kBoards[] = {
    {"Remote Access", edit_ra_sets, "Description to use  :"},
    {"ProBoard", edit_pb_sets, "Description   :"},
    {"WME", edit_wme_sets, "Echo Tag  :"},
    {"SuperBBS", edit_sbbs_sets, "Name           :"},
};

class BoardSetsCommon : public BoardSetsTest, public ::testing::WithParamInterface<BoardCase> {
protected:
    bool asked_at(std::size_t i) const {
        for (int r = 1; r <= 25; ++r)
            if (text_on(at_key(i), r, 1, 80).find("Save changes (Y/N) ?") != std::string::npos) return true;
        return false;
    }
};

// Every board has a list of three description sources.  Three
// SPACEs bring it back to the code it was entered with; each step changed
// the code, so leaving with ESC asks before anything is dropped.
TEST_P(BoardSetsCommon, OptionSteppedRoundStillAsksToSave) {
    for (uint8_t kind : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(kind == 0 ? "group set" : "area set");
        Rec r(kind == 0 ? kGroupBytes : kAreaBytes);
        r.str(0, "KEPT", 50).u8(kind == 0 ? grp::description : area::description, 1);
        store_slot1(kind, r);
        const Bytes before = read_cfg();
        modified_flag = 0;
        h.term.reset();
        queued = 0;
        key(k::Enter);          // slot 1
        to(GetParam().source);  // the name as it was
        key(k::Space, 3);       // Areatag -> Areamixed -> Areacomment -> Areatag
        key(k::Esc);
        const std::size_t answer = key(k::ch('n'));
        EXPECT_EQ(GetParam().edit(), 2);
        EXPECT_TRUE(asked_at(answer));
        EXPECT_EQ(read_cfg(), before);
    }
}

// Without a step, ESC leaves at once: the question needs a change.
TEST_P(BoardSetsCommon, OptionLeftAsItWasLeavesWithoutQuestion) {
    Rec r(kGroupBytes);
    r.str(0, "KEPT", 50);
    store_slot1(0, r);
    key(k::Enter);
    to(GetParam().source);
    key(k::Esc);
    EXPECT_EQ(GetParam().edit(), 2);
    EXPECT_EQ(h.term.remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardSetsCommon, ::testing::ValuesIn(kBoards));

}  // namespace
}  // namespace mx
