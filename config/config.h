// MENDRIX.CFG: the container of nine sections and the in-memory image of
// sections 1 to 6.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mx::cfg {

inline constexpr uint32_t kFileSize = 777052;
inline constexpr std::size_t kHeaderSize = 6;

struct SectionInfo {
    uint8_t number;
    uint32_t header_at;
    uint32_t data_size;    // whole section data
    uint32_t record_size;  // 0 for single blocks
    uint32_t next_header;
};
// The fixed layout of a complete file, index 0 = section 1.
extern const std::array<SectionInfo, 9> kSections;

// Record sizes of the array sections.
inline constexpr uint32_t kSpecialBoardSize = 54;  // section 6
inline constexpr uint32_t kAreaListSize = 1006;    // section 7
inline constexpr uint32_t kGroupSetSize = 1554;    // section 8
inline constexpr uint32_t kAreaSetSize = 430;      // section 9
inline constexpr uint32_t kRecordsPerSection = 255;

// ---- The store ----------------------------------------------------------
// Everything the program knows of one MENDRIX.CFG: where it is, the
// in-memory images of sections 1 to 6, what was last read and written, the
// lock, MENDRIX.BAK, and how to tell the operator.  app/ builds one for the
// run and puts it in use (UseStore); the operations below and the editors
// work on the store in use (store()).
class Store {
public:
    explicit Store(std::string dos_path = {});
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Where MENDRIX.CFG is (DOS style; opened through the host-path mapping).
    std::string path;

    // In-memory images of sections 1 to 6.
    std::array<uint8_t, 356> section1{};
    std::array<uint8_t, 36> section2{};
    std::array<uint8_t, 280> section3{};
    std::array<uint8_t, 39> section4{};
    std::array<uint8_t, 67> section5{};
    std::vector<uint8_t> section6;  // 255 x 54 bytes

    // The list of group or area sets: where the records of the section in
    // use start, the record being edited, where the list was left, and the
    // current record of each kind.
    struct SetList {
        uint32_t records_start = 0;
        uint32_t position = 0;
        uint16_t top = 1;  // slot on the first list row, 1..241
        uint16_t row = 0;  // cursor row of the list, 0..14
        std::array<uint8_t, kGroupSetSize> group{};
        std::array<uint8_t, kAreaSetSize> area{};
    } set_list;

    // Shows a short message box and waits for a key; lines are separated by
    // '\n'.  Default: does nothing.
    void (*report_error)(const std::string& text);
    // Asks whether to overwrite what another program changed; true for yes.
    // Default: no.
    bool (*ask_overwrite)(const std::string& text);
    // Says, without waiting for a key, that a write waits for another
    // program (an empty text: the wait is over).  Default: does nothing.
    void (*report_wait)(const std::string& text);

    // What was read and written, the lock and the backup (config.cpp).
    struct Session;
    Session& session() { return *session_; }

private:
    std::unique_ptr<Session> session_;
};

// The store in use: the one a UseStore put in use, otherwise one of its
// own that lives for the whole process (tests and tools).
Store& store();

// Puts a store in use for its lifetime; the one before comes back after.
class UseStore {
public:
    explicit UseStore(Store& s);
    ~UseStore();
    UseStore(const UseStore&) = delete;
    UseStore& operator=(const UseStore&) = delete;

private:
    Store* previous_;
};

enum class Load : uint8_t {
    Loaded,      // sections 1 to 5 and the section 6 array are in memory
    Missing,     // there is no file; nothing was changed (see create_config)
    Unreadable,  // the file is there but cannot be read (a message was shown)
};
// Before the first read it undoes an in-place update that a crash
// interrupted and removes the temporary files of an interrupted save; it
// says so when another mendrix has the file open too.
Load load_config();
// For a process that loads the file at one path again and again, each load
// standing for a new run (the fuzz targets): with `keep`, a load keeps the
// lock this process already holds on that path, and once MENDRIX.BAK has
// been written a later load does not have it written again.  Every other
// step of a load and a write still runs each time.  The first write after
// the call writes MENDRIX.BAK.  Off by default: the program loads once per
// run.
void keep_lock_and_backup_across_loads(bool keep);
// Writes a new MENDRIX.CFG (the nine fixed headers, every data byte zero;
// crash-safe) and loads it; called after load_config found no file.  When
// the write fails (a message was shown) the images stay zero and the
// program goes on without a file.
void create_config();
// Writes sections 1 to 6 at their fixed places (crash-safe).  The file is
// read again first: what another program changed since this one last read
// or wrote it is kept wherever the operator did not change the same
// setting; where both changed it, `ask_overwrite` decides (no: nothing is
// written, the image takes the file's settings and the operator is told).
void save_config();
uint8_t load_section6_array();
// Called before an editor shows values from the image: settings that
// another program changed in the file since this one last read or wrote
// it replace the image's (settings with changes not yet saved stay).
void refresh_image();
// Gives up the lock on the file at the end of the run.
void close_config();

