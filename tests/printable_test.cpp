// Outside text in messages: control bytes become visible escapes.
#include <gtest/gtest.h>

#include <string>

#include "platform/printable.h"

namespace mx {
namespace {

// Checks printable() against a table: control bytes, C1 controls even when validly encoded, and
// bytes of malformed UTF-8 become lower-case \xNN, while other valid UTF-8 and existing
// backslashes pass unchanged.
TEST(Printable, ControlBytesBecomeEscapes) {
    // Literals are split where a hex digit follows a hex escape: "\x9b2J" would read \x9b2 as one
    // escape.
    const struct {
        const char* what;
        // std::string holds embedded NULs; that row passes length 7, since construction from the
        // bare literal would stop after "a".
        std::string in, out;
    } cases[] = {
        {"plain path", ".\\FE\\FASTECHO.CFG", ".\\FE\\FASTECHO.CFG"},
        {"title and colour", "/x\x1b]2;T\a\x1b[31m", "/x\\x1b]2;T\\x07\\x1b[31m"},
        {"NUL, CR, LF, TAB, DEL", std::string("a\0b\r\n\t\x7f", 7), "a\\x00b\\x0d\\x0a\\x09\\x7f"},
        {"UTF-8 kept",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x96\x91 \xf0\x9f\x98\x80",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x96\x91 \xf0\x9f\x98\x80"},
        {"C1 CSI as UTF-8",
         "\xc2\x9b"
         "2J\xc2\xa0",
         "\\xc2\\x9b2J\xc2\xa0"},
        {"C1 CSI as a raw byte",
         "\x9b"
         "2J",
         "\\x9b2J"},
        {"latin-1 and broken sequences", "\xe4\xc3\xe2\x96", "\\xe4\\xc3\\xe2\\x96"},
        {"overlong and surrogate", "\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
        {"past U+10FFFF, no lead byte, cut at the end",
         "\xf4\x90\x80\x80\xf5\xbf"
         "a\xe2\x96",
         "\\xf4\\x90\\x80\\x80\\xf5\\xbfa\\xe2\\x96"},
    };
    for (const auto& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.what;
}

}  // namespace
}  // namespace mx
