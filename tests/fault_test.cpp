// Faults found by fuzzing and fault injection, kept as regression tests:
// a read-only MENDRIX.CFG is never replaced, whichever way the program
// writes it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "config/config.h"
#include "platform/hostfs.h"
#include "test_support.h"

namespace mx {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::vector<std::string> g_messages;
void keep_message(const std::string& text) { g_messages.push_back(text); }

Bytes slurp(const fs::path& p) {
    Bytes out;
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return out;
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return out;
}

class ReadOnlyConfig : public ::testing::Test {
protected:
    fs::path dir;
    fs::path cfg;
    void SetUp() override {
        std::string t = test::temp_template("mx-fault-");
        ASSERT_NE(::mkdtemp(t.data()), nullptr);
        dir = t;
        cfg = dir / "MENDRIX.CFG";
        cfg::store().path = cfg.string();
        cfg::store().report_error = keep_message;
        g_messages.clear();
        // A complete file, created by the store itself.
        test::Headless h;
        h.keys({test::k::Space});
        ASSERT_EQ(load_or_create_config(), 0);
        ::chmod(cfg.c_str(), 0444);
    }
    void TearDown() override {
        cfg::store().report_error = [](const std::string&) {};
        fs::remove_all(dir);
    }
    // Files in the directory besides the lock file that a running program
    // holds next to MENDRIX.CFG.
    std::size_t entries() const {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename() != ".MENDRIX.CFG.lock";
        return n;
    }
};

// The three ways into the file: a save of sections 1 to 6, a record write
// and an append.  Each is refused with a reason that names the cause, and
// the file (bytes and mode) stays as it was.
TEST_F(ReadOnlyConfig, EveryWriteIsRefusedAndTheFileKept) {
    const Bytes before = slurp(cfg);
    ASSERT_EQ(before.size(), cfg::kFileSize);
    const uint8_t rec[4] = {1, 2, 3, 4};
    cfg::store().section3[3] = 'X';
    cfg::save_config();
    EXPECT_FALSE(cfg::write_bytes(cfg::kSections[6].header_at + 6, rec, sizeof rec));

    ASSERT_EQ(g_messages.size(), 2u);
    for (const std::string& m : g_messages) EXPECT_NE(m.find("read-only"), std::string::npos) << m;
    EXPECT_EQ(slurp(cfg), before);
    struct stat st;
    ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(entries(), 1u);  // no temporary file left

    // A file cut after section 6 cannot grow either.
    fs::permissions(cfg, fs::perms::owner_write, fs::perm_options::add);
    fs::resize_file(cfg, 14584);
    ::chmod(cfg.c_str(), 0444);
    uint32_t start = 0, at = 0;
    ASSERT_EQ(cfg::find_section(7, start, &at), cfg::Walk::Missing);
    EXPECT_FALSE(cfg::append_section(7, at, start));
    EXPECT_EQ(fs::file_size(cfg), 14584u);
}

TEST_F(ReadOnlyConfig, WritableAgainIsReplacedKeepingItsMode) {
    ::chmod(cfg.c_str(), 0640);
    std::string why;
    EXPECT_TRUE(hostfs::replace_file(cfg.string(), Bytes(10, 'n'), &why)) << why;
    struct stat st;
    ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace mx