// Every write of the file takes the write lock that mendrix programs share,
// waiting for it at most this long (the operator is told after a moment);
// without it nothing is written.
inline constexpr int kDefaultLockWaitMs = 10000;
void set_lock_wait(int ms);

// A text command's whole read-change-write (writing) or read (not writing)
// under the write lock, after an interrupted update has been finished or
// undone.  ok() is false when the lock could not be had: a writer then
// writes nothing (the reason has been reported), a reader reads the file as
// it stands.
class TextTransaction {
public:
    explicit TextTransaction(bool writing);
    ~TextTransaction();
    TextTransaction(const TextTransaction&) = delete;
    TextTransaction& operator=(const TextTransaction&) = delete;
    bool ok() const;

private:
    struct Scope;
    std::unique_ptr<Scope> scope_;
};
// The full path of MENDRIX.BAK, next to MENDRIX.CFG.
std::string backup_path();

// ---- Sections 7 to 9: single records -----------------------------------
enum class Walk { Found, Missing, Damaged, NoFile };
// Walks the header chain from offset 0 for section `number`.  Found: the
// records start at `records_start`.  Missing: the walk reached the end of the
// file; `append_at` is where the new section goes.  Damaged: the chain cannot
// be followed (a next_header that does not move forward, a header cut short
// inside the file...).  NoFile: MENDRIX.CFG cannot be opened.  For sections
// 7 to 9 a found section must also hold its 255 records inside the file.
// The walk only reads and reports nothing: the caller tells the operator.
Walk find_section(uint8_t number, uint32_t& records_start, uint32_t* append_at = nullptr);

// Appends section `number` (header with its fixed next_header, 255 zero
// records) at `append_at`; sets records_start.  Crash-safe; false on failure
// (a message has been shown).
bool append_section(uint8_t number, uint32_t append_at, uint32_t& records_start);

// Reads `len` bytes at `pos`; missing bytes past the end read as 0.
bool read_bytes(uint32_t pos, uint8_t* buf, std::size_t len);

struct Patch {
    uint32_t pos;
    std::vector<uint8_t> bytes;
};
// Writes the patches into the file as one crash-safe replacement; bytes not
// covered stay exactly as they were.  False on failure (a message has been
// shown, the old file is intact); also refused in a file whose chain cannot
// be followed to its end (a next_header pointing backwards), and for a
// patch that does not lie inside the data of a section the chain reaches
// (or would reach past the end of the file).  A patch whose bytes in the file are no longer what this
// program last read or wrote there (another program changed the record)
// is written only when `ask_overwrite` says yes.
bool write_patches(const std::vector<Patch>& patches);
bool write_bytes(uint32_t pos, const uint8_t* buf, std::size_t len);

// ---- The whole file (text commands) ------------------------------------
// A newly created file: the nine headers of the fixed layout, every data
// byte zero (what load_config creates).
std::vector<uint8_t> new_config_image();
// The changed byte ranges between two images of one length, as patches
// for write_patches: changes a few bytes apart share one patch, but never
// across a section header of `from` whose bytes stay the same.
std::vector<Patch> patches_between(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to);
// Reads MENDRIX.CFG as it stands; false when it cannot be opened or read.
bool read_config_file(std::vector<uint8_t>& out);
// Replaces MENDRIX.CFG by `image` in one crash-safe write (creating it when
// it is missing).  `read_before` holds the bytes the caller read (nullptr:
// the file did not exist then); the write is refused when the file no
// longer holds them, so that a change someone else made meanwhile is not
// overwritten.  False on failure (a message has been shown).
bool write_config_file(const std::vector<uint8_t>& image, const std::vector<uint8_t>* read_before);

}  // namespace mx::cfg
