// FastEcho's areas in the text commands: `mendrix --areas`, and what
// `--check` says of the areas and of the sets that reach none of them.
// FASTECHO.CFG is the one start-up finds (fe::fastecho_path, built from FE).
#pragma once
#include <vector>

#include "config/bytes.h"
#include "config/settings_text.h"

namespace mx::areas {

// Writes the --areas text (app/area_reach.h) of FastEcho's areas and the
// sets of `config` (a MENDRIX.CFG image) to standard output; what could
// not be read of the areas or the sets goes to standard error, one line
// each.  0 listed, 1 listed as far as the files could be read, 2
// FASTECHO.CFG cannot be read or is not revision 6.
int list_areas(cfg::ConstBytes config);

// Inside --check's series of FASTECHO.CFG reads (revision 6, the file
// open): reads the areas, adds what could not be read of them to
// `fastecho` as findings of FASTECHO.CFG, and returns the findings of sets
// that reach no area.
std::vector<cfg::Finding> check_areas(cfg::ConstBytes config, std::vector<cfg::Finding>& fastecho);

}  // namespace mx::areas
