// MENDRIX.CFG shared with other programs: another writer between our load
// and our save, a record changed under an open editor, bytes after the last
// section and a file cut short, MENDRIX.BAK, the leftovers of an
// interrupted save, and the lock that tells two mendrix programs apart.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/config.h"
#include "platform/hostfs.h"
#include "test_support.h"

namespace mx {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::vector<std::string> g_reports;
std::vector<std::string> g_questions;
bool g_answer = false;

void keep_report(const std::string& text) { g_reports.push_back(text); }
bool keep_question(const std::string& text) {
    g_questions.push_back(text);
    return g_answer;
}

// Offsets in the file of a complete MENDRIX.CFG.
constexpr std::size_t kS1 = 6, kS3 = 410, kS6 = 814, kS7 = 14590, kS8 = 271126, kS9 = 667402;
constexpr std::size_t kNameAt = 81;  // the operator's name in section 1

Bytes complete_file() {
    Bytes f(cfg::kFileSize, 0);
    for (const cfg::SectionInfo& s : cfg::kSections) {
        f[s.header_at] = s.number;
        for (int i = 0; i < 4; ++i) f[s.header_at + 2 + i] = static_cast<uint8_t>(s.next_header >> (8 * i));
    }
    return f;
}

class SharedFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = test::temp_template("mx_share_");
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        cfg::store().path = dir + "/MENDRIX.CFG";
        saved_report = cfg::store().report_error;
        saved_ask = cfg::store().ask_overwrite;
        cfg::store().report_error = keep_report;
        cfg::store().ask_overwrite = keep_question;
        g_reports.clear();
        g_questions.clear();
        g_answer = false;
    }
    void TearDown() override {
        cfg::close_config();
        cfg::store().report_error = saved_report;
        cfg::store().ask_overwrite = saved_ask;
        fs::remove_all(dir);
    }
    std::string path(const char* name = "MENDRIX.CFG") const { return dir + "/" + name; }
    void put(const Bytes& b, const char* name = "MENDRIX.CFG") const {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    Bytes get(const char* name = "MENDRIX.CFG") const {
        std::ifstream in(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Another program changes bytes of the file in place, as a plain
    // second process would.
    void other_writes(std::size_t at, const std::string& bytes) const {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::fstream f(path(), std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(static_cast<std::streamoff>(at));
            f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            f.close();
            ::_exit(f.fail() ? 1 : 0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    void load() {
        test::Headless h;
        ASSERT_EQ(cfg::load_config(), cfg::Load::Loaded);
    }
    std::string text_at(const Bytes& f, std::size_t at) const {
        return std::string(reinterpret_cast<const char*>(&f[at]));
    }
    std::size_t entries() const {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename() != ".MENDRIX.CFG.lock";
        return n;
    }

    std::string dir;
    void (*saved_report)(const std::string&) = nullptr;
    bool (*saved_ask)(const std::string&) = nullptr;
};

void set_text(uint8_t* at, const char* text) { std::memcpy(at, text, std::strlen(text) + 1); }

// ---- Sections 1 to 6 --------------------------------------------------------

// A form that is merely opened and kept (System-Settings always saves)
// must not bring back the settings another program saved since the load.
TEST_F(SharedFile, KeptFormDoesNotUndoAnotherProgramsSave) {
    put(complete_file());
    load();
    other_writes(kS3 + 3, std::string("OTHER.LOG\0", 10));
    other_writes(kS1 + kNameAt, std::string("Other Sysop\0", 12));
    cfg::refresh_image();  // before the editor shows its values
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cfg::store().section3[3])), "OTHER.LOG");
    cfg::save_config();  // kept without a change
    const Bytes f = get();
    EXPECT_EQ(text_at(f, kS3 + 3), "OTHER.LOG");
    EXPECT_EQ(text_at(f, kS1 + kNameAt), "Other Sysop");
    EXPECT_TRUE(g_questions.empty());
    EXPECT_TRUE(g_reports.empty()) << g_reports[0];
}

// The save re-reads the file even without a refresh in between: settings
// that only the other program changed survive, the operator's own change is
// written, and nobody is asked.
TEST_F(SharedFile, SaveMergesChangesOfDifferentSettings) {
    put(complete_file());
    load();
    other_writes(kS3 + 3, std::string("OTHER.LOG\0", 10));             // section 3
    other_writes(kS6 + 5 * 54 + 12, std::string("Board five\0", 11));  // a special board
    set_text(&cfg::store().section1[kNameAt], "Our Sysop");            // section 1, the name
    cfg::store().section5[0] = 7;
    cfg::save_config();
    const Bytes f = get();
    EXPECT_EQ(text_at(f, kS3 + 3), "OTHER.LOG");
    EXPECT_EQ(text_at(f, kS6 + 5 * 54 + 12), "Board five");
    EXPECT_EQ(text_at(f, kS1 + kNameAt), "Our Sysop");
    EXPECT_EQ(f[735 + 6], 7);
    EXPECT_TRUE(g_questions.empty());
    // The image shows the merged settings.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cfg::store().section3[3])), "OTHER.LOG");
}

struct ConflictCase {
    const char* what;
    bool answer;
};

class SaveConflict : public SharedFile, public ::testing::WithParamInterface<ConflictCase> {};

// Both changed the same setting: the operator is asked.  No (the default)
// writes nothing, says so and shows the file's settings; yes overwrites.
TEST_P(SaveConflict, AsksAndKeepsTheFileUnlessTold) {
    put(complete_file());
    load();
    other_writes(kS3 + 3, std::string("OTHER.LOG\0", 10));
    set_text(&cfg::store().section3[3], "OURS.LOG");
    set_text(&cfg::store().section1[kNameAt], "Our Sysop");
    const Bytes before = get();
    g_answer = GetParam().answer;
    cfg::save_config();
    ASSERT_EQ(g_questions.size(), 1u);
    EXPECT_NE(g_questions[0].find(dir + "/MENDRIX.CFG"), std::string::npos) << g_questions[0];
    const Bytes f = get();
    if (GetParam().answer) {
        EXPECT_EQ(text_at(f, kS3 + 3), "OURS.LOG");
        EXPECT_EQ(text_at(f, kS1 + kNameAt), "Our Sysop");
    } else {
        EXPECT_EQ(f, before);
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_NE(g_reports[0].find("not saved"), std::string::npos) << g_reports[0];
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cfg::store().section3[3])), "OTHER.LOG");
        EXPECT_EQ(cfg::store().section1[kNameAt], 0);
        // Nothing is pending any more: the next save asks nothing.
        cfg::save_config();
        EXPECT_EQ(g_questions.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, SaveConflict, ::testing::Values(ConflictCase{"no", false}, ConflictCase{"yes", true}),
                         [](const auto& p) { return std::string(p.param.what); });

// A change not saved yet (the special-board list changes the array in
// place) survives a refresh; settings nobody here touched take the file's.
TEST_F(SharedFile, RefreshKeepsChangesNotSavedYet) {
    put(complete_file());
    load();
    set_text(&cfg::store().section6[3 * 54 + 12], "Ours");
    other_writes(kS6 + 3 * 54 + 12, std::string("Theirs\0", 7));
    other_writes(kS6 + 4 * 54 + 12, std::string("Four\0", 5));
    cfg::refresh_image();
    EXPECT_STREQ(reinterpret_cast<const char*>(&cfg::store().section6[3 * 54 + 12]), "Ours");
    EXPECT_STREQ(reinterpret_cast<const char*>(&cfg::store().section6[4 * 54 + 12]), "Four");
    cfg::save_config();  // the same record changed on both sides
    EXPECT_EQ(g_questions.size(), 1u);
}

// ---- Records of sections 7 to 9 ---------------------------------------------

struct RecordCase {
    const char* what;
    bool changed_elsewhere;
    bool answer;
    bool written;
};

class RecordWriteBack : public SharedFile, public ::testing::WithParamInterface<RecordCase> {};

// A record is compared with what was read when it was opened.
TEST_P(RecordWriteBack, ComparesWithWhatWasRead) {
    const RecordCase& c = GetParam();
    put(complete_file());
    load();
    uint32_t start = 0;
    ASSERT_EQ(cfg::find_section(8, start), cfg::Walk::Found);
    const uint32_t at = start + 3 * cfg::kGroupSetSize;
    std::vector<uint8_t> rec(cfg::kGroupSetSize);
    ASSERT_TRUE(cfg::read_bytes(at, rec.data(), rec.size()));  // the editor opens slot 4
    if (c.changed_elsewhere) other_writes(at + 10, "B");
    other_writes(at + 5 * cfg::kGroupSetSize, "elsewhere");  // another record: no matter
    rec[0] = 'A';
    g_answer = c.answer;
    const Bytes before = get();
    EXPECT_EQ(cfg::write_bytes(at, rec.data(), rec.size()), c.written);
    EXPECT_EQ(g_questions.size(), c.changed_elsewhere ? 1u : 0u);
    const Bytes f = get();
    if (c.written) {
        EXPECT_EQ(f[at], 'A');
        EXPECT_EQ(text_at(f, at + 5 * cfg::kGroupSetSize), "elsewhere");
    } else {
        EXPECT_EQ(f, before);
        ASSERT_FALSE(g_reports.empty());
        EXPECT_NE(g_reports.back().find("not written"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordWriteBack,
                         ::testing::Values(RecordCase{"unchanged", false, false, true},
                                           RecordCase{"changed_and_kept", true, false, false},
                                           RecordCase{"changed_and_overwritten", true, true, true}),
                         [](const auto& p) { return std::string(p.param.what); });

// ---- Bytes after section 9, a file cut short --------------------------------

struct ShapeCase {
    const char* what;
    std::function<void(Bytes&)> shape;
    std::size_t record_at;  // an intact record that must be writable
};

class OddShape : public SharedFile, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(OddShape, SectionsOneToSixAndIntactRecordsAreSaved) {
    Bytes file = complete_file();
    GetParam().shape(file);
    put(file);
    load();
    set_text(&cfg::store().section3[3], "NEW.LOG");
    cfg::save_config();
    EXPECT_TRUE(g_reports.empty()) << g_reports[0];
    Bytes f = get();
    ASSERT_EQ(f.size(), file.size());
    EXPECT_EQ(text_at(f, kS3 + 3), "NEW.LOG");
    EXPECT_TRUE(std::equal(f.begin() + 14584, f.end(), file.begin() + 14584));

    const uint8_t rec[4] = {'R', 'E', 'C', 0};
    ASSERT_TRUE(cfg::write_bytes(static_cast<uint32_t>(GetParam().record_at), rec, sizeof rec));
    f = get();
    ASSERT_EQ(f.size(), file.size());
    EXPECT_EQ(text_at(f, GetParam().record_at), "REC");
    EXPECT_TRUE(std::equal(f.end() - 40, f.end(), file.end() - 40));  // the tail as it was
    EXPECT_TRUE(g_reports.empty()) << g_reports[0];
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, OddShape,
    ::testing::Values(ShapeCase{"36_bytes_of_0x1A_after_section_9", [](Bytes& f) { f.insert(f.end(), 36, 0x1A); }, kS9},
                      ShapeCase{"one_byte_after_section_9", [](Bytes& f) { f.push_back(0); }, kS7 + 1006},
                      ShapeCase{"cut_inside_section_9", [](Bytes& f) { f.resize(700000); }, kS9 + 430 * 10},
                      ShapeCase{"cut_inside_section_8", [](Bytes& f) { f.resize(300000); }, kS8 + 1554},
                      ShapeCase{"cut_inside_the_header_of_section_9", [](Bytes& f) { f.resize(667396 + 3); }, kS8}),
    [](const auto& p) { return std::string(p.param.what); });

// A record of a section cut short lies past the end: it is refused with a
// reason, and nothing else changes.
TEST_F(SharedFile, RecordPastTheEndOfAShortSectionIsRefused) {
    Bytes file = complete_file();
    file.resize(700000);
    put(file);
    load();
    uint32_t start = 0;
    ASSERT_EQ(cfg::find_section(9, start), cfg::Walk::Found);
    const uint8_t rec[4] = {1, 2, 3, 4};
    EXPECT_FALSE(cfg::write_bytes(start + 200 * 430, rec, sizeof rec));
    EXPECT_EQ(get(), file);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("past the end"), std::string::npos);
}

// ---- MENDRIX.BAK -------------------------------------------------------------

TEST_F(SharedFile, BackupHoldsTheFileAsItWasAtStartUp) {
    Bytes first = complete_file();
    first[kS7] = 0x42;
    put(first);
    ::chmod(path().c_str(), 0640);
    load();
    EXPECT_FALSE(fs::exists(path("MENDRIX.BAK")));  // reading writes nothing
    set_text(&cfg::store().section3[3], "ONE.LOG");
    cfg::save_config();
    EXPECT_EQ(get("MENDRIX.BAK"), first);
    struct stat st;
    ASSERT_EQ(::stat(path("MENDRIX.BAK").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    set_text(&cfg::store().section3[3], "TWO.LOG");
    cfg::save_config();
    EXPECT_EQ(get("MENDRIX.BAK"), first);  // one generation: the start-up file
    EXPECT_EQ(cfg::backup_path(), path("MENDRIX.BAK"));

    // The next run's first write keeps that run's start-up file.
    const Bytes second = get();
    load();
    const uint8_t rec[1] = {9};
    ASSERT_TRUE(cfg::write_bytes(kS8, rec, 1));
    EXPECT_EQ(get("MENDRIX.BAK"), second);
    EXPECT_EQ(entries(), 2u);  // MENDRIX.CFG and MENDRIX.BAK, no temporary file
}

// A process that loads the file again and again, each load a new run (the
// fuzz targets), may keep its lock and the backup across loads: a later
// load then leaves the lock file as it is and does not have MENDRIX.BAK
// written again.  By default the next run makes both anew.
TEST_F(SharedFile, LoadsMayKeepTheLockAndTheBackup) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "default");
        cfg::keep_lock_and_backup_across_loads(keep);
        fs::remove(path("MENDRIX.BAK"));
        Bytes first = complete_file();
        first[kS7] = 0x42;
        put(first);
        load();
        put({0x4D}, ".MENDRIX.CFG.lock");  // a mark: a lock file made anew is empty
        set_text(&cfg::store().section3[3], "ONE.LOG");
        cfg::save_config();
        ASSERT_EQ(get("MENDRIX.BAK"), first);

        Bytes second = get();
        second[kS8] = 0x43;
        put(second);
        load();
        const uint8_t rec[1] = {9};
        ASSERT_TRUE(cfg::write_bytes(kS9, rec, 1));
        EXPECT_EQ(get("MENDRIX.BAK"), keep ? first : second);
        EXPECT_EQ(get(".MENDRIX.CFG.lock"), keep ? Bytes{0x4D} : Bytes{});
        EXPECT_EQ(get()[kS8], 0x43);  // the second load read the file anew
        EXPECT_EQ(get()[kS9], 9);
        EXPECT_TRUE(g_reports.empty()) << g_reports[0];
        cfg::close_config();
    }
}

// Leftovers of an interrupted save are removed at the next start; files
// that only look alike are not.
TEST_F(SharedFile, StartRemovesOnlyTheTemporariesOfAnInterruptedSave) {
    put(complete_file());
    const char* ours[] = {".MENDRIX.CFG.a1B2c3", ".MENDRIX.BAK.Zz9yY8"};
    const char* others[] = {".MENDRIX.CFG.notes", ".MENDRIX.CFG.a1B2c", "MENDRIX.CFG.a1B2c3", ".mendrix.cfg.a1b2c3x"};
    for (const char* n : ours) put({1, 2, 3}, n);
    for (const char* n : others) put({4, 5, 6}, n);
    fs::create_directory(path(".MENDRIX.CFG.dir123"));
    load();
    for (const char* n : ours) EXPECT_FALSE(fs::exists(path(n))) << n;
    for (const char* n : others) EXPECT_TRUE(fs::exists(path(n))) << n;
    EXPECT_TRUE(fs::exists(path(".MENDRIX.CFG.dir123")));
}

// ---- Two mendrix programs -----------------------------------------------------

// A lock file that is not mendrix's (here a directory in its place): the
// file is still read, every write is refused with the reason and the path,
// and the directory is left where it is.
TEST_F(SharedFile, NothingIsWrittenWithoutTheLock) {
    put(complete_file());
    fs::create_directory(path(".MENDRIX.CFG.lock"));
    load();
    ASSERT_FALSE(g_reports.empty());
    EXPECT_NE(g_reports[0].find(path(".MENDRIX.CFG.lock") + ": a directory"), std::string::npos) << g_reports[0];
    g_reports.clear();
    set_text(&cfg::store().section1[kNameAt], "Locked.Out");
    cfg::save_config();
    const uint8_t rec[1] = {9};
    EXPECT_FALSE(cfg::write_bytes(kS8, rec, 1));
    ASSERT_EQ(g_reports.size(), 2u);
    for (const std::string& r : g_reports) EXPECT_NE(r.find("lock file cannot be used"), std::string::npos) << r;
    EXPECT_EQ(get(), complete_file());
    EXPECT_FALSE(fs::exists(path("MENDRIX.BAK")));
    cfg::close_config();
    EXPECT_TRUE(fs::is_directory(path(".MENDRIX.CFG.lock")));
}

TEST_F(SharedFile, SecondProgramIsToldAndTheLockFileGoesWithTheLast) {
    put(complete_file());
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        hostfs::FileLock lock;
        const bool shared = lock.acquire(cfg::store().path);
        char c = shared ? 's' : 'a';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(go[0], &c, 1);
        lock.release();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'a');  // the first one is alone
    load();
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("another mendrix"), std::string::npos) << g_reports[0];
    EXPECT_NE(g_reports[0].find(path()), std::string::npos) << g_reports[0];
    (void)!::write(go[1], "x", 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(fs::exists(path(".MENDRIX.CFG.lock")));  // still held here
    cfg::close_config();
    EXPECT_FALSE(fs::exists(path(".MENDRIX.CFG.lock")));
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);

    g_reports.clear();
    load();  // alone now
    EXPECT_TRUE(g_reports.empty());
}

}  // namespace
}  // namespace mx
