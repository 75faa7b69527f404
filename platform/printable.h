// Text from outside (environment values, paths built from them) made safe
// for a message on standard output or standard error: control bytes are
// shown as visible escapes instead of reaching the terminal.
#pragma once
#include <string>
#include <string_view>

namespace mx {

// Copies `bytes`, writing each C0 control (0x00-0x1F), DEL, each byte of
// a C1 control character (U+0080-U+009F) and each byte that is not part of
// well-formed UTF-8 as "\xNN" (for example ESC as "\x1b").  Printable
// ASCII and other UTF-8 characters are kept.
std::string printable(std::string_view bytes);

}  // namespace mx
