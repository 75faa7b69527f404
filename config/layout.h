// The byte-level rules of MENDRIX.CFG used by the store (config.cpp): pure
// functions on a file's bytes or on the image of sections 1 to 6.
#pragma once
#include <cstdint>
#include <vector>

#include "config/config.h"

namespace mx::cfg::layout {

using Bytes = std::vector<uint8_t>;

// Sections 1 to 6 end here; a save owns every byte before it.
inline constexpr uint32_t kFixedEnd = 14584;
inline constexpr std::size_t kSection6Bytes = kRecordsPerSection * kSpecialBoardSize;
inline constexpr std::size_t kNameAt = 12;  // board name inside a section-6 record

// The image of sections 1 to 6 as one flat buffer: sections 1 to 5, then
// the section 6 array.
inline constexpr std::size_t kImageSize = 356 + 36 + 280 + 39 + 67 + kSection6Bytes;
inline constexpr std::size_t kImageAt[6] = {0, 356, 392, 672, 711, 778};

// ---- Little-endian access inside a byte buffer (never past its end) ----
uint32_t get_u32(const Bytes& b, uint64_t at);
void put_header(Bytes& b, uint64_t at, uint8_t number, uint32_t next);
void put_block(Bytes& b, uint64_t at, const uint8_t* src, std::size_t n);
void copy_available(const Bytes& b, uint64_t at, uint8_t* dst, std::size_t n);
const SectionInfo* info(uint8_t number);

// ---- The header chain -----------------------------------------------------
struct WalkResult {
    Walk status = Walk::Damaged;
    uint64_t header_at = 0;  // Found: the matching header
    uint64_t end = 0;        // Missing: the end of the file where the walk stopped
    uint32_t seen = 0;       // bit n: a header with number n was passed
};
WalkResult walk(const Bytes& f, unsigned wanted);
// The positions of the complete headers the chain reaches from offset 0, in
// order: the first `most` of them.
std::vector<uint64_t> chain_headers(const Bytes& f, std::size_t most);
bool save_keeps_the_rest(const Bytes& f);
bool chain_sound(const Bytes& f);
bool inside_a_section(const Bytes& f, uint64_t at, uint64_t n);
Bytes new_file_image();

// ---- The image of sections 1 to 6 -----------------------------------------
void section6_from_file(const Bytes& f, uint8_t* out, bool* damaged = nullptr);
Bytes image_from_file(const Bytes& f, bool* damaged = nullptr);

struct Block {
    std::size_t at, size;
};
const std::vector<Block>& blocks();
bool same_block(const Bytes& a, const Bytes& b, const Block& k);
void copy_block(Bytes& to, const Bytes& from, const Block& k);
Bytes merge(const Bytes& base, const Bytes& mine, const Bytes& disk, bool mine_wins, bool& conflict);

}  // namespace mx::cfg::layout
