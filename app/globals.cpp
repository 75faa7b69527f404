#include "app/globals.h"

namespace mx {
uint8_t set_kind = 0;
std::string fe_dir;
std::string fastecho_path;
std::string config_path;
std::string help_path;
}  // namespace mx
