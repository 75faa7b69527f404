// One file on purpose: every operation below works on the store in use and
// its private session (what was read, MENDRIX.BAK, the lock).
#include "config/config.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "config/catalogue.h"
#include "config/codec.h"
#include "config/layout.h"
#include "platform/hostfs.h"

namespace mx::cfg {

const std::array<SectionInfo, 9> kSections{{
    {1, 0, 356, 0, 362},
    {2, 362, 36, 0, 404},
    {3, 404, 280, 0, 690},
    {4, 690, 39, 0, 735},
    {5, 735, 67, 0, 808},
    {6, 808, kRecordsPerSection* kSpecialBoardSize, kSpecialBoardSize, 14584},
    {7, 14584, kRecordsPerSection* kAreaListSize, kAreaListSize, 271120},
    {8, 271120, kRecordsPerSection* kGroupSetSize, kGroupSetSize, 667396},
    {9, 667396, kRecordsPerSection* kAreaSetSize, kAreaSetSize, 777052},
}};

namespace {

void no_report(const std::string&) {}
bool answer_no(const std::string&) { return false; }

}  // namespace

// ---- What this program knows of the file ---------------------------------
struct Store::Session {
    layout::Bytes base;     // image as this program last read or wrote it
    layout::Bytes seen;     // file bytes as last read or written, range by range
    layout::Bytes startup;  // the file as read at start-up: MENDRIX.BAK
    bool have_startup = false;
    bool backup_done = false;
    bool backup_reported = false;  // a failed backup is reported once
    std::string backup_problem;    // why the last try failed
    bool shared = false;           // another mendrix had the file open at the load
    hostfs::FileLock lock;
    std::string lock_for;              // the path the lock was taken for
    std::vector<std::string> told;     // files not ours, told once each
    int wait_ms = kDefaultLockWaitMs;  // how long a writer waits for the lock
    bool keep_across_loads = false;    // see keep_lock_and_backup_across_loads
};

Store::Store(std::string dos_path)
    : path(std::move(dos_path)),
      report_error(no_report),
      ask_overwrite(answer_no),
      report_wait(no_report),
      session_(std::make_unique<Session>()) {}

Store::~Store() = default;

namespace {

Store*& in_use() {
    static Store* s = nullptr;
    return s;
}

}  // namespace

Store& store() {
    if (Store* s = in_use()) return *s;
    static Store own;
    return own;
}

UseStore::UseStore(Store& s) : previous_(in_use()) { in_use() = &s; }
UseStore::~UseStore() { in_use() = previous_; }

namespace {

const char* const kDamaged = "MENDRIX.CFG is damaged: its section headers cannot be followed";

using namespace layout;

using Session = Store::Session;
Session& session() { return store().session(); }

// A buffer for one whole read of the file, borrowed for one operation and
// given back for the next: a 777 KB file read into new storage each time
// costs more than the read itself.  An operation that asks a question may
// lead to another one meanwhile, which borrows a buffer of its own.
struct FileBuffer {
    Bytes bytes;
    FileBuffer() {
        std::vector<Bytes>& spare = spares();
        if (spare.empty()) return;
        bytes = std::move(spare.back());
        spare.pop_back();
    }
    ~FileBuffer() { spares().push_back(std::move(bytes)); }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    static std::vector<Bytes>& spares() {
        static std::vector<Bytes> v;
        return v;
    }
};

bool read_file(Bytes& f) { return hostfs::read_into(store().path, f); }

// A message about MENDRIX.CFG: its first line, then the full path.
void report(const std::string& text) { store().report_error(text + "\n" + hostfs::full_path(store().path)); }

// Copies `n` bytes of `f` at `at` into the kept view of the file.
void note_seen(const Bytes& f, uint64_t at, uint64_t n) {
    Bytes& seen = session().seen;
    if (seen.size() < f.size()) seen.resize(f.size(), 0);
    if (seen.size() > f.size()) seen.resize(f.size());
    const uint64_t end = std::min<uint64_t>(at + n, f.size());
    if (at < end)
        std::copy(f.begin() + static_cast<std::ptrdiff_t>(at), f.begin() + static_cast<std::ptrdiff_t>(end),
                  seen.begin() + static_cast<std::ptrdiff_t>(at));
}

// Whether the file still holds, over [at, at + n), what this program last
// read or wrote there.
bool unchanged_since_seen(const Bytes& f, uint64_t at, uint64_t n) {
    const Bytes& seen = session().seen;
    if (at + n > f.size() || at + n > seen.size()) return false;
    return std::equal(f.begin() + static_cast<std::ptrdiff_t>(at), f.begin() + static_cast<std::ptrdiff_t>(at + n),
                      seen.begin() + static_cast<std::ptrdiff_t>(at));
}

// MENDRIX.BAK: the file as it was at start-up, written before the first
// write of the run.  A backup that cannot be written does not stop the
// write; it is tried again at the next one.  Its reason is told once, after
// a write that succeeded (when the write fails too, the write's own reason
// is the one that matters).
void backup_once() {
    Session& s = session();
    // A read-only file is not written at all, so it needs no backup.
    if (s.backup_done || !s.have_startup || hostfs::read_only(store().path)) return;
    std::string why;
    if (hostfs::write_copy(backup_path(), s.startup, store().path, &why)) {
        s.backup_done = true;
        s.backup_problem.clear();
        return;
    }
    s.backup_problem = "MENDRIX.BAK not written: " + (why.empty() ? std::string("write failed") : why) +
                       "\n(the copy of MENDRIX.CFG as it was at start-up)\n" + backup_path();
}

bool replace(const Bytes& f, const char* what) {
    Session& s = session();
    std::string why;
    const bool ok = hostfs::replace_file(store().path, f, &why);
    if (!ok) report(std::string("MENDRIX.CFG ") + what + ": " + (why.empty() ? "write failed" : why));
    if (ok && !s.backup_problem.empty() && !s.backup_reported) {
        s.backup_reported = true;
        store().report_error(s.backup_problem);
    }
    s.backup_problem.clear();
    return ok;
}

// Opens the lock for the file in use (once per file).
void open_lock() {
    Session& s = session();
    if (s.lock_for == store().path) return;
    s.lock_for = store().path;
    s.shared = s.lock.acquire(store().path);
}

// What recovery found: an update undone, files that are not ours.
void tell_recovery(const hostfs::Recovery& r) {
    Session& s = session();
    if (r.undone) report("MENDRIX.CFG: an interrupted update was undone; the file is as before it");
    if (r.left_alone)
        report("MENDRIX.CFG: an interrupted update was found, but the file was changed since; left as it is");
    for (const std::string& f : r.found) {
        if (std::find(s.told.begin(), s.told.end(), f) != s.told.end()) continue;
        s.told.push_back(f);
        store().report_error("Found next to MENDRIX.CFG:\n" + f);
    }
}

// One write of the file: the write lock shared with other mendrix programs,
// held for the read, the change and the write, then an update that a crash
// interrupted is finished or undone before anything is read.  `ok` is false
// when the lock could not be had (the operator was told; nothing may be
// written).  Scopes nest: the outermost one holds the lock.
struct WriteScope {
    bool ok = false;
    bool held = false;
    explicit WriteScope(const char* what = nullptr, int longest_ms = INT_MAX) {
        Session& s = session();
        open_lock();
        const int wait = std::min(s.wait_ms, longest_ms);
        const bool outermost = !s.lock.writing();
        held = s.lock.begin_write(wait, [wait](bool waiting) {
            store().report_wait(waiting ? "MENDRIX.CFG is being written by another program; waiting up to " +
                                              std::to_string((wait + 999) / 1000) + " s"
                                        : std::string());
        });
        ok = held;
        if (!held) {
            if (what) {
                const std::string& p = s.lock.problem();
                report(std::string("MENDRIX.CFG ") + what + ": " +
                       (p.empty() ? "another program kept it locked for " + std::to_string((wait + 999) / 1000) +
                                        " s;\nnothing was written (try again)"
                                  : p));
            }
            return;
        }
        // Inside an outer scope the lock was held all along: what there was
        // to recover has been.
        if (outermost) tell_recovery(hostfs::recover(store().path, backup_path()));
    }
    ~WriteScope() { end(); }
    void end() {
        if (held) session().lock.end_write();
        held = false;
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
};

const char* const kChangedElsewhere = "MENDRIX.CFG was changed by another program since it was read:";

void zero_images() {
    store().section1.fill(0);
    store().section2.fill(0);
    store().section3.fill(0);
    store().section4.fill(0);
    store().section5.fill(0);
}

uint8_t* image_part(std::size_t i) {
    uint8_t* const parts[5] = {store().section1.data(), store().section2.data(), store().section3.data(),
                               store().section4.data(), store().section5.data()};
    return parts[i];
}

Bytes image_now() {
    Bytes img(kImageSize, 0);
    for (std::size_t i = 0; i < 5; ++i) std::memcpy(&img[kImageAt[i]], image_part(i), kSections[i].data_size);
    std::memcpy(&img[kImageAt[5]], store().section6.data(), std::min(store().section6.size(), kSection6Bytes));
    return img;
}

void set_image(const Bytes& img) {
    for (std::size_t i = 0; i < 5; ++i) std::memcpy(image_part(i), &img[kImageAt[i]], kSections[i].data_size);
    store().section6.assign(img.begin() + static_cast<std::ptrdiff_t>(kImageAt[5]), img.end());
}

// Before the first read: an in-place update that a crash interrupted is
// undone and the temporary files of an interrupted save are removed, while
// this program holds the write lock (so that another mendrix in the middle
// of its own save is not disturbed).  Without the lock the file is read as
// it stands, and a journal found beside it is told.
void tell_unlocked_read() {
    const hostfs::FileLock& lock = session().lock;
    // A directory that allows no new file is no news while nothing is written.
    if (!lock.cannot_be_made())
        report(lock.problem().empty() ? "MENDRIX.CFG is locked by another program; it was read as it stands"
                                      : "MENDRIX.CFG: " + lock.problem());
    if (hostfs::pending_update(store().path))
        report("MENDRIX.CFG: an update of it is unfinished (its journal is there); it was read as it stands");
}

// The start waits only a short while: another mendrix's write takes far
// less, and the screen is not held up for a lock that someone keeps.
constexpr int kStartWaitMs = 2000;

void recover_before_load() {
    WriteScope w(nullptr, kStartWaitMs);
    if (!w.ok) tell_unlocked_read();
}

// The image and what this program knows of the file after reading `f`
// (empty: no file could be read or made); `f` is left with storage to reuse.
void take_loaded(Bytes& f) {
    Session& s = session();
    bool damaged = false;
    const Bytes img = image_from_file(f, &damaged);
    if (damaged) report(kDamaged);
    set_image(img);
    s.base = img;
    s.have_startup = !f.empty() || hostfs::exists(store().path);
    copy_into(s.seen, f);
    std::swap(s.startup, f);
    if (s.shared)
        report(
            "MENDRIX.CFG is open in another mendrix too. Settings both keep are merged;\n"
            "you are asked before a change made there is overwritten.");
}

}  // namespace

std::string backup_path() {
    std::string p = store().path;
    const std::size_t dot = p.find_last_of('.');
    const std::size_t sep = p.find_last_of("\\/");
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) p.erase(dot);
    p += ".BAK";
    return hostfs::full_path(p);
}

Load load_config() {
    Session& s = session();
    // A new run: no backup written yet, nothing seen.
    s.base.clear();
    s.seen.clear();
    s.startup.clear();
    s.have_startup = false;
    if (!s.keep_across_loads) {
        s.backup_done = false;
        s.backup_reported = false;
        s.backup_problem.clear();
        s.lock_for.clear();
    }
    open_lock();
    recover_before_load();
    FileBuffer buffer;
    Bytes& f = buffer.bytes;
    if (!read_file(f)) {
        if (!hostfs::exists(store().path)) return Load::Missing;
        // The file is there but cannot be read: creating it would wipe the
        // operator's settings, so the program does not start on it.
        report("MENDRIX.CFG cannot be read");
        return Load::Unreadable;
    }
    take_loaded(f);
    return Load::Loaded;
}

void create_config() {
    FileBuffer buffer;
    Bytes& f = buffer.bytes;
    zero_images();
    WriteScope w("not created");
    if (!w.ok || !replace(new_file_image(), "not created") || !read_file(f)) f.clear();
    take_loaded(f);
}

void close_config() {
    session().lock.release();
    session().lock_for.clear();
}

void set_lock_wait(int ms) { session().wait_ms = ms; }

void keep_lock_and_backup_across_loads(bool keep) {
    Session& s = session();
    s.keep_across_loads = keep;
    // What a run before wrote is no backup of the loads to come.
    s.backup_done = false;
    s.backup_reported = false;
    s.backup_problem.clear();
}

struct TextTransaction::Scope : WriteScope {
    using WriteScope::WriteScope;
};

TextTransaction::TextTransaction(bool writing) : scope_(std::make_unique<Scope>(writing ? "not changed" : nullptr)) {
    if (!writing && !scope_->ok) tell_unlocked_read();
}
TextTransaction::~TextTransaction() = default;
bool TextTransaction::ok() const { return scope_->ok; }

// Writes sections 1 to 6 at their fixed places; every byte from 14584 on stays
// as it was.  This is only sound when the file's own chain lets the fixed
// sections be rewritten without cutting off what follows (see
// save_keeps_the_rest); any other file is not one the program can navigate:
// the save is refused with a message and nothing is written.
void save_config() {
    Session& s = session();
    mark_saved(store().section1);  // every save sets the format marker
    const Bytes mine = image_now();
    if (s.base.size() != kImageSize) s.base = mine;
    bool mine_wins = false;
    for (;;) {
        WriteScope w("not saved");
        if (!w.ok) return;
        backup_once();
        FileBuffer buffer;
        Bytes& f = buffer.bytes;
        if (!read_file(f)) {
            report("MENDRIX.CFG not saved: cannot be opened");
            return;
        }
        if (!save_keeps_the_rest(f)) {
            report(kDamaged);
            return;
        }
        const Bytes disk = image_from_file(f);
        bool conflict = false;
        Bytes merged = merge(s.base, mine, disk, mine_wins, conflict);
        if (conflict && !mine_wins) {
            w.end();
            if (store().ask_overwrite(std::string(kChangedElsewhere) + "\n" + hostfs::full_path(store().path) +
                                      "\nSome of its settings were also changed here. Overwrite them?")) {
                mine_wins = true;
                continue;
            }
            // Nothing is written; the image takes the file's settings.
            set_image(disk);
            s.base = disk;
            note_seen(f, 0, kFixedEnd);
            report(
                "MENDRIX.CFG not saved: the other program's settings were kept;\n"
                "your changes in this form were not written");
            return;
        }
        mark_saved(field(MutBytes(merged), kImageAt[0], kSections[0].data_size));
        if (f.size() < kFixedEnd) f.resize(kFixedEnd, 0);
        for (std::size_t i = 0; i < 6; ++i) {
            const SectionInfo& sec = kSections[i];
            put_header(f, sec.header_at, sec.number, sec.next_header);
            put_block(f, sec.header_at + kHeaderSize, &merged[kImageAt[i]], sec.data_size);
        }
        if (!replace(f, "not saved")) return;
        note_seen(f, 0, kFixedEnd);
        set_image(merged);
        s.base = merged;
        return;
    }
}

uint8_t load_section6_array() {
    store().section6.assign(kSection6Bytes, 0);
    FileBuffer buffer;
    Bytes& f = buffer.bytes;
    if (!read_file(f)) return 0;
    bool damaged = false;
    section6_from_file(f, store().section6.data(), &damaged);
    if (damaged) report(kDamaged);
    // The array now is the file's: later merges start from it.
    Bytes& base = session().base;
    if (base.size() == kImageSize)
        std::copy(store().section6.begin(), store().section6.end(), base.begin() + kImageAt[5]);
    return 0;
}

void refresh_image() {
    Session& s = session();
    FileBuffer buffer;
    Bytes& f = buffer.bytes;
    if (s.base.size() != kImageSize || !read_file(f)) return;
    const Bytes disk = image_from_file(f);
    std::swap(s.seen, f);  // what was read is what later writes are compared with
    Bytes mine = image_now();
    if (mine.size() != kImageSize) return;
    // The marker bytes are no setting: the file's stand.
    mine[0] = disk[0];
    mine[1] = disk[1];
    s.base[0] = disk[0];
    s.base[1] = disk[1];
    for (const Block& k : blocks()) {
        if (!same_block(mine, s.base, k)) continue;  // changed here and not saved yet
        copy_block(mine, disk, k);
        copy_block(s.base, disk, k);
    }
    set_image(mine);
}

Walk find_section(uint8_t number, uint32_t& records_start, uint32_t* append_at) {
    FileBuffer buffer;
    if (!read_file(buffer.bytes)) return Walk::NoFile;
    // What the walk read is what later writes are compared with.
    Bytes& f = session().seen;
    std::swap(f, buffer.bytes);
    WalkResult w = walk(f, number);
    if (w.status == Walk::Found) {
        const uint64_t start = w.header_at + kHeaderSize;
        const SectionInfo* s = info(number);
        // The editors of sections 7 to 9 use all 255 slots: the section's
        // header must make room for them.  A last section cut short by the
        // end of the file is still found; its records past the end read as
        // empty and cannot be written.
        if (s && s->number >= 7) {
            const uint64_t next = get_u32(f, w.header_at + 2);
            if (next < start + s->data_size) w.status = Walk::Damaged;
        }
        records_start = static_cast<uint32_t>(start);
    } else if (w.status == Walk::Missing && append_at) {
        *append_at = static_cast<uint32_t>(w.end);
    }
    return w.status;
}

// Appends the missing section `number` at the end of the file.  The header
// carries the position right after the new section, which is the fixed
// next_header of the layout table whenever the section lands at its fixed
// place.  When the file ends exactly where an earlier section that is also
// missing belongs (a file of sections 1 to 6 asked for section 8 first), the
// sections in between are appended first, empty, so the file keeps the fixed
// layout that readers of the complete file rely on.
bool append_section(uint8_t number, uint32_t append_at, uint32_t& records_start) {
    const SectionInfo* target = info(number);
    if (!target || target->record_size == 0) return false;
    WriteScope lock("section not added");
    if (!lock.ok) return false;
    backup_once();
    FileBuffer buffer;
    Bytes& f = buffer.bytes;
    if (!read_file(f)) {
        report("MENDRIX.CFG: section not added, cannot be opened");
        return false;
    }
    const WalkResult w = walk(f, number);
    if (w.status != Walk::Missing || w.end != append_at) {
        report(kDamaged);
        return false;
    }
    uint8_t first = number;
    for (uint8_t n = 1; n < number; ++n) {
        const uint32_t between = ((1u << number) - 1) & ~((1u << n) - 1);
        if (kSections[n - 1u].header_at == append_at && (w.seen & between) == 0) {
            first = n;
            break;
        }
    }
    uint64_t pos = append_at;
    for (uint8_t n = first; n <= number; ++n) {
        const uint64_t next = pos + kHeaderSize + kSections[n - 1u].data_size;
        if (next > UINT32_MAX) return false;
        f.resize(static_cast<std::size_t>(next), 0);
        put_header(f, pos, n, static_cast<uint32_t>(next));
        records_start = static_cast<uint32_t>(pos + kHeaderSize);
        pos = next;
    }
    if (!replace(f, "section not added")) return false;
    note_seen(f, append_at, f.size() - append_at);
    return true;
}

bool read_bytes(uint32_t pos, uint8_t* buf, std::size_t len) {
    std::memset(buf, 0, len);
    std::FILE* fp = hostfs::open(store().path, "rb");
    if (!fp) return false;
    std::size_t got = 0;
    if (std::fseek(fp, static_cast<long>(pos), SEEK_SET) == 0) got = std::fread(buf, 1, len, fp);
    std::fclose(fp);
    // What was read is what a later write of these bytes is compared with.
    Bytes& seen = session().seen;
    const uint64_t end = static_cast<uint64_t>(pos) + got;
    if (got > 0) {
        if (seen.size() < end) seen.resize(static_cast<std::size_t>(end), 0);
        std::memcpy(seen.data() + pos, buf, got);
    }
    return true;
}

// A record write goes only into a file whose chain can be followed to its
// end (see chain_sound), only into the data of a section that the chain
// reaches, and only over bytes the file already holds (positions come from
// a walk; a write past the end would leave a hole of undefined sections).
bool write_patches(const std::vector<Patch>& patches) {
    bool overwrite = false;
    for (;;) {
        WriteScope w("not written");
        if (!w.ok) return false;
        backup_once();
        FileBuffer buffer;
        Bytes& f = buffer.bytes;
        if (!read_file(f)) {
            report("MENDRIX.CFG not written: cannot be opened");
            return false;
        }
        bool changed = false;
        for (const Patch& p : patches) {
            if (static_cast<uint64_t>(p.pos) + p.bytes.size() > f.size()) {
                report("MENDRIX.CFG not written: record lies past the end of the file");
                return false;
            }
            if (!chain_sound(f) || !inside_a_section(f, p.pos, p.bytes.size())) {
                report(kDamaged);
                return false;
            }
            if (!unchanged_since_seen(f, p.pos, p.bytes.size())) changed = true;
        }
        if (changed && !overwrite) {
            w.end();
            if (store().ask_overwrite(std::string(kChangedElsewhere) + "\n" + hostfs::full_path(store().path) +
                                      "\nThis record was changed there too. Overwrite it?")) {
                overwrite = true;
                continue;
            }
            for (const Patch& p : patches) note_seen(f, p.pos, p.bytes.size());
            report(
                "MENDRIX.CFG not written: the record as the other program left it was kept;\n"
                "your changes to it were not written");
            return false;
        }
        for (const Patch& p : patches) put_block(f, p.pos, p.bytes.data(), p.bytes.size());
        if (!replace(f, "not written")) return false;
        for (const Patch& p : patches) note_seen(f, p.pos, p.bytes.size());
        return true;
    }
}

bool write_bytes(uint32_t pos, const uint8_t* buf, std::size_t len) {
    return write_patches({Patch{pos, Bytes(buf, buf + len)}});
}

std::vector<uint8_t> new_config_image() { return new_file_image(); }

std::vector<Patch> patches_between(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to) {
    // The headers of `from`'s chain, as far as it can be followed (the
    // first 64: every unchanged stretch is checked against each of them).
    const std::vector<uint64_t> headers = chain_headers(from, 64);
    // Whether an unchanged stretch [a, b) holds a byte of a header.
    const auto holds_header = [&headers](uint64_t a, uint64_t b) {
        for (const uint64_t h : headers)
            if (h < b && a < h + kHeaderSize) return true;
        return false;
    };
    std::vector<Patch> out;
    const std::size_t n = std::min(from.size(), to.size());
    for (std::size_t i = 0; i < n;) {
        if (from[i] == to[i]) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        // Runs a few equal bytes apart go into one patch, unless a header
        // lies between them.
        for (std::size_t j = end; j < n && j < end + 8; ++j)
            if (from[j] != to[j] && !holds_header(end, j)) end = j + 1;
            else if (from[j] != to[j]) break;
        out.push_back(Patch{static_cast<uint32_t>(i), Bytes(to.begin() + static_cast<std::ptrdiff_t>(i),
                                                            to.begin() + static_cast<std::ptrdiff_t>(end))});
        i = end;
    }
    return out;
}

bool read_config_file(std::vector<uint8_t>& out) {
    out.clear();
    if (!read_file(out)) return false;
    // What a later write of these bytes is compared with; the first read of
    // a run is also what MENDRIX.BAK keeps.
    Session& s = session();
    s.seen = out;
    if (!s.have_startup) {
        s.startup = out;
        s.have_startup = true;
    }
    return true;
}

bool write_config_file(const std::vector<uint8_t>& image, const std::vector<uint8_t>* read_before) {
    WriteScope w("not written");
    if (!w.ok) return false;
    backup_once();
    FileBuffer buffer;
    const Bytes& now = buffer.bytes;
    const bool there = read_file(buffer.bytes);
    if (read_before ? (!there || now != *read_before) : hostfs::exists(store().path)) {
        store().report_error("MENDRIX.CFG not written: it was changed meanwhile");
        return false;
    }
    return replace(image, "not written");
}

}  // namespace mx::cfg
