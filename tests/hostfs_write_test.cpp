// Replacing a file keeps who owns it, its mode and its other names; an
// in-place update that is killed half-way is undone at the next start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/hostfs.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace mx {
namespace {

using Bytes = std::vector<uint8_t>;

class ReplaceKeeps : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = test::temp_template("mx_keep_");
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        ::chmod(root.c_str(), 0777);
    }
    void TearDown() override { fs::remove_all(root); }
    std::string at(const char* name) const { return root + "/" + name; }
    static void put(const std::string& path, const Bytes& b) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    static Bytes get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static struct stat info(const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st;
    }
    std::vector<std::string> hidden() const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(root))
            if (e.path().filename().string()[0] == '.') v.push_back(e.path().filename());
        return v;
    }
    // Runs `body` in a child process as uid/gid 65534, in the scratch
    // directory (its working directory, so that it names the files there
    // relatively and reaches them even where $TMPDIR is closed to it);
    // returns its exit code, or -1 where this process cannot change users.
    int as_other_user(const std::function<int()>& body) const {
        if (::geteuid() != 0) return -1;
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(root.c_str()) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
                ::setuid(65534) != 0)
                ::_exit(99);
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) == 99) return -1;
        return WEXITSTATUS(status);
    }
    std::string root;
};

const Bytes kOld(300000, 'o');
const Bytes kNew(310000, 'n');

TEST_F(ReplaceKeeps, OwnerGroupAndModeOfAnotherUsersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    const std::string p = at("MENDRIX.CFG");
    put(p, kOld);
    ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
    std::string err;
    ASSERT_TRUE(hostfs::replace_file(p, kNew, &err)) << err;
    const struct stat st = info(p);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(get(p), kNew);
    EXPECT_TRUE(hidden().empty());
}

TEST_F(ReplaceKeeps, EveryNameOfAHardLinkedFile) {
    const std::string p = at("MENDRIX.CFG"), other = at("node.cfg");
    put(p, kOld);
    ASSERT_EQ(::link(p.c_str(), other.c_str()), 0);
    const ino_t ino = info(p).st_ino;
    std::string err;
    ASSERT_TRUE(hostfs::replace_file(p, kNew, &err)) << err;
    EXPECT_EQ(get(p), kNew);
    EXPECT_EQ(get(other), kNew);
    EXPECT_EQ(info(p).st_ino, ino);
    EXPECT_EQ(info(p).st_nlink, 2u);
    EXPECT_TRUE(hidden().empty());  // the journal is gone
}

TEST_F(ReplaceKeeps, TheLinkThroughWhichTheFileIsNamed) {
    const std::string target = at("real.cfg"), link = at("MENDRIX.CFG");
    put(target, kOld);
    ASSERT_EQ(::symlink("real.cfg", link.c_str()), 0);
    std::string err;
    ASSERT_TRUE(hostfs::replace_file(link, kNew, &err)) << err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(get(target), kNew);
}

// Saved by a user who may write the file but cannot give a new file its
// owner: the file is updated in place and keeps owner and group.  The
// user's own file goes the rename way and stays theirs.
TEST_F(ReplaceKeeps, OwnerWhenSavedByAnotherUser) {
    const std::string shared = at("MENDRIX.CFG"), own = at("OWN.CFG");
    put(shared, kOld);
    put(own, kOld);
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up the owners";
    ASSERT_EQ(::chown(shared.c_str(), 0, 65534), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0664), 0);
    ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    const ino_t shared_ino = info(shared).st_ino, own_ino = info(own).st_ino;
    const int rc = as_other_user([&] {
        std::string err;
        if (!hostfs::replace_file("MENDRIX.CFG", kNew, &err)) return 1;
        if (!hostfs::replace_file("OWN.CFG", kNew, &err)) return 2;
        return 0;
    });
    if (rc < 0) GTEST_SKIP() << "cannot run as another user here";
    ASSERT_EQ(rc, 0);
    const struct stat s = info(shared), o = info(own);
    EXPECT_EQ(get(shared), kNew);
    EXPECT_EQ(s.st_uid, 0u);
    EXPECT_EQ(s.st_gid, 65534u);
    EXPECT_EQ(s.st_mode & 07777, 0664u);
    EXPECT_EQ(s.st_ino, shared_ino);
    EXPECT_EQ(get(own), kNew);
    EXPECT_EQ(o.st_uid, 65534u);
    EXPECT_NE(o.st_ino, own_ino);
    EXPECT_TRUE(hidden().empty());
}

