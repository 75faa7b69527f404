#include "app/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/areas_command.h"
#include "app/startup.h"
#include "config/config.h"
#include "config/settings_text.h"
#include "editors/mailer_users.h"
#include "fastecho/fastecho.h"
#include "platform/hostfs.h"
#include "platform/printable.h"

namespace mx {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kUsage = exit_code::Usage, kRefused = exit_code::Refused, kCannot = exit_code::Cannot,
              kDone = exit_code::Done, kOnlyUnreached = exit_code::OnlyUnreached;

void say(const std::string& text) { std::fprintf(stderr, "mendrix: %s\n", printable(text).c_str()); }

// "cannot read PATH: why", the reason found again from the file itself, as
// the readers refuse FIFOs, devices and directories without opening them.
// MENDRIX.CFG is named by its full path and what chose its directory.
void cannot_read(const std::string& path, bool config = false) {
    struct stat st;
    std::string why;
    if (::stat(path.c_str(), &st) != 0) why = std::strerror(errno);
    else if (S_ISDIR(st.st_mode)) why = "it is a directory";
    else if (!S_ISREG(st.st_mode)) why = "not a regular file";
    else if (::access(path.c_str(), R_OK) != 0) why = std::strerror(errno);
    const std::string named = config ? hostfs::full_path(path) + chosen_by(config_home) : path;
    say("cannot read " + named + (why.empty() ? "" : ": " + why));
}

// Output is buffered, so a full disk may show only at the flush. Both results count, and the flush
// is done even after a short write.
bool write_out(std::string_view text) {
    const bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return std::fflush(stdout) == 0 && ok;
}

// A text to load: a regular file (never a device, a FIFO or a socket, whose
// reads may not end), or standard input ("-"); either at most
// hostfs::kReadAllLimit bytes.  `why` says what was wrong with it.
bool read_text_file(const std::string& name, std::string& out, std::string& why) {
    const bool from_stdin = name == "-";
    const int fd = from_stdin ? 0 : ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !from_stdin && !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a directory" : "not a regular file";
        ok = false;
    }
    if (ok && !from_stdin) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (out.size() + static_cast<std::size_t>(n) > hostfs::kReadAllLimit) {
            why = "more than " + std::to_string(hostfs::kReadAllLimit >> 20) + " MiB";
            ok = false;
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    if (!from_stdin) ::close(fd);
    return ok;
}

int dump(const char* file) {
    Bytes f;
    std::unique_ptr<cfg::TextTransaction> settled;
    if (!file) settled = std::make_unique<cfg::TextTransaction>(false);
    const bool ok = file ? hostfs::read_all(file, f) : cfg::read_config_file(f);
    if (!ok) {
        if (file) cannot_read(file);
        else cannot_read(cfg::store().path, true);
        return kCannot;
    }
    return write_out(cfg::dump_settings(f)) ? kDone : kCannot;
}

// Applies `text` to MENDRIX.CFG; `where(line)` names a line in messages.
// `exact`: the text goes onto a new file, so the file afterwards holds
// exactly what it says (and may become shorter).
template <class Where>
int load(const std::string& text, Where where, bool exact = false) {
    // The user's configuration directory is made first: the lock file is
    // made in it.
    if (!hostfs::exists(cfg::store().path) && !make_config_home(config_home)) {
        say("cannot create " + config_home.dir + chosen_by(config_home) + ": " + std::strerror(errno));
        return kCannot;
    }
    // One transaction from the read to the write: no other writer comes
    // between them.
    const cfg::TextTransaction transaction(true);
    if (!transaction.ok()) return kCannot;
    Bytes before;
    const bool existed = cfg::read_config_file(before);
    if (!existed) {
        if (hostfs::exists(cfg::store().path)) {
            cannot_read(cfg::store().path, true);
            return kCannot;
        }
        before = cfg::new_config_image();  // a missing file is created first
    }
    Bytes image = exact ? cfg::new_config_image() : before;
    std::vector<cfg::TextError> errors;
    if (!cfg::load_settings(text, image, errors, cfg::LoadOptions{.may_cut = exact})) {
        for (const cfg::TextError& e : errors) say(where(e.line) + (e.key.empty() ? "" : e.key + ": ") + e.message);
        say("MENDRIX.CFG not changed");
        return kRefused;
    }
    bool written = true;
    if (existed && image.size() == before.size()) {
        const std::vector<cfg::Patch> patches = cfg::patches_between(before, image);
        if (!patches.empty()) written = cfg::write_patches(patches);
    } else {
        written = cfg::write_config_file(image, existed ? &before : nullptr);
    }
    return written ? kDone : kCannot;
}

// Which variable chose FASTECHO.CFG's directory, for the findings.
std::string fe_variable() {
    const char* fe = std::getenv("FE");
    return fe && *fe ? " (FE)" : " (FE not set)";
}

// FASTECHO.CFG as start-up finds it: the directory in FE, or the current one.
bool find_fastecho(std::vector<cfg::Finding>& out) {
    switch (build_fastecho_path()) {
    case FePath::Built: break;
    case FePath::Endless: out.push_back({"FE", "its references never end (a variable refers to itself)"}); return false;
    case FePath::TooLong:
        out.push_back({"FE", "does not expand within " + std::to_string(kPathLimit) + " characters"});
        return false;
    case FePath::DirTooLong:
        out.push_back({"FE", "names a directory longer than " + std::to_string(kFeDirLimit) + " characters"});
        return false;
    }
    if (!hostfs::exists(fe::fastecho_path)) {
        out.push_back({"FASTECHO.CFG", "not found at " + hostfs::full_path(fe::fastecho_path) + fe_variable()});
        return false;
    }
    return true;
}

int check() {
    const cfg::TextTransaction settled(false);
    Bytes f;
    if (!cfg::read_config_file(f)) {
        cannot_read(cfg::store().path, true);
        return kCannot;
    }
    std::vector<cfg::Finding> fe_findings, unreached;
    cfg::FastEchoFacts facts;
    bool have_fe = false;
    if (find_fastecho(fe_findings)) {
        if (fe::fe_read(fe::fastecho_path, fe::FE_OPEN, 0) != fe::FE_OK) {
            fe_findings.push_back(
                {"FASTECHO.CFG", "cannot be read: " + hostfs::full_path(fe::fastecho_path) + fe_variable()});
        } else if (fe::revision() != 6) {
            fe_findings.push_back({"FASTECHO.CFG", "is revision " + std::to_string(fe::revision()) + ", not 6"});
        } else {
            have_fe = true;
            fe::fe_read(fe::fastecho_path, fe::FE_READ_EXTENSION, fe::kGroupType);
            facts.address_table = fe::fe_read(fe::fastecho_path, fe::FE_READ_EXTENSION, fe::kAkaType) == fe::FE_OK;
            for (std::size_t g = 0; g < facts.group_named.size(); ++g) facts.group_named[g] = fe::group_name(g)[0] != 0;
            for (std::size_t a = 0; a < facts.address_used.size(); ++a)
                for (std::size_t b = 0; b < 42; ++b)
                    facts.address_used[a] = facts.address_used[a] || fe::fe_aka_table[a * 42 + b];
            unreached = areas::check_areas(f, fe_findings);
        }
        fe::fe_read(fe::fastecho_path, fe::FE_CLOSE, 0);
        const uint16_t mailer = fe::mailer_bits() & 3;
        if (have_fe && mailer && read_mailer_users() != 0)
            fe_findings.push_back({mailer & 2 ? "FD.SYS" : "SETUP.FD", mailer_users_problem()});
    }
    std::vector<cfg::Finding> findings = cfg::check_settings(f, have_fe ? &facts : nullptr);
    findings.insert(findings.end(), fe_findings.begin(), fe_findings.end());
    std::string text;
    // Sets that reach no FastEcho area come last: they are findings of
    // their own kind, which alone give their own exit code.
    for (const cfg::Finding& x : findings) text += printable(x.where + ": " + x.what) + "\n";
    for (const cfg::Finding& x : unreached) text += printable(x.where + ": " + x.what) + "\n";
    if (!write_out(text)) return kCannot;
    if (!findings.empty()) return kRefused;
    return unreached.empty() ? kDone : kOnlyUnreached;
}

// --areas: FastEcho's areas with the sets that reach each one.
int show_areas() {
    const cfg::TextTransaction settled(false);
    Bytes f;
    if (!cfg::read_config_file(f)) {
        cannot_read(cfg::store().path, true);
        return kCannot;
    }
    std::vector<cfg::Finding> no_fastecho;
    if (!find_fastecho(no_fastecho)) {
        for (const cfg::Finding& x : no_fastecho) say(x.where + ": " + x.what);
        return kCannot;
    }
    return areas::list_areas(f);
}

}  // namespace

