/*
 * Reads the areas from FASTECHO.CFG and hands them, with the sets of a MENDRIX.CFG image, to the
 * listing or to the findings. list_areas opens and closes the file itself, while check_areas works
 * inside a series of reads its caller has begun. Both use the path in fe::fastecho_path, which
 * must be built beforehand.
 */
#include "app/areas_command.h"

#include <cstdio>
#include <string>

#include "app/area_reach.h"
#include "config/config.h"
#include "fastecho/areas.h"
#include "fastecho/fastecho.h"
#include "platform/printable.h"

namespace mx::areas {

namespace {

constexpr uint16_t kGroupNamesBlock = 12;

void say(const std::string& text) { std::fprintf(stderr, "mendrix: %s\n", printable(text).c_str()); }

}  // namespace

int list_areas(cfg::ConstBytes config) {
    const std::string& path = fe::fastecho_path;
    fe::AreaTable table;
    std::array<std::string, 26> names;
    int code = 0;
    if (fe::fe_read(path, fe::FE_OPEN, 0) != fe::FE_OK) {
        say("FASTECHO.CFG cannot be read: " + path);
        code = 2;
    } else if (fe::revision() != 6) {
        say("FASTECHO.CFG is revision " + std::to_string(fe::revision()) + ", not 6: " + path);
        code = 2;
    } else {
        // The result of the next read is not looked at, so the names are cleared first: if it
        // fails, no earlier names are shown.
        fe::fe_group_names.fill(0);
        fe::fe_read(path, fe::FE_READ_EXTENSION, kGroupNamesBlock);
        for (std::size_t g = 0; g < names.size(); ++g) names[g] = fe::group_name(g);
        fe::read_areas(path, table);
    }
    fe::fe_read(path, fe::FE_CLOSE, 0);
    if (code != 0) return code;

    const Sets sets = read_sets(config);
    std::vector<std::string> cut_sets;
    // A file may end before sections 8 and 9 (an older one); one whose
    // section is damaged or cut shows no set of it, and --check says why.
    bool whole = table.cut.empty();
    for (const auto& [number, read] : {std::pair{8, sets.group_section}, std::pair{9, sets.area_section}}) {
        // A file that ends at or before the header simply has no such section, which is no error;
        // a longer one should have yielded it.
        if (read || config.size() <= cfg::kSections[number - 1].header_at) continue;
        cut_sets.push_back(std::string("MENDRIX.CFG: the ") + (number == 8 ? "group" : "area") +
                           " sets cannot be read (section " + std::to_string(number) +
                           " is not whole at its place): no area shows them");
        whole = false;
    }
    const std::string text = areas_text(table, names, sets);
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // Flushing brings out write errors still held in the buffer, and puts the listing out before
    // the messages on standard error.
    if (std::fflush(stdout) != 0 || !written) return 2;
    for (const std::string& c : table.cut) say("FASTECHO.CFG: " + c);
    for (const std::string& c : cut_sets) say(c);
    return whole ? 0 : 1;
}

std::vector<cfg::Finding> check_areas(cfg::ConstBytes config, std::vector<cfg::Finding>& fastecho) {
    fe::AreaTable table;
    fe::read_areas(fe::fastecho_path, table);
    for (const std::string& c : table.cut) fastecho.push_back({"FASTECHO.CFG", c});
    return reach_findings(table, read_sets(config));
}

}  // namespace mx::areas
