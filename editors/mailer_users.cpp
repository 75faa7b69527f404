#include "editors/mailer_users.h"

#include <cstdio>
#include <cstdlib>

#include "fastecho/fastecho.h"
#include "platform/hostfs.h"

namespace mx {

std::array<uint8_t, kMailerSetupSize> mailer_setup_image{};

namespace {

// Mailer configuration file: user i's name starts at 10069 + 45 * i.
constexpr std::size_t kUserNamesAt = 10069, kUserNameSize = 45;

std::string g_users_problem;

}  // namespace

// The name up to its NUL, never past its 45 bytes.
std::string mailer_user_name(std::size_t i) {
    if (i >= kMailerUsers) return {};
    const uint8_t* name = &mailer_setup_image[kUserNamesAt + kUserNameSize * i];
    std::size_t n = 0;
    while (n < kUserNameSize && name[n]) ++n;
    return std::string(reinterpret_cast<const char*>(name), n);
}

const std::string& mailer_users_problem() { return g_users_problem; }

uint8_t read_mailer_users() {
    const uint16_t bits = fe::mailer_bits();
    const char* var = nullptr;
    const char* file = nullptr;
    if (bits & 2) {
        var = "IM";
        file = "FD.SYS";
    } else if (bits & 1) {
        var = "FD";
        file = "SETUP.FD";
    } else {
        g_users_problem = "FASTECHO.CFG names no mailer (FrontDoor or InterMail): no user names";
        return 1;  // no mailer named: nothing to read
    }
    const char* value = std::getenv(var);
    std::string dir = value ? value : ".\\";
    // FD=/fido/fd, written the way directories usually are, means the
    // directory itself and not a prefix of the file name.
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && hostfs::is_directory(dir))
        dir += dir.find('/') != std::string::npos ? '/' : '\\';
    const std::string path = dir + file;
    // The message names the file as the host has it and the variable that
    // chose its directory.
    g_users_problem = (hostfs::exists(path) ? "Mailer file cannot be read: " : "Mailer file not found: ") +
                      hostfs::full_path(path) + " (" + var + (value ? ")" : " not set)");
    std::FILE* fp = hostfs::open(path, "rb");
    if (!fp) return 1;
    // A file shorter than the image leaves no names of an earlier file behind.
    std::array<uint8_t, kMailerSetupSize> fresh{};
    (void)std::fread(fresh.data(), 1, fresh.size(), fp);
    const bool failed = std::ferror(fp) != 0;
    std::fclose(fp);
    if (failed) return 1;  // unreadable: keep the last names
    mailer_setup_image = fresh;
    g_users_problem.clear();
    return 0;
}

}  // namespace mx