int run_text_command(const CommandLine& cl, const char* argv0) {
    // One store for the command, given up (with its lock) when it ends.
    cfg::Store store;
    const cfg::UseStore use(store);
    build_program_paths(argv0);
    if (!cl.config_file.empty()) {
        cfg::store().path = cl.config_file;
        config_home = ConfigHome{"", "--file"};  // messages say what named the file
    }
    // The store's messages come as lines (the first says what happened,
    // the last names the file): one line of standard error each.
    cfg::store().report_error = [](const std::string& text) {
        std::size_t from = 0;
        for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
            say(text.substr(from, nl - from));
        say(text.substr(from));
    };
    cfg::store().report_wait = [](const std::string& text) {
        if (!text.empty()) say(text);
    };
    std::string ignored;
    cfg::set_lock_wait(lock_wait_ms(ignored, ' '));
    if (!ignored.empty()) say(ignored);
    switch (cl.command) {
    case TextCommand::Dump: return dump(cl.file.empty() ? nullptr : cl.file.c_str());
    case TextCommand::Check: return check();
    case TextCommand::Areas: return show_areas();
    case TextCommand::Load: {
        std::string text, why;
        if (!read_text_file(cl.file, text, why)) {
            if (cl.file == "-") say("cannot read standard input" + (why.empty() ? "" : ": " + why));
            else if (!why.empty()) say("cannot read " + cl.file + ": " + why);
            else cannot_read(cl.file);
            return kCannot;
        }
        return load(
            text, [&cl](int line) { return cl.file + ":" + std::to_string(line) + ": "; }, cl.exact);
    }
    case TextCommand::Set: {
        // Line n of the text is the n-th option's: its messages name that option.
        std::string text;
        for (const SetLine& s : cl.sets) text += s.text + "\n";
        return load(text, [&cl](int line) {
            const auto at = static_cast<std::size_t>(line - 1);
            return std::string(line >= 1 && at < cl.sets.size() ? cl.sets[at].option : "--set") + ": ";
        });
    }
    case TextCommand::None: break;
    }
    return kUsage;
}

}  // namespace mx
