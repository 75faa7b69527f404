// The key source of the headless screen tests: keys given in advance, and
// steps that go to a field by its label.  Such a step looks at the cell
// screen each time the program wants a key and presses Tab (or Shift-Tab,
// Down, Up) until the field after the label is the one being edited, so a
// test says which field it edits instead of how many fields lie before it.
// A field that is never reached fails the test with the screen it saw.
// A field that shows no mark while it is edited (a two-state flag field
// before a flag is typed) cannot be told from the screen: tests reach it
// with Tab from the field before and, once a flag is typed and the field
// shows its edit colours, can check with at_field that it was that field.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace mx::test {

// A step of a key script that never got where it was going.
struct NotReached : std::runtime_error {
    explicit NotReached(const std::string& what) : std::runtime_error(what) {}
};

// The 24 rows above the help line and row 25, as UTF-8 text, for messages.
inline std::string screen_dump(const CellScreen& s) {
    std::string out;
    for (int r = 1; r <= CellScreen::kRows; ++r) {
        std::string row;
        for (int c = 1; c <= CellScreen::kCols; ++c) row.push_back(static_cast<char>(s.ch(r, c)));
        out += cp437::to_utf8(row) + "\n";
    }
    return out;
}

// ---- Reading a form off the cell screen ---------------------------------
//
// Labels are drawn black on light grey; value areas have a blue background,
// the field being edited in bright white on blue (an option or flag field
// with the cursor hidden, a text field with the cursor in it).

struct Cell {
    int row = 0, col = 0;
};

namespace form_screen {
inline constexpr uint8_t kLabel = 0x70, kEdit = 0x1F, kBlue = 1;
inline uint8_t back(const CellScreen& s, int r, int c) { return static_cast<uint8_t>(s.attr(r, c) >> 4 & 7); }
inline bool blank(const CellScreen& s, int r, int c) { return s.ch(r, c) == ' ' || s.ch(r, c) == 0; }
// A grey character inside a value (ProBoard's "must not have" flags).
inline bool grey_in_value(const CellScreen& s, int r, int c) { return s.attr(r, c) == kLabel && !blank(s, r, c); }
}  // namespace form_screen

// Every place where `label` stands in label colours, in reading order.
inline std::vector<Cell> label_places(const CellScreen& s, const std::string& label) {
    std::vector<Cell> at;
    const int n = static_cast<int>(label.size());
    for (int r = 1; r < CellScreen::kRows; ++r)
        for (int c = 1; c + n - 1 <= CellScreen::kCols; ++c) {
            bool match = true;
            for (int i = 0; i < n && match; ++i)
                match = s.ch(r, c + i) == static_cast<uint8_t>(label[static_cast<std::size_t>(i)]) &&
                        s.attr(r, c + i) == form_screen::kLabel;
            if (match) at.push_back({r, c});
        }
    return at;
}

// First cell of the value after the label at `at`: on the label's row after
// blanks, else on the row below at the label's column.
inline std::optional<Cell> value_after(const CellScreen& s, Cell at, int label_size) {
    using namespace form_screen;
    for (int c = at.col + label_size; c <= CellScreen::kCols; ++c) {
        if (back(s, at.row, c) == kBlue) return Cell{at.row, c};
        if (grey_in_value(s, at.row, c)) {
            int e = c;
            while (e <= CellScreen::kCols && grey_in_value(s, at.row, e)) ++e;
            if (e <= CellScreen::kCols && back(s, at.row, e) == kBlue) return Cell{at.row, c};
        }
        if (!blank(s, at.row, c)) break;
    }
    if (back(s, at.row + 1, at.col) == kBlue) return Cell{at.row + 1, at.col};
    return std::nullopt;
}

// Whether the value starting at `v` is the field being edited.
inline bool edited_at(const CellScreen& s, Cell v) {
    using namespace form_screen;
    int end = v.col;
    bool edit_colours = false;
    while (end <= CellScreen::kCols && (back(s, v.row, end) == kBlue || grey_in_value(s, v.row, end))) {
        if (s.attr(v.row, end) == kEdit) edit_colours = true;
        ++end;
    }
    if (!edit_colours) return false;
    if (!s.cursor_visible) return true;
    return s.cur_row == v.row && s.cur_col >= v.col && s.cur_col <= end;
}

