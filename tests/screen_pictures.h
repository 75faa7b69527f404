// Pictures of failed screen tests: when a test that looks at the cell screen
// fails, the screen it left goes to <suite>.<test>.actual.svg, and a
// comparison of two whole screens (same_screen) writes the one expected
// beside it (.expected.svg), in MENDRIX_TEST_PICTURES (default: the build
// tree's test-pictures directory).  The failure message names the files.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/screen.h"

namespace mx::test {

// Whether `got` equals `want` cell for cell (and in its cursor, unless
// `cursor` is false); on a difference the message names the first
// differing cell and the pictures.
::testing::AssertionResult same_screen(const CellScreen& got, const CellScreen& want, bool cursor = true);

}  // namespace mx::test