// A directory the group shares (2775), the file the group's (0664): the
// lock file gets the file's group and mode, so that every member can take
// the write lock, and a member's write goes in place behind a journal.  In
// a sticky directory open to all (1777), a lock file, a journal and a
// backup that another user left are not used: the lock is refused, the
// backup not replaced.
TEST_F(ReplaceKeeps, LockFileInSharedDirectories) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up the owners";
    const std::string p = at("MENDRIX.CFG"), lock = at(".MENDRIX.CFG.lock");
    ASSERT_EQ(::chown(root.c_str(), 0, 65534), 0);
    ASSERT_EQ(::chmod(root.c_str(), 02775), 0);
    put(p, kOld);
    ASSERT_EQ(::chown(p.c_str(), 0, 65534), 0);
    ASSERT_EQ(::chmod(p.c_str(), 0664), 0);
    hostfs::FileLock mine;
    EXPECT_FALSE(mine.acquire(p));
    EXPECT_EQ(mine.problem(), "");
    EXPECT_EQ(info(lock).st_mode & 07777, 0664u);
    EXPECT_EQ(info(lock).st_gid, 65534u);
    const int rc = as_other_user([&] {
        hostfs::FileLock member;
        if (!member.acquire("MENDRIX.CFG")) return 1;  // the other holder is seen
        if (!member.begin_write(1000)) return 2;
        std::string err;
        if (!hostfs::replace_file("MENDRIX.CFG", kNew, &err)) return 3;
        member.end_write();
        return 0;
    });
    if (rc < 0) GTEST_SKIP() << "cannot run as another user here";
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(get(p), kNew);
    EXPECT_EQ(info(p).st_uid, 0u);
    mine.release();
    EXPECT_TRUE(hidden().empty());

    // A lock file a member made and left (ended without its release) is
    // the group's: the file's owner takes it.
    ASSERT_EQ(as_other_user([&] {
                  hostfs::FileLock member;
                  member.acquire("MENDRIX.CFG");
                  ::_exit(member.problem().empty() ? 0 : 1);
                  return 1;
              }),
              0);
    ASSERT_EQ(info(lock).st_uid, 65534u);
    EXPECT_FALSE(mine.acquire(p));
    EXPECT_EQ(mine.problem(), "");
    EXPECT_TRUE(mine.begin_write(0));
    mine.end_write();
    mine.release();
    EXPECT_TRUE(hidden().empty());

    // Sticky and open to all; the file 0600.  What another user left at
    // the lock and the backup names is not taken.
    ASSERT_EQ(::chmod(root.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(p.c_str(), 0600), 0);
    put(lock, {});
    put(at("MENDRIX.BAK"), {'b'});
    for (const std::string& f : {lock, at("MENDRIX.BAK")}) ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(mine.acquire(p));
    EXPECT_NE(mine.problem().find(lock + ": a file of user 65534"), std::string::npos) << mine.problem();
    EXPECT_FALSE(mine.begin_write(0));
    std::string err;
    EXPECT_FALSE(hostfs::write_copy(at("MENDRIX.BAK"), kNew, p, &err));
    EXPECT_NE(err.find("a file of user 65534"), std::string::npos) << err;
    EXPECT_EQ(get(at("MENDRIX.BAK")), Bytes{'b'});
    mine.release();
    EXPECT_TRUE(fs::exists(lock));  // not ours: not removed
}

// No file yet and a umask that lets the group write: the lock file the
// first start made is taken by the second.
TEST_F(ReplaceKeeps, LockBeforeTheFileExistsUnderAGroupUmask) {
    const std::string p = at("MENDRIX.CFG");
    const mode_t old_mask = ::umask(002);
    hostfs::FileLock first, second;
    EXPECT_FALSE(first.acquire(p));
    EXPECT_EQ(first.problem(), "");
    EXPECT_EQ(info(at(".MENDRIX.CFG.lock")).st_mode & 07777, 0664u);
    EXPECT_TRUE(second.acquire(p));  // the first is seen
    EXPECT_EQ(second.problem(), "");
    ::umask(old_mask);
    second.release();
    first.release();
    EXPECT_TRUE(hidden().empty());
}

// Another program stopped in the middle of giving the lock up (it holds
// both bytes) keeps `lock` from being present at its acquire, then removes
// the lock file and ends.  False when that did not go so.
bool acquire_while_the_lock_file_goes(hostfs::FileLock& lock, const std::string& cfg, const std::string& lock_file) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        struct flock both {};
        both.l_type = F_WRLCK;
        both.l_whence = SEEK_SET;
        both.l_len = 2;
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &both) != 0) ::_exit(1);
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(2);
        ::unlink(lock_file.c_str());
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char c = 0;
    bool ok = pid > 0 && ::read(ready[0], &c, 1) == 1;
    if (ok) {
        EXPECT_FALSE(lock.acquire(cfg));
        EXPECT_EQ(lock.problem(), "");
        ok = ::write(go[1], &c, 1) == 1;
    }
    ::close(go[1]);  // a child still waiting ends
    ::close(ready[0]);
    int status = 0;
    ok = pid > 0 && ::waitpid(pid, &status, 0) == pid && ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ok && !fs::exists(lock_file);
}

