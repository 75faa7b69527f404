// Where the tests make their scratch directories: under $TMPDIR when it is
// set, else /tmp, so that a run can be given a directory of its own and
// checked for anything left behind.
#pragma once
#include <filesystem>
#include <string>

namespace mx::test {

// A mkdtemp template: the temporary directory, `prefix`, "XXXXXX".
inline std::string temp_template(const char* prefix) {
    return (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
}

}  // namespace mx::test
