// MENDRIX.HLP, the numbered template help boxes of the area-list form: a
// reader of the file, with no screen.  Each block is a 4-byte head (block
// number as a signed byte, top row, left column, one reserved byte) followed
// directly by the lines of a framed box, each ended by a line feed; the
// block's last line is the one that starts with '╚' (code 200).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mx {

// Where MENDRIX.HLP is (beside MENDRIX.CFG), set at start-up.
extern std::string help_path;

// One box: where its first line goes and its lines (code page 437 bytes,
// at most 79 each; a CR before the line feed is dropped).
struct HelpBlock {
    int top = 0, left = 0;
    std::vector<std::string> lines;
};

// Finds block n in the bytes of a help file.  Collecting lines stops below
// the 25th screen row.  False when there is no block n or it has no line.
bool find_help_block(const std::vector<uint8_t>& data, int32_t n, HelpBlock& out);

// Reads the help file at `path` (its first 1 MiB at most); false when it
// cannot be opened.
bool read_help_file(const std::string& path, std::vector<uint8_t>& data);

}  // namespace mx