// Where the label stands: its only place, or the one that follows the
// label `after`: the nearest below it in its column, else the first after
// it in reading order.  Empty with `why` set when it is not there or not
// one place.
inline std::optional<Cell> find_label(const CellScreen& s, const std::string& label, const std::string& after,
                                      std::string& why) {
    const std::vector<Cell> at = label_places(s, label);
    if (at.empty()) {
        why = "\"" + label + "\" is not on the screen";
        return std::nullopt;
    }
    if (after.empty()) {
        if (at.size() == 1) return at[0];
        why = "\"" + label + "\" stands " + std::to_string(at.size()) + " times; name the label it follows";
        return std::nullopt;
    }
    const std::vector<Cell> anchor = label_places(s, after);
    if (anchor.size() != 1) {
        why = "\"" + after + "\" is " + (anchor.empty() ? "not on the screen" : "not one place");
        return std::nullopt;
    }
    const Cell a = anchor[0];
    for (const Cell& c : at)
        if (c.col == a.col && c.row > a.row) return c;
    for (const Cell& c : at)
        if (c.row > a.row || (c.row == a.row && c.col > a.col)) return c;
    why = "no \"" + label + "\" after \"" + after + "\"";
    return std::nullopt;
}

// True when the field after `label` (after `after`) is being edited.
inline bool field_edited(const CellScreen& s, const std::string& label, const std::string& after, std::string& why) {
    const std::optional<Cell> at = find_label(s, label, after, why);
    if (!at) return false;
    const std::optional<Cell> v = value_after(s, *at, static_cast<int>(label.size()));
    if (!v) {
        why = "no value area after \"" + label + "\"";
        return false;
    }
    why = "the field after \"" + label + "\" is not the one being edited";
    return edited_at(s, *v);
}

// True while the FastEcho group picker is open (its frame spans the screen
// from row 6 to row 22).
inline bool picker_open(const CellScreen& s) {
    return s.ch(6, 1) == 0xDA && s.ch(6, 80) == 0xBF && s.ch(22, 1) == 0xC0 && s.ch(22, 80) == 0xD9;
}

// Thrown when a script has no key left (tests/key_script.cpp): most often
// a form with a field the script does not know of (one added to the form
// but not to the test's list of its fields).  The message names the field
// being edited and shows the screen.
[[noreturn]] void out_of_keys(const CellScreen& s, int reads);

// ---- The script ----------------------------------------------------------

// A step that presses `move` until `reached` holds.  It fails when the
// screen comes back to one it has already seen (a full round, or a field
// that keeps the cursor) or after `limit` presses.
struct Goal {
    std::string what;  // for the message
    std::function<bool(const CellScreen&, std::string& why)> reached;
    Key move = Key::plain(keys::Tab);
    int limit = 200;
};

inline Goal to_field(const std::string& label, const std::string& after = {}, Key move = Key::plain(keys::Tab)) {
    return Goal{"the field after \"" + label + "\"" + (after.empty() ? "" : " (after \"" + after + "\")"),
                [label, after](const CellScreen& s, std::string& why) { return field_edited(s, label, after, why); },
                move};
}

// A step that presses nothing: the field after `label` must be the one
// being edited now, or the test fails with the screen.
inline Goal at_field(const std::string& label, const std::string& after = {}) {
    Goal g = to_field(label, after);
    g.what = "being in " + g.what;
    g.limit = 0;
    return g;
}

inline Goal to_picker(Key move = Key::plain(keys::Tab)) {
    return Goal{"the group picker",
                [](const CellScreen& s, std::string& why) {
                    why = "the group picker is not open";
                    return picker_open(s);
                },
                move};
}

// One entry of a key script: a key, or a step to a field.
using Step = std::variant<Key, Goal>;

class KeyScript : public Terminal {
public:
    void push(Key k) { add(Entry{k, std::nullopt}); }
    void push_text(const std::string& cp437_text) {
        for (unsigned char c : cp437_text) push(Key::plain(c));
    }
    void push(Goal g) { add(Entry{{}, std::move(g)}); }
    void push(const Step& s) {
        if (const Key* k = std::get_if<Key>(&s)) push(*k);
        else push(std::get<Goal>(s));
    }

