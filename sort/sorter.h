// The whole run of the record sorter in the current directory.
#pragma once

namespace mx::sort {

struct SortSettings;

struct RunSettings {
    // Longest wait for another run in the same directory to finish.
    unsigned lock_wait_seconds = 600;
    // How the records are sorted; the machine's defaults when not given.
    const SortSettings* sort = nullptr;
};

// Reads "tolvar.in" and writes the five work files and result files.
// Returns the exit code: 0 when done or when there is no "tolvar.in" (then
// nothing is created or changed); 1 after a failure, reported in one line
// on stderr: a present input that cannot be read, an old result or work
// file that cannot be removed, a file error, or another run holding the
// directory for longer than the wait.
int run_sort(const RunSettings& settings = {});

}  // namespace mx::sort
