/*
 * Turns the arguments into a CommandLine by way of one option table, then prints help, version or
 * an error, runs a text command, or lets the program start. Each table entry carries a function
 * that records its option, so the parser itself knows no option by name except in the final checks
 * of combinations. The first error stops the parsing, and nothing is run after one. The usage text
 * is made from the same table.
 */
#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app/commands.h"
#include "app/startup.h"
#include "platform/hostfs.h"
#include "platform/printable.h"

namespace mx {

namespace {

// One text command per run; --set may be repeated.
void choose(CommandLine& cl, TextCommand c) {
    // Giving the same command again is no conflict, which is what lets --set and --unset be
    // repeated and mixed.
    if (cl.command != TextCommand::None && cl.command != c)
        cl.error = "use only one of --dump, --load, --set (with --unset), --check and --areas";
    cl.command = c;
}

// The order here is the order in the usage text. The functions capture nothing, as `apply` is a
// plain function pointer.
constexpr std::array kOptions = {
    Option{"help", 'h', nullptr, "show this help and exit",
           [](CommandLine& cl, const std::string&) { cl.help = true; }},
    Option{"version", 0, nullptr, "show the version and exit",
           [](CommandLine& cl, const std::string&) { cl.version = true; }},
    Option{"dump", 0, "[FILE]", "write every setting of MENDRIX.CFG (or FILE) as text",
           [](CommandLine& cl, const std::string& v) {
               choose(cl, TextCommand::Dump);
               // Empty when FILE was left out; run_text_command then dumps the MENDRIX.CFG in use.
               cl.file = v;
           },
           true},
    Option{"load", 0, "FILE", "apply the settings of a dump (- reads standard input)",
           [](CommandLine& cl, const std::string& v) {
               choose(cl, TextCommand::Load);
               cl.file = v;
           }},
    Option{"set", 0, "KEY=VALUE", "set one value (may be given more than once)",
           [](CommandLine& cl, const std::string& v) {
               choose(cl, TextCommand::Set);
               // run_text_command joins the entries as one line each and finds the option for a
               // message by line number, so a newline inside a value would shift the lines after
               // it.
               if (v.find('=') == std::string::npos || v.find('\n') != std::string::npos)
                   cl.error = "--set needs KEY=VALUE";
               cl.sets.push_back({"--set", v});
           }},
    Option{"unset", 0, "RECORD", "free a record as Del does (ra.group[3], arealist[2])",
           [](CommandLine& cl, const std::string& v) {
               choose(cl, TextCommand::Set);
               // The record becomes the line RECORD=free, so "ra.group[3]" turns into
               // "ra.group[3]=free". An '=' or a newline in it would give that line another
               // meaning.
               if (v.empty() || v.back() != ']' || v.find('[') == std::string::npos ||
                   v.find_first_of("= \n") != std::string::npos)
                   cl.error = "--unset needs a record such as ra.group[3]";
               cl.sets.push_back({"--unset", v + "=free"});
           }},
    Option{"exact", 0, nullptr, "with --load: make the file exactly what the text says",
           [](CommandLine& cl, const std::string&) { cl.exact = true; }},
    Option{"file", 0, "FILE", "work on FILE, not the MENDRIX.CFG in use",
           [](CommandLine& cl, const std::string& v) { cl.config_file = v; }},
    Option{"check", 0, nullptr, "report what is wrong with MENDRIX.CFG, change nothing",
           [](CommandLine& cl, const std::string&) { choose(cl, TextCommand::Check); }},
    Option{"areas", 0, nullptr, "list FastEcho's areas with the sets that reach each one",
           [](CommandLine& cl, const std::string&) { choose(cl, TextCommand::Areas); }},
};

const Option* find_long(std::span<const Option> options, const std::string& name) {
    for (const Option& o : options)
        if (name == o.long_name) return &o;
    return nullptr;
}

const Option* find_short(std::span<const Option> options, char c) {
    // 0 marks an option without a short name and must not count as a letter.
    for (const Option& o : options)
        if (o.short_name != 0 && o.short_name == c) return &o;
    return nullptr;
}

}  // namespace

std::span<const Option> mendrix_options() { return kOptions; }

CommandLine parse_command_line(int argc, const char* const* argv, std::span<const Option> options) {
    CommandLine cl;
    // Options that only qualify a command.
    const auto qualifiers = [&cl] {
        // An error from the arguments themselves is kept, as it came first. These checks run after
        // the loop so that the order does not matter: --exact may stand before --load.
        if (!cl.error.empty()) return;
        if (cl.exact && cl.command != TextCommand::Load) cl.error = "--exact goes with --load";
        else if (!cl.config_file.empty() && cl.command == TextCommand::None)
            cl.error = "--file goes with --dump, --load, --set, --unset, --check or --areas";
        else if (!cl.config_file.empty() && cl.command == TextCommand::Dump && !cl.file.empty())
            cl.error = "--dump FILE and --file name two files: give one";
    };
    for (int i = 1; i < argc && cl.error.empty(); ++i) {
        // A null argument is read as an empty one, which is then refused as unexpected.
        const std::string arg = argv[i] ? argv[i] : "";
        const Option* opt = nullptr;
        std::string value;
        bool has_value = false;
        // A bare "--" or "-" fits neither form and is refused as unknown, and so are joined short
        // options such as "-hv".
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            const std::size_t eq = arg.find('=');
            // The first '=' ends the name: "--file=a=b" has it at 6, which gives the name "file"
            // and the value "a=b". Without one, npos as the length takes the rest.
            opt = find_long(options, arg.substr(2, eq == std::string::npos ? eq : eq - 2));
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                has_value = true;
            }
        } else if (arg.size() == 2 && arg[0] == '-' && arg[1] != '-') {
            opt = find_short(options, arg[1]);
        }
        if (!opt) {
            cl.error = (arg.empty() || arg[0] != '-' ? "unexpected argument '" : "unknown option '") + arg + "'";
            break;
        }
        if (opt->value_name && opt->value_optional && !has_value) {
            // "--dump out.txt" takes the file, while "--dump --check" leaves the next option to be
            // read by itself. A name that starts with '-' can still be given as "--dump=-x".
            if (i + 1 < argc && argv[i + 1] && argv[i + 1][0] != '-') value = argv[++i];
        } else if (opt->value_name && !has_value) {
            // A required value is taken even when it starts with '-', since "--load -" means
            // standard input.
            if (i + 1 >= argc || !argv[i + 1]) {
                cl.error = "option '" + arg + "' needs a value " + opt->value_name;
                break;
            }
            value = argv[++i];
        } else if (!opt->value_name && has_value) {
            cl.error = "option '--" + std::string(opt->long_name) + "' takes no value";
            break;
        }
        opt->apply(cl, value);
    }
    qualifiers();
    return cl;
}