    Key read_key(const CellScreen& s) override {
        if (keep_snapshots) snapshots.push_back(s);
        while (next_ < entries_.size()) {
            Entry& e = entries_[next_];
            if (first_read_[next_] == kNone) first_read_[next_] = static_cast<std::size_t>(reads_);
            if (!e.goal) {
                ++next_;
                ++reads_;
                return e.key;
            }
            if (const std::optional<Key> k = step(*e.goal, s)) {
                ++reads_;
                return *k;
            }
            ++next_;  // reached: the next entry answers this read
            seen_.clear();
            presses_ = 0;
        }
        out_of_keys(s, reads_);
    }
    void present(const CellScreen&) override {}

    // Forgets every entry, read and snapshot: the next run starts afresh.
    void reset() {
        entries_.clear();
        first_read_.clear();
        next_ = 0;
        reads_ = 0;
        seen_.clear();
        presses_ = 0;
        snapshots.clear();
    }
    // Entries (keys and steps) pushed so far: the index the next one gets.
    std::size_t entries() const { return entries_.size(); }
    // Entries (keys and steps) not yet used up.
    std::size_t remaining() const { return entries_.size() - next_; }
    // Keys handed to the program.
    int reads() const { return reads_; }
    // Index of the read (and of its snapshot) at which entry `i` (counted in
    // the order of pushing) came first; past the last entry, the reads
    // after it.
    std::size_t read_of(std::size_t i) const {
        if (i < first_read_.size() && first_read_[i] != kNone) return first_read_[i];
        return static_cast<std::size_t>(reads_) + (i > next_ ? i - next_ : 0);
    }

    std::vector<CellScreen> snapshots;  // the screen at each read
    bool keep_snapshots = false;

private:
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    struct Entry {
        Key key;
        std::optional<Goal> goal;
    };
    void add(Entry e) {
        entries_.push_back(std::move(e));
        first_read_.push_back(kNone);
    }
    // The key to press next, or nothing when the goal holds.
    std::optional<Key> step(const Goal& g, const CellScreen& s) {
        std::string why;
        if (g.reached(s, why)) return std::nullopt;
        for (const CellScreen& was : seen_)
            if (was.mem == s.mem && was.cur_row == s.cur_row && was.cur_col == s.cur_col &&
                was.cursor_visible == s.cursor_visible)
                fail(g, s, why,
                     "the screen came back to one seen before after " + std::to_string(presses_) + " presses");
        if (presses_ >= g.limit) fail(g, s, why, std::to_string(presses_) + " presses");
        seen_.push_back(s);
        ++presses_;
        return g.move;
    }
    [[noreturn]] static void fail(const Goal& g, const CellScreen& s, const std::string& why,
                                  const std::string& after) {
        throw NotReached(g.what + " was never reached (" + after + "; " + why + "); the screen:\n" + screen_dump(s));
    }

    std::vector<Entry> entries_;
    std::vector<std::size_t> first_read_;
    std::size_t next_ = 0;
    int reads_ = 0;
    std::vector<CellScreen> seen_;
    int presses_ = 0;
};

// A field by its label; `after` names the label it follows where the label
// stands more than once.  An empty label stands for the group picker.
struct FieldName {
    std::string label, after;
};

// Empty when the reads of script entries `first`, `first` + 1, ... show
// `fields` edited in this order and (with `wraps`) the read after them the
// first field again (a form walked with one move key per entry); else what
// was wrong.
inline std::string order_error(const KeyScript& t, std::size_t first, const std::vector<FieldName>& fields,
                               bool wraps = true) {
    for (std::size_t i = 0; i < fields.size() + (wraps ? 1 : 0); ++i) {
        const FieldName& f = fields[i % fields.size()];
        const std::size_t read = t.read_of(first + i);
        if (read >= t.snapshots.size()) return "no screen after " + std::to_string(i) + " moves";
        const CellScreen& s = t.snapshots[read];
        std::string why = "the group picker is not open";
        if (f.label.empty() ? picker_open(s) : field_edited(s, f.label, f.after, why)) continue;
        return "after " + std::to_string(i) + " moves: " + why + "\n" + screen_dump(s);
    }
    return {};
}

}  // namespace mx::test