// Such a holder's write lock is the one on the file the name leads to: a
// third program, which made a new lock file, cannot write at the same
// time.  Where the name leads to a file that is not the program's own, the
// write is refused with the reason, and tried anew at the next write.
TEST_F(ReplaceKeeps, WriteLockFollowsALockFileRemovedWhileNotPresent) {
    const std::string p = at("MENDRIX.CFG"), lock = at(".MENDRIX.CFG.lock");
    put(p, kOld);
    hostfs::FileLock mine, third;
    ASSERT_TRUE(acquire_while_the_lock_file_goes(mine, p, lock));
    EXPECT_FALSE(third.acquire(p));  // the new lock file
    ASSERT_TRUE(mine.begin_write(0)) << mine.problem();
    EXPECT_FALSE(third.begin_write(0));
    const int look = ::open(lock.c_str(), O_RDWR);
    ASSERT_GE(look, 0);
    struct flock byte1 {};
    byte1.l_type = F_WRLCK;
    byte1.l_whence = SEEK_SET;
    byte1.l_start = 1;
    byte1.l_len = 1;
    ASSERT_EQ(::fcntl(look, F_OFD_GETLK, &byte1), 0);
    EXPECT_EQ(byte1.l_type, F_WRLCK);
    ::close(look);
    mine.end_write();
    EXPECT_TRUE(third.begin_write(0));
    third.end_write();
    third.release();
    mine.release();
    EXPECT_TRUE(hidden().empty());

    ASSERT_TRUE(acquire_while_the_lock_file_goes(mine, p, lock));
    put(at("other"), {});
    ASSERT_EQ(::link(at("other").c_str(), lock.c_str()), 0);
    EXPECT_FALSE(mine.begin_write(0));
    EXPECT_NE(mine.problem().find(lock + ": a file with 2 links"), std::string::npos) << mine.problem();
    fs::remove(lock);
    EXPECT_TRUE(mine.begin_write(0)) << mine.problem();
    EXPECT_EQ(mine.problem(), "");
    mine.end_write();
    mine.release();
    fs::remove(at("other"));
    EXPECT_TRUE(hidden().empty());
}

TEST_F(ReplaceKeeps, CopyTakesTheModeAndOwnerOfItsModel) {
    const std::string model = at("MENDRIX.CFG"), copy = at("MENDRIX.BAK");
    put(model, kOld);
    ::chmod(model.c_str(), 0604);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(model.c_str(), 65534, 65534), 0);
    }
    put(copy, {'x'});
    std::string err;
    ASSERT_TRUE(hostfs::write_copy(copy, kNew, model, &err)) << err;
    EXPECT_EQ(get(copy), kNew);
    EXPECT_EQ(info(copy).st_mode & 07777, 0604u);
    if (::geteuid() == 0) {
        EXPECT_EQ(info(copy).st_uid, 65534u);
    }
    EXPECT_TRUE(hidden().empty());
}

// Killed at many moments of an in-place update (a hard-linked file): once
// the next start has run `recover`, the file is byte for byte the old or
// the new one under both names, and no journal is left.
TEST_F(ReplaceKeeps, KilledInPlaceUpdateIsUndoneAtTheNextStart) {
    const std::string p = at("MENDRIX.CFG"), other = at("LINKED.CFG");
    // Smaller than MENDRIX.CFG, so that a sanitizer build stays quick; the
    // new contents are longer, so that the size changes too.
    const Bytes old_bytes(120000, 0x11);
    Bytes new_bytes(120048, 0x22);
    std::fill(new_bytes.begin() + 120000, new_bytes.end(), uint8_t{0x33});
    auto kill_after = [&](long micros) {
        put(p, old_bytes);
        if (!fs::exists(other)) ::link(p.c_str(), other.c_str());
        pid_t pid = ::fork();
        if (pid == 0) {
            std::string err;
            ::_exit(hostfs::replace_file(p, new_bytes, &err) ? 0 : 1);
        }
        if (micros >= 0) {
            const timespec t{0, micros * 1000};
            ::nanosleep(&t, nullptr);
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    };
    // How long an undisturbed update takes.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(kill_after(-1), 0);
    const long took = std::max<long>(
        200, static_cast<long>(
                 std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count()));
    ASSERT_EQ(get(p), new_bytes);

    std::mt19937 rng(12);
    int saw_old = 0, saw_new = 0, undone = 0;
    const int rounds = 150;
    for (int i = 0; i < rounds; ++i) {
        const long span = took * 3 / 2;
        kill_after(span * i / rounds + static_cast<long>(rng() % 50));
        const hostfs::Recovery r = hostfs::recover(p);
        undone += r.undone;
        const Bytes now = get(p);
        ASSERT_TRUE(now == old_bytes || now == new_bytes) << "torn file after round " << i;
        EXPECT_EQ(get(other), now);
        EXPECT_TRUE(hidden().empty()) << i;
        (now == old_bytes ? saw_old : saw_new)++;
    }
    std::fprintf(stderr, "in-place update: %d kill points (update %ld us), old %d / new %d, %d undone\n", rounds, took,
                 saw_old, saw_new, undone);
    EXPECT_GT(saw_old, 0);
    EXPECT_GT(saw_new, 0);
}

}  // namespace
}  // namespace mx
