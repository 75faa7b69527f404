// Terminal input decoding: byte strings as terminals send them -> PC keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/esc_wait.h"
#include "platform/keydecode.h"

namespace mx {
namespace {

// Decodes byte strings and compares the keys that come out with expected lists, as text, so that a
// failure prints readable codes. One table is decoded twice, once in a single call and once byte
// by byte through a decoder object, so a new row is checked both ways. The remaining decoder tests
// cover what the table cannot express: where a read ends, when bytes are still pending, and random
// input. The last group converts code page characters to Unicode and back. The two helpers here
// build extended and plain keys, to keep the tables short.
Key X(uint8_t s) { return Key::ext(s); }
Key P(uint8_t c) { return Key::plain(c); }

// The extended flag is part of the text because the same number means different keys: X(72) gives
// "ext 72; " and P('H') gives "chr 72; ". An empty list gives an empty string, which is how rows
// for swallowed input compare.
std::string show(const std::vector<Key>& ks) {
    std::string s;
    for (const Key& k : ks) s += (k.extended ? "ext " : "chr ") + std::to_string(k.code) + "; ";
    return s;
}

// The bytes are a std::string because they may hold a zero byte. A literal would be cut there, so
// the ctrl-space row builds its string by count. The keys are those expected after a final flush,
// so an unfinished sequence at the end gives nothing while a lone ESC gives 27.
struct Case {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
};

// The table is built on the first call and shared by the tests that walk it. A literal is split
// after a hex escape when the next character is itself a hex digit: "\x1b" "0" must stay two
// characters, since the escape would otherwise take in the 0. "\x1bx" needs no split.
const std::vector<Case>& cases() {
    static const std::vector<Case> t = {
        // plain keys
        {"letters", "aZ9 ", {P('a'), P('Z'), P('9'), P(' ')}},
        {"enter CR", "\r", {P(13)}},
        {"enter LF", "\n", {P(13)}},
        {"tab", "\t", {P(9)}},
        {"backspace DEL", "\x7f", {P(8)}},
        {"backspace BS", "\x08", {P(8)}},
        {"lone ESC after flush", "\x1b", {P(27)}},
        {"ESC ESC", "\x1b\x1b", {P(27), P(27)}},
        {"ctrl-space dropped", std::string(1, '\0'), {}},
        // cursor keys, normal and application mode, with modifiers
        {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {X(72), X(80), X(77), X(75)}},
        {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {X(72), X(80), X(77), X(75)}},
        {"ctrl-up CSI 1;5A", "\x1b[1;5A", {X(72)}},
        {"shift-left SS3 modifier", "\x1bO2D", {X(75)}},
        {"home/end CSI", "\x1b[H\x1b[F", {X(71), X(79)}},
        {"home/end SS3", "\x1bOH\x1bOF", {X(71), X(79)}},
        {"home/end tilde", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {X(71), X(79), X(71), X(79)}},
        {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {X(82), X(83), X(73), X(81)}},
        {"ctrl-delete", "\x1b[3;5~", {X(83)}},
        {"rxvt shifted keys end in $", "\x1b[2$\x1b[8$a", {X(82), X(79), P('a')}},
        {"rxvt ctrl keys end in ^ or @", "\x1b[3^\x1b[5@b", {X(83), X(73), P('b')}},
        {"shift-tab", "\x1b[Z", {X(15)}},
        // function keys in their various forms
        {"F1 F2 SS3", "\x1bOP\x1bOQ", {X(59), X(60)}},
        {"F1 F2 tilde", "\x1b[11~\x1b[12~", {X(59), X(60)}},
        {"F1 F2 linux console", "\x1b[[A\x1b[[B", {X(59), X(60)}},
        {"F10", "\x1b[21~", {X(68)}},
        {"shift-F1 CSI 1;2P", "\x1b[1;2P", {X(59)}},
        {"Alt-0 Alt-1 Alt-2",
         "\x1b"
         "0\x1b"
         "1\x1b"
         "2",
         {X(68), X(59), X(60)}},
        // unknown sequences are swallowed whole
        {"F5 swallowed", "\x1b[15~x", {P('x')}},
        {"F3 SS3 swallowed", "\x1bORy", {P('y')}},
        {"linux F3 swallowed", "\x1b[[Cz", {P('z')}},
        {"focus event", "\x1b[I\x1b[O", {}},
        {"private mode report", "\x1b[?1;2c", {}},
        {"paste marks", "\x1b[200~ab\x1b[201~", {P('a'), P('b')}},
        {"CSI 2A is not Up", "\x1b[2A", {}},
        // Alt keys: ESC and a printable character in one read
        {"alt letters", "\x1bx\x1bG\x1bnq", {X(45), X(34), X(49), P('q')}},
        {"alt digits 3 and 9",
         "\x1b"
         "3\x1b"
         "9",
         {X(122), X(128)}},
        {"alt with other characters", "\x1b-\x1b \x1b!\x1b]", {X(0), X(0), X(0), X(0)}},
        {"alt-umlaut", "\x1b\xc3\xa4q", {X(0), P('q')}},
        {"esc then control key", "\x1b\t\x1b\r\x1b\x7f", {P(27), P(9), P(27), P(13), P(27), P(8)}},
        {"esc then broken utf-8",
         "\x1b\xff"
         "a",
         {P(27), P('a')}},
        {"alt with a cut character",
         "\x1b\xc3"
         "b",
         {P('b')}},
        {"long garbage params", "\x1b[" + std::string(200, '9') + "~k", {P('k')}},
        {"overflowed letter form", "\x1b[1;" + std::string(40, '5') + "A", {}},
        {"sequence cut by ESC", "\x1b[1\x1b[A", {X(72)}},
        {"sequence cut by CR", "\x1b[1\r", {P(13)}},
        {"unfinished CSI on flush", "\x1b[1;5", {}},
        {"unfinished SS3 on flush", "\x1bO", {}},
        // typed UTF-8 characters
        {"german umlauts",
         "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x84\xc3\x96\xc3\x9c\xc3\x9f",
         {P(132), P(148), P(129), P(142), P(153), P(154), P(225)}},
        {"three-byte glyph", "\xe2\x96\x91", {P(176)}},
        {"euro sign not in code page",
         "\xe2\x82\xac"
         "a",
         {P('a')}},
        {"emoji dropped",
         "\xf0\x9f\x98\x80"
         "b",
         {P('b')}},
        {"glyph of a control code is not that key", "\xe2\x99\xaa", {}},  // ♪ is code 13
        {"stray continuation",
         "\x80\xbf"
         "c",
         {P('c')}},
        {"invalid lead bytes",
         "\xc0\xc1\xf5\xff"
         "d",
         {P('d')}},
        {"overlong form",
         "\xe0\x80\x80"
         "e",
         {P('e')}},
        {"surrogate",
         "\xed\xa0\x80"
         "f",
         {P('f')}},
        {"truncated by ASCII",
         "\xc3"
         "g",
         {P('g')}},
        {"truncated at end", "\xc3", {}},
        {"latin-1 byte alone", "\xe4", {}},
    };
    return t;
}

TEST(KeyDecodeTable, EachByteStringGivesItsKeys) {
    for (const Case& c : cases()) EXPECT_EQ(show(decode_keys(c.bytes)), show(c.keys)) << c.what;
}

// Where one read ends matters only after an ESC: ESC alone in a read and a
// character in the next is ESC and that character (typed quickly one after
// the other); sequences and Alt-0/1/2 still join across reads.
TEST(KeyDecodeTable, ReadsSplitAfterAnEsc) {
    // Each row lists the chunks as separate reads, and the expected keys depend on those borders.
    // The bytes ESC and x in one read are Alt-X, code 45, but in two reads they are 27 and then
    // the letter.
    const struct {
        const char* what;
        std::vector<std::string> reads;
        std::vector<Key> keys;
    } t[] = {
        {"esc then letter", {"\x1b", "x"}, {P(27), P('x')}},
        {"esc then umlaut", {"\x1b", "\xc3\xa4"}, {P(27), P(0x84)}},
        {"esc then alt letter", {"\x1b", "\x1bn"}, {P(27), X(49)}},
        {"arrow split after esc", {"\x1b", "[A"}, {X(72)}},
        {"arrow split everywhere", {"\x1b", "[", "A"}, {X(72)}},
        {"ss3 split", {"\x1b", "O", "P"}, {X(59)}},
        {"alt-1 split", {"\x1b", "1"}, {X(59)}},
        {"alt letter then letter", {"\x1bg", "x"}, {X(34), P('x')}},
        {"split inside an alt umlaut", {"\x1b\xc3", "\xa4"}, {X(0)}},
    };
    for (const auto& c : t) {
        KeyDecoder d;
        std::vector<Key> out;
        for (const std::string& r : c.reads) {
            d.feed(r, out);
            // Marks the border between two reads. Without this call the decoder would see the
            // first row as one run of bytes and give X(45) in place of P(27), P('x').
            d.end_of_read();
        }
        // The flush stands for the time-out and comes only after the last read. A flush after each
        // read would turn the ESC of "\x1b", "[A" into key 27 before the arrow sequence is
        // complete.
        d.flush(out);
        EXPECT_EQ(show(out), show(c.keys)) << c.what;
    }
}

// A key whose bytes came in several reads tells the caller that the link
// splits keys (so the ESC wait may grow); keys in one read, a lone ESC and
// ESC followed by a typed character do not.
TEST(KeyDecodeTable, SplitKeysAreReported) {
    const struct {
        const char* what;
        std::vector<std::string> reads;
        bool split;
    } t[] = {
        {"arrow in one read", {"\x1b[A", "\x1bOP"}, false},
        {"lone esc, then a letter", {"\x1b", "x"}, false},
        {"esc esc", {"\x1b", "\x1b"}, false},
        {"alt letter", {"\x1bn"}, false},
        {"arrow split after esc", {"\x1b", "[A"}, true},
        {"F10 split inside", {"\x1b[2", "1~"}, true},
        {"ss3 split", {"\x1bO", "P"}, true},
        {"alt-0 split", {"\x1b", "0"}, true},
        {"split key, then whole keys", {"\x1b[", "A", "\x1b[B"}, true},
    };
    for (const auto& c : t) {
        KeyDecoder d;
        std::vector<Key> out;
        bool seen = false;
        for (const std::string& r : c.reads) {
            d.feed(r, out);
            d.end_of_read();
            seen = d.split_sequence_seen() || seen;
        }
        EXPECT_EQ(seen, c.split) << c.what;
        EXPECT_FALSE(d.split_sequence_seen()) << c.what;  // told once
    }
}

// The ESC wait: short until a split key is seen, then long enough for it;
// a key lost to a short wait makes it cover that key's gap; ESCDELAY fixes it.
TEST(EscWaitPolicy, GrowsOnlyWhenTheLinkSplitsKeys) {
    EscWait local;
    EXPECT_EQ(local.ms(), EscWait::kShortMs);
    EXPECT_LE(EscWait::kShortMs, 40);  // ESC answers within about 50 ms
    local.split_seen();
    EXPECT_EQ(local.ms(), EscWait::kSplitMs);
    local.late_rest(300);
    EXPECT_EQ(local.ms(), 600);
    local.late_rest(10);  // never shrinks
    EXPECT_EQ(local.ms(), 600);
    local.late_rest(5000);
    EXPECT_EQ(local.ms(), EscWait::kMaxMs);
    EscWait fixed(40);
    fixed.split_seen();
    fixed.late_rest(300);
    EXPECT_EQ(fixed.ms(), 40);
}

TEST(KeyDecodeTable, SameKeysWhenBytesArriveOneByOne) {
    // A terminal may deliver a sequence in pieces; only the time-out decides
    // about a lone ESC, so nothing may be flushed in between.
    for (const Case& c : cases()) {
        KeyDecoder d;
        std::vector<Key> out;
        // No end_of_read is called here, so ESC followed by x still joins to Alt-X as the table
        // expects. The cast picks out the raw byte, since a plain char may be negative from 0x80
        // up.
        for (char b : c.bytes) d.feed(static_cast<uint8_t>(b), out);
        d.flush(out);
        EXPECT_EQ(show(out), show(c.keys)) << c.what;
    }
}

// Nothing may come out while an ESC waits, as it can still begin a sequence. The flush settles it
// as key 27 and leaves the decoder empty, so what follows is decoded from a fresh start.
TEST(KeyDecodePending, EscWaitsForTimeoutThenBecomesEsc) {
    KeyDecoder d;
    std::vector<Key> out;
    d.feed(0x1b, out);
    EXPECT_TRUE(d.pending());
    EXPECT_TRUE(out.empty());
    d.flush(out);
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(show(out), show({P(27)}));
    // a following '0' after the time-out is a plain digit, not Alt-0
    d.feed('0', out);
    // The list is not cleared between the checks, so it holds both keys. Had the ESC been
    // remembered past the flush, the 0 would have become X(68).
    EXPECT_EQ(show(out), show({P(27), P('0')}));
}

TEST(KeyDecodePending, PartialSequencesArePendingCompleteOnesNot) {
    // UTF-8 characters are held back in the same way as escape sequences: 0xC3 waits for one more
    // byte, and 0xE2 0x96 for the last of three. A fresh decoder for each prefix keeps the
    // leftovers of one from changing the next.
    for (std::string bytes : {"\x1b[", "\x1b[1;", "\x1bO", "\xc3", "\xe2\x96"}) {
        KeyDecoder d;
        std::vector<Key> out;
        d.feed(bytes, out);
        EXPECT_TRUE(d.pending()) << show(out);
        EXPECT_TRUE(out.empty());
    }
    KeyDecoder d;
    std::vector<Key> out;
    d.feed("\x1b[A", out);
    EXPECT_FALSE(d.pending());
}

// The seed is fixed so that a failing run can be repeated. The test does not predict the keys. It
// checks that each one is in the known set and that a final flush leaves nothing waiting.
TEST(KeyDecodeRobustness, RandomBytesGiveOnlyKnownKeys) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    // Code 0 is allowed as an extended key because Alt with a character that has no scan code of
    // its own gives X(0). The digit loop below starts at 3 since Alt-0, Alt-1 and Alt-2 give 68,
    // 59 and 60, which are listed here.
    std::vector<uint8_t> ext_ok = {15, 59, 60, 68, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 0};
    for (char c = 'a'; c <= 'z'; ++c) ext_ok.push_back(scan::alt_of(static_cast<uint8_t>(c)));
    for (char c = '3'; c <= '9'; ++c) ext_ok.push_back(scan::alt_of(static_cast<uint8_t>(c)));
    for (int round = 0; round < 200; ++round) {
        KeyDecoder d;
        std::vector<Key> out;
        for (int i = 0; i < 500; ++i) {
            // bias towards ESC and sequence bytes so that sequences get exercised
            int r = byte(rng);
            // Of 256 first draws, 40 give ESC, 20 give '[' and 10 give 'O'. The others draw a
            // second time, so that the full byte range still occurs, including further ESCs.
            uint8_t b = r < 40 ? 0x1b : r < 60 ? '[' : r < 70 ? 'O' : static_cast<uint8_t>(byte(rng));
            d.feed(b, out);
            // The first draw also decides the rare events: 254 ends a read and 255 flushes, about
            // twice each in a round of 500 bytes. They come after the byte is fed, so they can
            // fall in the middle of a sequence.
            if (r == 254) d.end_of_read();
            if (r == 255) d.flush(out);
        }
        d.flush(out);
        EXPECT_FALSE(d.pending());
        for (const Key& k : out) {
            if (k.extended) {
                EXPECT_NE(std::find(ext_ok.begin(), ext_ok.end(), k.code), ext_ok.end()) << int(k.code);
            } else {
                // A plain key of code 0 must not appear, in line with the table row where a zero
                // byte is dropped.
                EXPECT_NE(k.code, 0);
            }
        }
    }
}

// Codes 1 to 31 have to map beyond ASCII, or drawing such a cell would send a control character to
// the terminal. Code 0 is drawn as a space.
TEST(Cp437Table, ControlCodesHaveVisibleGlyphs) {
    for (int c = 1; c < 0x20; ++c) EXPECT_GE(cp437::to_unicode(static_cast<uint8_t>(c)), 0x80u) << c;
    EXPECT_EQ(cp437::to_unicode(0x7F), U'⌂');
    EXPECT_EQ(cp437::to_unicode(0x00), U' ');
    EXPECT_EQ(cp437::to_unicode(176), U'░');
    EXPECT_EQ(cp437::to_unicode(0xDA), U'┌');
    EXPECT_EQ(cp437::to_unicode(0xC4), U'─');
}

TEST(Cp437Table, EveryCodeRoundTripsThroughUnicode) {
    // The loop starts at 1 because codes 0 and 32 both become a space, and the way back can only
    // give one of them. The ASSERT stops the test before an empty result is read.
    for (int c = 1; c < 256; ++c) {
        auto back = cp437::from_unicode(cp437::to_unicode(static_cast<uint8_t>(c)));
        ASSERT_TRUE(back.has_value()) << c;
        EXPECT_EQ(*back, c);
    }
    EXPECT_EQ(cp437::from_unicode(U' '), 32);  // not code 0, which is also drawn blank
}

// U+0001 is absent although code 1 has a glyph: the way back accepts the glyph's own character,
// not the control code. 0x1F600 checks a value that does not fit in 16 bits.
TEST(Cp437Table, CharactersOutsideTheCodePageAreAbsent) {
    for (char32_t u : {U'€', U'Ł', U'ő', U'\u0001', U'\u200B', char32_t{0x1F600}})
        EXPECT_FALSE(cp437::from_unicode(u).has_value()) << static_cast<uint32_t>(u);
}

TEST(Cp437Table, Utf8OfUmlautsAndFrame) {
    EXPECT_EQ(cp437::to_utf8("\x84\x94\x81\x8e\x99\x9a\xe1"), "äöüÄÖÜß");
    // The last byte, 0x01, must come out as its glyph in a string as well, not be passed on as a
    // control character.
    EXPECT_EQ(cp437::to_utf8("\xda\xc4\xbf\x01"), "┌─┐☺");
}

}  // namespace
}  // namespace mx
