// The names of the mailer's users, taken from the mailer's own configuration
// file (FrontDoor's SETUP.FD or InterMail's FD.SYS, as FastEcho names the
// mailer): a reader of that file, with no screen.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace mx {

inline constexpr std::size_t kMailerSetupSize = 14699;
inline constexpr std::size_t kMailerUsers = 10;

// The first bytes of the mailer's configuration file (zero until a file has
// been read); only the ten user names in it are used.
extern std::array<uint8_t, kMailerSetupSize> mailer_setup_image;

// Reads SETUP.FD (FrontDoor) or FD.SYS (InterMail) as FastEcho names the
// mailer, from the directory in FD or IM (put in front of the file name; a
// value naming an existing directory without a closing separator gets
// one).  0 read, 1 not read (the image is left as it was).
uint8_t read_mailer_users();
// Why the last read_mailer_users found no names (the path it tried and
// what was wrong); empty after a successful read.  The user window shows it
// on row 25.
const std::string& mailer_users_problem();
// Name of mailer user i (0 to 9) as held in mailer_setup_image.
std::string mailer_user_name(std::size_t i);

}  // namespace mx
