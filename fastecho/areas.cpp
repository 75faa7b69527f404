/*
 * Turns the area records of FASTECHO.CFG into Area values and words a sentence for whatever could
 * not be read. read_areas has fe_read load the header first, because the count, length and offset
 * come from it, then fetches one record at a time. Each fetch overwrites the shared fe_area_record
 * and fe_area_record_held, so decode copies the fields out before the next one. Bytes the file did
 * not hold arrive as zeros, and the held count is what tells them from stored zeros.
 */
#include "fastecho/areas.h"

#include <algorithm>

#include "fastecho/fastecho.h"

namespace mx::fe {

namespace {

// Field places inside an area record.
constexpr std::size_t kTagAt = 0, kTagSize = 52, kBoardAt = 52, kConferenceAt = 54, kReadSecAt = 56, kWriteSecAt = 58,
                      kAkaAt = 60, kGroupAt = 61, kFlagsAt = 62, kPathAt = 82, kPathSize = 56, kDescriptionAt = 138,
                      kDescriptionSize = 52;
// Ties the last field, 138 + 52 = 190, to the constant that read_areas uses to report short
// records.
static_assert(kDescriptionAt + kDescriptionSize == kAreaFieldsEnd);

// The bytes of the record that the file held.
struct Held {
    // Only a reference: the record must outlive this view and must not be refilled while it is in
    // use.
    const std::vector<uint8_t>& rec;
    std::size_t n;
    uint8_t u8(std::size_t at) const { return at < n ? rec[at] : 0; }
    // Both bytes must be held. With 53 bytes held, the board at 52 reads as 0 and not as half a
    // number.
    uint16_t u16(std::size_t at) const {
        return at + 2 <= n ? static_cast<uint16_t>(rec[at] | rec[at + 1] << 8) : uint16_t{0};
    }
    // A text that fills its field without a NUL is returned at full size.
    std::string text(std::size_t at, std::size_t size) const {
        std::string s;
        for (std::size_t i = at; i < at + size && i < n && rec[i] != 0; ++i) s.push_back(static_cast<char>(rec[i]));
        return s;
    }
};

Area decode(uint16_t number, const std::vector<uint8_t>& rec, std::size_t held) {
    const Held h{rec, std::min(held, rec.size())};
    Area a;
    a.number = number;
    a.held = static_cast<uint32_t>(h.n);
    a.tag = h.text(kTagAt, kTagSize);
    a.board = h.u16(kBoardAt);
    a.conference = h.u16(kConferenceAt);
    a.read_security = h.u16(kReadSecAt);
    a.write_security = h.u16(kWriteSecAt);
    a.aka = h.u8(kAkaAt);
    a.group = h.u8(kGroupAt);
    a.flags = h.u16(kFlagsAt);
    a.path = h.text(kPathAt, kPathSize);
    a.description = h.text(kDescriptionAt, kDescriptionSize);
    return a;
}

std::string n_areas(std::size_t n) { return std::to_string(n) + (n == 1 ? " area" : " areas"); }

}  // namespace

std::size_t AreaTable::deleted() const {
    return static_cast<std::size_t>(
        std::count_if(areas.begin(), areas.end(), [](const Area& a) { return a.deleted(); }));
}

// The table is emptied first, so a failed open leaves no areas of an earlier read.
bool read_areas(const std::string& path, AreaTable& out) {
    out = AreaTable{};
    // When a file is already open, fe_read ignores the path and goes on with that file, so a
    // series on another file has to be closed before this call.
    if (fe_read(path, FE_OPEN, 0) != FE_OK) return false;
    out.claimed = area_count();
    out.record_length = area_record_length();
    out.first_at = area_records_at();
    const uint16_t len = out.record_length;
    if (out.claimed == 0) return true;
    // Records of length 0 would hold no bytes and be reported below as lying past the end of the
    // file, which is not the cause.
    if (len == 0) {
        out.cut.push_back("the header gives an area record length of 0, so none of its " + n_areas(out.claimed) +
                          " can be read");
        return true;
    }
    // A record the file does not reach ends the reading: every later one
    // lies further on.  So the loop reads at most the file's bytes.
    for (uint16_t n = 0; n < out.claimed; ++n) {
        if (fe_read(path, FE_READ_AREA, n) != FE_OK) break;
        const std::size_t held = fe_area_record_held;
        // Records with no byte held are not stored, so each stored area has at least one.
        if (held == 0) break;
        out.areas.push_back(decode(n, fe_area_record, held));
        if (held < len) break;
    }
    const std::size_t read = out.areas.size();
    const std::string claim = "the header names " + n_areas(out.claimed) + " of " + std::to_string(len) +
                              " bytes from offset " + std::to_string(out.first_at);
    if (read == 0) {
        out.cut.push_back(claim + ", past the end of the file: no area read");
    } else if (out.areas.back().held < len) {
        // For example, 5 areas of 200 bytes with 450 bytes left in the file: two are whole and the
        // third holds 50, so the text names area 3 and 2 areas read whole. With exactly 400 bytes
        // left, the branch below reports an end after area 2.
        const Area& last = out.areas.back();
        out.cut.push_back(claim + "; the file ends inside area " + std::to_string(last.number + 1) + " (" +
                          std::to_string(last.held) + " of its bytes): " + n_areas(read - 1) +
                          " read whole, that one in part");
    } else if (read < out.claimed) {
        out.cut.push_back(claim + "; the file ends after area " + std::to_string(read) + ": " + n_areas(read) +
                          " read");
    }
    // Checked apart from the chain above, so a file can get both sentences. At length 100, the
    // path from byte 82 keeps at most 18 bytes and the description is empty.
    if (len < kAreaFieldsEnd)
        out.cut.push_back("area records are " + std::to_string(len) + " bytes long, shorter than the " +
                          std::to_string(kAreaFieldsEnd) + " bytes of their fields: what lies past byte " +
                          std::to_string(len) + " is not read");
    // True even if no area was read; the caller learns of gaps from out.cut.
    return true;
}

}  // namespace mx::fe
