// screen_pictures <dir>: runs mendrix on a scripted terminal (FE and MENDRIX
// name the set-up, as for the program) and draws the main screens into
// <dir> as SVG pictures of the cell screen: the menu bar with a pull-down,
// System-Settings, a Remote Access group set list, one of its sets and the
// FastEcho group picker.  scripts/pictures.sh runs it on the demo set-up
// for the README's pictures.
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "app/startup.h"
#include "platform/screen_svg.h"
#include "platform/terminal.h"

namespace {

using mx::CellScreen;
using mx::Key;

struct Picture {
    const char* name;
};
// Presses `key` until `reached` holds for the screen.
struct Until {
    std::function<bool(const CellScreen&)> reached;
    Key key;
};
using Step = std::variant<Key, Picture, Until>;

bool picker_open(const CellScreen& s) {
    return s.ch(6, 1) == 0xDA && s.ch(6, 80) == 0xBF && s.ch(22, 1) == 0xC0 && s.ch(22, 80) == 0xD9;
}

bool shows(const CellScreen& s, int row, const std::string& text) {
    std::string r;
    for (int c = 1; c <= CellScreen::kCols; ++c) r.push_back(static_cast<char>(s.ch(row, c)));
    return r.find(text) != std::string::npos;
}

class PictureTerminal : public mx::Terminal {
public:
    PictureTerminal(std::vector<Step> steps, std::string dir, int& drawn)
        : steps_(std::move(steps)), dir_(std::move(dir)), drawn_(drawn) {}

    Key read_key(const CellScreen& s) override {
        if (++reads_ > 1000) throw std::runtime_error("the pictures' script never ends");
        while (next_ < steps_.size()) {
            Step& st = steps_[next_];
            if (const Picture* p = std::get_if<Picture>(&st)) {
                const std::string path = dir_ + "/" + p->name + ".svg";
                if (!mx::write_screen_svg(s, path)) throw std::runtime_error("cannot write " + path);
                ++drawn_;
                ++next_;
                continue;
            }
            if (const Until* u = std::get_if<Until>(&st)) {
                if (u->reached(s)) {
                    ++next_;
                    continue;
                }
                return u->key;
            }
            ++next_;
            return std::get<Key>(st);
        }
        // Done: leave every window (no to the save question), then the program.
        if (shows(s, 12, "Save changes (Y/N)")) return Key::plain('n');
        return Key::plain(mx::keys::Esc);
    }
    void present(const CellScreen&) override {}

private:
    std::vector<Step> steps_;
    std::string dir_;
    int& drawn_;
    std::size_t next_ = 0;
    int reads_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: screen_pictures <dir>\n", stderr);
        return 2;
    }
    using mx::keys::Enter;
    using mx::keys::Esc;
    using mx::keys::Tab;
    namespace scan = mx::scan;
    const Key down = Key::ext(scan::Down), right = Key::ext(scan::Right), left = Key::ext(scan::Left);
    std::vector<Step> steps = {
        right,
        right,
        Picture{"menu-bar"},
        left,
        left,
        down,
        Key::plain(Enter),
        Picture{"system-settings"},
        Key::plain(Esc),
        right,
        right,
        Key::plain(Enter),
        down,
        Key::plain(Enter),
        Until{[](const CellScreen& s) { return shows(s, 7, "\xDA\xC4"); }, Key::plain(Esc)},
        Picture{"set-list"},
        Key::plain(Enter),
        Picture{"ra-group-set"},
        Until{picker_open, Key::plain(Tab)},
        down,
        down,
        Picture{"group-picker"},
    };
    int wanted = 0;
    for (const Step& st : steps) wanted += std::holds_alternative<Picture>(st) ? 1 : 0;
    int drawn = 0;
    int code = 0;
    try {
        code = mx::run_mendrix(argv[0], [&] {
            return std::unique_ptr<mx::Terminal>(new PictureTerminal(std::move(steps), argv[1], drawn));
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "screen_pictures: %s\n", e.what());
        return 1;
    }
    if (code != 0 || drawn != wanted) {
        std::fprintf(stderr, "screen_pictures: mendrix ended with %d after %d of %d pictures\n", code, drawn, wanted);
        return 1;
    }
    return 0;
}
