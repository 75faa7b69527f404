// Which of FastEcho's areas each set of MENDRIX.CFG reaches: a group set
// every area of the FastEcho groups ticked in it, an area set the area
// whose echo tag it names (tags compare without regard to case, as FidoNet
// tags do).  A deleted area reaches no set.  The group and area sets are
// shared by the four boards (Remote Access, ProBoard, WME, SuperBBS), so
// what an area reaches is the same for each of them.
//
// This joins the two files, so it lives above both readers: the sets come
// from a MENDRIX.CFG image through the catalogue, the areas from
// fastecho/areas.h.
//
// The text of `mendrix --areas`, UTF-8, one line per area and tab-separated
// columns in this order (the first line names the format version, the
// second the columns; both start with "#"):
//
//   area        the record number in FASTECHO.CFG, from 1
//   tag         the echo tag, quoted
//   group       the group letter A to Z; "#26" and so on for a group index
//               without a letter (later FastEcho versions); "?" when the
//               record is too short to hold it
//   group_name  the group's name, quoted ("" when it has none)
//   type        echomail, netmail, local, badmail, dupes, or the code
//   storage     hudson, msg, squish, jam, passthrough, or the code
//   board       1 to 200, "none" (0x4000), "deleted" (bit 0x8000), or the
//               number as stored
//   group_sets  the group sets valid for the area's group, each as its slot
//               number and quoted name, separated by ", "; "-" for none
//   area_sets   the area sets that name the area's tag, the same way
//
// Texts are quoted as --dump quotes them: code page 437 shown as UTF-8,
// with \" and \\ and \xNN for control bytes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/bytes.h"
#include "config/settings_text.h"
#include "fastecho/areas.h"

namespace mx::areas {

inline constexpr const char* kFormatLine = "# mendrix-areas 1";

struct GroupSet {
    unsigned slot = 0;  // from 1, as the list counts
    std::string name;   // code page 437
    std::array<bool, 26> groups{};
};
struct AreaSet {
    unsigned slot = 0;
    std::string tag;
};

// The sets in use in a MENDRIX.CFG image: the records of sections 8 and 9
// with a name, leaving out those the set list clears when it loads.  A
// section is read at its fixed place, when the file holds its header there
// and all its records (as --check reads it).
struct Sets {
    std::vector<GroupSet> group_sets;
    std::vector<AreaSet> area_sets;
    bool group_section = false, area_section = false;  // the section could be read
                                                       // (a file may also end before it)
};
Sets read_sets(cfg::ConstBytes file);

// The form of an echo tag that equal tags share: tags are equal when they
// differ at most in the case of ASCII letters.
std::string tag_key(std::string tag);
// Edit distance of two tags, compared without regard to case (insertions,
// deletions and changes of one character each count 1).
unsigned tag_distance(const std::string& a, const std::string& b);
// The same from one tag to many: the tag's table is made once.
class TagDistance {
public:
    explicit TagDistance(const std::string& tag);
    unsigned to(const std::string& other) const;

private:
    std::string tag_;
    std::array<uint64_t, 256> peq_{};  // bit i: character i of the tag, by character
};

// The text of --areas (see above); `group_names` are FastEcho's, entry 0
// for group A, in code page 437.
std::string areas_text(const fe::AreaTable& table, const std::array<std::string, 26>& group_names, const Sets& sets);

// What --check says of sets that reach no area, each line starting with
// "reaches no FastEcho area":
// - an area set whose tag names no area (that is not deleted), with the
//   closest tags FastEcho has;
// - a group set with groups ticked, none of which holds an area.
// Each names how many areas were read.  Printable ASCII.
std::vector<cfg::Finding> reach_findings(const fe::AreaTable& table, const Sets& sets);

}  // namespace mx::areas