std::string usage_text(const std::string& config_file, std::span<const Option> options) {
    std::string t =
        "Usage: mendrix [OPTION]\n"
        "Full-screen setup of the FidoNet tools Tolvar and Brisko: edits all their\n"
        "settings in MENDRIX.CFG, with the groups of FastEcho's FASTECHO.CFG and the\n"
        "users of the mailer. Without options it starts on the terminal.\n"
        "\n"
        "Options:\n";
    for (const Option& o : options) {
        // The six spaces are as wide as "  -h, ", so the long names line up.
        std::string left = o.short_name ? std::string("  -") + o.short_name + ", " : "      ";
        left += "--";
        left += o.long_name;
        if (o.value_name) left += std::string(" ") + o.value_name;
        // Pads to column 24 but leaves at least two spaces before the help: a left part of 12
        // characters grows to 24, one of 30 to 32.
        left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
        t += left + o.help + "\n";
    }
    t += "\n"
         "Environment:\n"
         "  FE       FastEcho's directory with FASTECHO.CFG (default: the current one)\n"
         "  FD, IM   directories of FrontDoor's SETUP.FD and InterMail's FD.SYS\n"
         "           (default: the current one)\n"
         "  MENDRIX  directory of MENDRIX.CFG and MENDRIX.HLP (default: the directory\n"
         "           of the program as started; where that holds no MENDRIX.CFG and\n"
         "           cannot take one, $XDG_CONFIG_HOME/mendrix or ~/.config/mendrix)\n"
         "\n"
         "Keys: F10 (or Alt-0) keeps a form and leaves it. ESC puts back what the\n"
         "field being edited held when it was entered, then leaves the form, asking\n"
         "whether to save when a field already left was changed. ESC in the menu\n"
         "bar ends mendrix.\n"
         "\n"
         "MENDRIX.CFG: ";
    t += printable(config_file);
    t += "\n";
    return t;
}

std::optional<int> handle_command_line(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    if (argc <= 1) return std::nullopt;
    const CommandLine cl = parse_command_line(argc, argv);
    // Made only when it is printed, since it has to find the directory of MENDRIX.CFG first.
    const auto usage = [&] {
        return usage_text(hostfs::full_path(mendrix_directory(argc > 0 ? argv[0] : nullptr) + "MENDRIX.CFG"));
    };
    // An error goes before everything else, so "--help --bogus" prints the error with the usage
    // and ends with the usage code.
    if (!cl.error.empty()) {
        std::fprintf(err, "mendrix: %s\n\n%s", printable(cl.error).c_str(), usage().c_str());
        std::fflush(err);
        return exit_code::Usage;
    }
    // Help and version win over a command: "--check --help" prints the usage and checks nothing.
    // With both given, only the help is shown.
    if (!cl.help && !cl.version) {
        if (cl.command == TextCommand::None) return std::nullopt;
        return run_text_command(cl, argc > 0 ? argv[0] : nullptr);
    }
    if (cl.help) std::fputs(usage().c_str(), out);
    else if (cl.version) std::fprintf(out, "mendrix %s\n", MENDRIX_VERSION);
    std::fflush(out);
    return exit_code::Done;
}

}  // namespace mx
