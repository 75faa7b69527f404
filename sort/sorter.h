// The whole run of the record sorter in the current directory.
#pragma once

namespace mx::sort {

// Reads "tolvar.in" and writes the five work files and result files.
// Returns the exit code: 0 when done or when "tolvar.in" cannot be opened
// (then nothing is created), 1 after a file error, reported on stderr.
int run_sort();

}  // namespace mx::sort
