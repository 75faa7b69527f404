// The message of a key script that ran out of keys (key_script.h).
#include "key_script.h"

namespace mx::test {

namespace {

// The label of the field being edited (the label-coloured text left of the
// first cell in edit colours), or "" when no field is being edited.
std::string edited_label(const CellScreen& s) {
    using namespace form_screen;
    for (int r = 1; r < CellScreen::kRows; ++r)
        for (int c = 1; c <= CellScreen::kCols; ++c) {
            if (s.attr(r, c) != kEdit) continue;
            int e = c - 1;
            while (e >= 1 && s.attr(r, e) != kLabel) --e;
            while (e >= 1 && s.attr(r, e) == kLabel && blank(s, r, e)) --e;
            int b = e;
            while (b >= 1 && s.attr(r, b) == kLabel) --b;
            std::string label;
            for (int i = b + 1; i <= e; ++i) label.push_back(static_cast<char>(s.ch(r, i)));
            return label;
        }
    return {};
}

}  // namespace

[[noreturn]] void out_of_keys(const CellScreen& s, int reads) {
    const std::string label = edited_label(s);
    throw ScriptExhausted("key script ran out of keys after " + std::to_string(reads) +
                          " keys: the program still wants one" +
                          (label.empty() ? std::string() : ", the cursor on the field after \"" + label + "\"") +
                          "; the screen:\n" + screen_dump(s));
}

}  // namespace mx::test
