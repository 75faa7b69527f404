// MENDRIX.CFG as text: every setting as a sorted "key = value" line (keys
// of the catalogue, config/catalogue.h), and back; and the checks of a file
// that a cron job can run before the conversion tool reads it.  These work
// on byte images only; reading and writing the file is the store's.
//
// The text, UTF-8:
//
//   # mendrix-config 1
//   arealist[1].comment = "All echo areas"
//   bbs.import_dupeboard = N
//   ra.group[1].read_flags = "XO------ -------- -------- --------"
//   raw[246] = 0a 00
//
// - The first line names the format version.  Blank lines and lines
//   starting with "#" are ignored.
// - Texts are quoted: code page 437 shown as UTF-8, with the escapes \" and
//   \\ and \xNN for control bytes, 0x7F and 0xFF.  A value without quotes is
//   taken as it stands (no escapes; blanks at its ends dropped).
// - Numbers in decimal, yes/no as Y or N, options by their text (a load
//   also takes the code), flag sets as X/O/- per set A to D, 32 flags as
//   their letters and "-", groups as their letters, special-board users as
//   ten X or - (user 1 first).
// - Free records (no name; a special board named "Unused") are left out,
//   and so are records the list loaders would clear and records their
//   form would not keep (an area list without its path or list format).  A value its form
//   would not take (a number out of range, an empty name, ...) is left out
//   as well.
// - Every byte whose value the lines above do not give back is written as
//   raw[offset] = hex bytes, by absolute file offset: the bytes after a
//   text's terminator, reserved and unused bytes, damaged headers, and the
//   bytes of the records and values left out.  "file.size" gives a length
//   other than 777052; "mailer.free_board_name" the name the free special
//   boards carry.  So a dump loaded onto a new file gives back the file
//   byte for byte.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "config/bytes.h"

namespace mx::cfg {

inline constexpr std::string_view kTextFormatLine = "# mendrix-config 1";

// The text of a MENDRIX.CFG image (of any size and content).
std::string dump_settings(ConstBytes file);

namespace text {
// A code page 437 text quoted as the dump quotes it (escapes for '"', '\\'
// and control bytes); `ascii` escapes every byte above 0x7E too, for
// messages that stay plain ASCII.
std::string quoted(std::string_view text, bool ascii = false);
}  // namespace text

struct TextError {
    int line = 0;     // 1-based line of the text
    std::string key;  // as written (escaped where it holds odd bytes)
    std::string message;
};

// Applies the lines of `text` to `image` with the checks of the forms: the
// ranges, characters and lengths of each field, and the name rules of the
// list loaders for every record a line sets (a record they would clear is
// refused, and so is a value for a free record).  Raw lines are written as
// they stand.  A section the file lacks is added first (empty, at its
// fixed place) when a line needs it.  All or nothing: false with the
// errors, and `image` unchanged, when any line is refused.
//
// A line "<record> = free" ("ra.group[3] = free", "arealist[2] = free",
// "mailer.board[7] = free") frees the record as Del in its list does,
// before the field lines are applied.
//
// A "file.size" shorter than `image` would cut the file: refused (saying
// what would be cut) unless `may_cut`.
struct LoadOptions {
    bool may_cut = false;
};
bool load_settings(std::string_view text, std::vector<uint8_t>& image, std::vector<TextError>& errors,
                   const LoadOptions& options = {});

// The value of a "<record> = free" line.
inline constexpr std::string_view kFreeValue = "free";

// What the checks need to know of FASTECHO.CFG.
struct FastEchoFacts {
    std::array<bool, 26> group_named{};   // group 'A' + i has a name
    bool address_table = false;           // an address table was found
    std::array<bool, 32> address_used{};  // address i is set (not all zero)
};

struct Finding {
    std::string where;  // a key, a section or "MENDRIX.CFG"
    std::string what;
};

// Reports damaged headers and sizes, records the list loaders would clear,
// values outside what their forms take and, with `fe`, group sets of
// FastEcho groups without a name and an AKA beyond FastEcho's addresses.
// Findings are printable ASCII.
std::vector<Finding> check_settings(ConstBytes file, const FastEchoFacts* fe);

}  // namespace mx::cfg
