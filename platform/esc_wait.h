// How long a lone ESC waits for the rest of a cursor or function key.
//
// A short wait keeps ESC quick on a local terminal, where a key's bytes come
// in one read.  Once a key is seen arriving in pieces (the link splits keys,
// as a slow ssh connection or a serial line does) the wait grows, so that
// later keys whose pieces come further apart are still read whole.  ESCDELAY
// fixes the wait instead.
#pragma once
#include <algorithm>

namespace mx {

class EscWait {
public:
    static constexpr int kShortMs = 25;   // a local terminal
    static constexpr int kSplitMs = 150;  // a link seen splitting keys
    static constexpr int kMaxMs = 1000;

    // fixed_ms: ESCDELAY's value, 0 for the adaptive wait.
    explicit EscWait(int fixed_ms = 0) : fixed_(fixed_ms > 0), ms_(fixed_ms > 0 ? fixed_ms : kShortMs) {}

    int ms() const { return ms_; }

    // A key came whole although its bytes came in several reads.
    void split_seen() { grow(kSplitMs); }
    // An ESC was taken alone, and `gap_ms` later came what looks like the
    // rest of a key ("[" or "O"): that key was lost; the next ones are not.
    void late_rest(int gap_ms) { grow(std::clamp(2 * gap_ms, kSplitMs, kMaxMs)); }

private:
    void grow(int to) {
        if (!fixed_) ms_ = std::max(ms_, to);
    }
    bool fixed_;
    int ms_;
};

}  // namespace mx
