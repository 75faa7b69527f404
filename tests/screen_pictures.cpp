/*
 * Saves the cell screen of a failing test as SVG, by two routes. A listener registered before
 * main() writes the live screen at a test's first failed check, while same_screen() writes the two
 * screens it was given as soon as they differ. Both take the directory and the file name from the
 * same helpers, so a test has one .actual.svg at most.
 */
#include "screen_pictures.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/screen_svg.h"

namespace mx::test {

namespace {

// Read anew at each call, so a test can redirect the pictures with setenv. An empty variable
// counts as unset.
std::string picture_dir() {
    const char* d = std::getenv("MENDRIX_TEST_PICTURES");
#ifdef MENDRIX_TEST_PICTURES_DIR
    std::string dir = d && *d ? d : MENDRIX_TEST_PICTURES_DIR;
#else
    std::string dir = d && *d ? d : "test-pictures";
#endif
    ::mkdir(dir.c_str(), 0777);
    return dir;
}

std::string file_name(const char* suite, const char* test) {
    std::string n = std::string(suite) + "." + test;
    // Parameterised tests have slashes in their names: "Lists/SbbsOptions" would otherwise name a
    // subdirectory.
    for (char& c : n)
        if (c == '/') c = '_';
    return n;
}

// Writes the screen a failed test left, once per test.  (The name is taken
// when the test starts: asking for the current test while a result is
// reported would wait for GoogleTest's own lock.)
class FailurePictures : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& t) override {
        name_ = file_name(t.test_suite_name(), t.name());
        written_ = false;
    }
    void OnTestPartResult(const ::testing::TestPartResult& r) override {
        // Later failures of the same test are passed over, so the picture keeps the screen of the
        // first.
        if (!r.failed() || written_) return;
        written_ = true;
        const std::string path = picture_dir() + "/" + name_ + ".actual.svg";
        if (write_screen_svg(screen(), path))
            std::printf("[ picture  ] the screen after the failure: %s\n", path.c_str());
    }
    std::string name_;
    bool written_ = false;
};

// GoogleTest owns an appended listener and deletes it.
const bool g_registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailurePictures);
    return true;
}();

}  // namespace

::testing::AssertionResult same_screen(const CellScreen& got, const CellScreen& want, bool cursor) {
    int at = -1;
    // A cell is two bytes, hence i / 2. Cell 488 of an 80-column screen is row 7, column 9.
    for (std::size_t i = 0; i < CellScreen::kBytes && at < 0; ++i)
        if (got.mem[i] != want.mem[i]) at = static_cast<int>(i / 2);
    // Place and shape count only while both cursors are visible.
    const bool cursor_same =
        !cursor || (got.cursor_visible == want.cursor_visible &&
                    (!got.cursor_visible || (got.cur_row == want.cur_row && got.cur_col == want.cur_col &&
                                             got.cursor_shape == want.cursor_shape)));
    if (at < 0 && cursor_same) return ::testing::AssertionSuccess();
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string base = picture_dir() + "/" + (t ? file_name(t->test_suite_name(), t->name()) : "screen");
    write_screen_svg(want, base + ".expected.svg");
    write_screen_svg(got, base + ".actual.svg");
    auto result = ::testing::AssertionFailure();
    if (at >= 0)
        result << "the screens differ first at row " << at / CellScreen::kCols + 1 << ", column "
               << at % CellScreen::kCols + 1;
    else result << "the cursors differ";
    return result << "; pictures: " << base << ".expected.svg and " << base << ".actual.svg";
}

}  // namespace mx::test
