// The mailer folder form's parts: the user names taken from the mailer's
// own configuration file and the list of special boards (section 6).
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

// Position in the special-board list: number (from 1) of the record on the
// first row and the highlighted row (0 to 14).  Reset whenever the list is left.
extern uint16_t board_list_top;
extern uint16_t board_list_row;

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
// The special-board list over the section 6 records.
void edit_special_boards();

}  // namespace mx
