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

bool exists(const std::string& dos_path);

// Opens a DOS-style path (after resolve) with fopen modes.
std::FILE* open(const std::string& dos_path, const char* mode);

// Reads a whole file; false when it cannot be opened.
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
