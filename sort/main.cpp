// sort: turns "tolvar.in" in the current directory into five keyed work
// files and five result files of record references. Takes no arguments.
#include "sorter.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main() {
#ifdef __GLIBC__
    // Large buffers always come from and go back to the system, so memory
    // freed between the sort and the merge phase is really given back.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    return mx::sort::run_sort();
}
