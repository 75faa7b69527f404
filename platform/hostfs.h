// Mapping of the DOS-style paths the program builds onto host files.
// '\' is a directory separator; where the exact name does not exist, each
// path component is matched without regard to case.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mx::hostfs {

// Host path for a DOS-style path.  Existing components are matched
// case-insensitively; a missing last component keeps its spelling (so a new
// file is created under the name the program built).
std::string resolve(const std::string& dos_path);

// Whether anything (a file, a directory, a device ...) has that name.
bool exists(const std::string& dos_path);

// Whether the name is a regular file or a link to one.
bool is_file(const std::string& dos_path);

// Whether the name is a directory or a link to one.
bool is_directory(const std::string& dos_path);

// Opens a DOS-style path (after resolve) with fopen modes.  For reading,
// only a regular file (or a link to one) is opened: a directory, a FIFO or
// a device is a file that cannot be opened (nullptr), and the open never
// waits for a writer or a device.
std::FILE* open(const std::string& dos_path, const char* mode);

// Files larger than this are not read whole.
inline constexpr std::size_t kReadAllLimit = std::size_t{16} << 20;

// Reads a whole regular file into `out` (sized from the file); false when it
// cannot be opened as one, cannot be read, or holds more than
// kReadAllLimit bytes.
bool read_all(const std::string& dos_path, std::vector<uint8_t>& out);

// Replaces a file as a whole: writes a complete new file in the same
// directory, flushes it to disk, then renames it over the old one, so that a
// crash leaves either the old or the new file.  Where the directory does not
// allow a new file, the file is rewritten in place.  A file without write
// permission bits is read-only and is not replaced.  On failure the old file
// is left as it was and `error` holds the reason.
bool replace_file(const std::string& dos_path, const std::vector<uint8_t>& bytes,
                  std::string* error = nullptr);

}  // namespace mx::hostfs
