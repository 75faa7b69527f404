// Program-wide state shared by the start-up code, the toolkit and the editors.
#pragma once
#include <cstdint>
#include <string>

namespace mx {

extern uint8_t set_kind;       // 0 group sets, 1 area sets

// Paths as the program builds them (DOS style, with '\').  Opening one goes
// through the host-path mapping of platform/hostfs.h.
extern std::string fe_dir;
extern std::string fastecho_path;
extern std::string config_path;
extern std::string help_path;

}  // namespace mx
