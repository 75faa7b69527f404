// Writes a realistic "tolvar.in": echo tags and area descriptions in the text
// fields, numbers of all sizes (some negative by the trailing-character sign
// rule), and a few records that repeat an earlier reference.
//
//   sort_gen_tolvar RECORDS OUTPUT [SEED]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills a file with pseudo-random 172-byte records as input for the sorter. The main loop builds
// each record in place in a buffer of 4096 records, writes the buffer out when it is full and once
// more at the end. The helpers fill fixed-width fields without a terminator. The random choices
// come from one shared generator, so an added draw changes the values that follow it.
constexpr std::size_t kRecord = 172;

struct Rng {
    std::uint64_t state;
    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    std::uint64_t below64(std::uint64_t n) { return next() % n; }
};

const std::vector<std::string> kNets = {"FIDO", "RU", "SU", "Z2", "N5020", "R50", "AFTN", "fido", "PVT", "EUROPE"};
const std::vector<std::string> kTopics = {"SYSOP",   "COMPUTER", "LINUX", "OS2",   "HAM",    "GENERAL", "CHAT",
                                          "WEATHER", "HUMOR",    "DEBUG", "ANIME", "FILES",  "BBS.ADS", "MAIL",
                                          "NEWS",    "TECH",     "GAMES", "music", "Pascal", "Fidonet"};
// Two words carry a byte above 0x7F. A hex escape runs on through following hex digits, so the
// letter after it must not be one of a to f; here r and l end it.
const std::vector<std::string> kWords = {
    "The",       "International", "Sysop",   "Conference",  "Echo",      "for",     "and",       "discussion", "of",
    "Local",     "Users",         "Amiga",   "Programming", "Questions", "Answers", "Area",      "Net",        "2:5020",
    "Z\x81rich", "K\x94ln",       "Fidonet", "Software",    "Hardware",  "Modems",  "Moderated", "by"};

// Pads with spaces to 60 bytes and cuts longer text, as a description of seven long words can be.
void put_text(char* out, const std::string& s) {
    std::memset(out, ' ', 60);
    std::memcpy(out, s.data(), s.size() < 60 ? s.size() : 60);
}

// Digits of a number of any size, with a negative sign now and then.
void put_number(char* out, int width, Rng& rng) {
    // max becomes 10 to the power of digits, so short and long values both turn up: with width 4
    // and digits 2 it is 100, and 37 is written as 0037.
    std::uint64_t max = 1;
    const int digits = 1 + static_cast<int>(rng.below(static_cast<std::size_t>(width)));
    for (int i = 0; i < digits; ++i) max *= 10;
    char text[24];
    std::snprintf(text, sizeof text, "%0*llu", width, static_cast<unsigned long long>(rng.next() % max));
    std::memcpy(out, text, static_cast<std::size_t>(width));
    const std::size_t sign = rng.below(50);
    if (sign == 0) out[width - 1] = ' ';
    // Keeps the digit in the low four bits: a final '7', 0x37, becomes 0xB7.
    if (sign == 1) out[width - 1] = static_cast<char>(0xB0 | (out[width - 1] & 0x0F));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RECORDS OUTPUT [SEED]\n", argv[0]);
        return 2;
    }
    const std::uint64_t count = std::strtoull(argv[1], nullptr, 10);
    Rng rng{argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1};
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    std::vector<char> buffer(4096 * kRecord);
    std::size_t used = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        char* r = buffer.data() + used;
        // Sixteen digits and a NUL: the NUL lands on r[16], so the number field that starts there
        // must be written afterwards.
        std::snprintf(r, 17, "%016llu",
                      static_cast<unsigned long long>(i * 7));  // not read by sort
        put_number(r + 16, 8, rng);
        std::string tag = kNets[rng.below(kNets.size())] + "." + kTopics[rng.below(kTopics.size())];
        if (rng.below(3) == 0) tag.append(".").append(std::to_string(rng.below(10000)));
        put_text(r + 24, tag);
        put_number(r + 84, 4, rng);
        put_number(r + 88, 8, rng);
        std::string description;
        for (std::size_t w = 2 + rng.below(6); w > 0; --w) description += kWords[rng.below(kWords.size())] + " ";
        put_text(r + 96, description);
        // The reference: a batch stamp, then the record number; one in a
        // thousand records repeats an earlier reference.
        const std::uint64_t reference = (i > 0 && rng.below(1000) == 0) ? rng.below64(i) : i;
        char text[24];
        // Two parts of eight digits make 16. The remainder holds the second part to eight, so it
        // starts again from 0 after 100,000,000 records. Going through text keeps the NUL from
        // landing past the record's end.
        std::snprintf(text, sizeof text, "%08llu%08llu", static_cast<unsigned long long>(20240101),
                      static_cast<unsigned long long>(reference % 100000000));
        std::memcpy(r + 156, text, 16);
        used += kRecord;
        if (used == buffer.size()) {
            if (std::fwrite(buffer.data(), 1, used, out) != used) return 1;
            used = 0;
        }
    }
    // Writes the last, partly filled buffer; fclose is checked too, because buffered bytes may
    // fail to reach the file only then.
    if (std::fwrite(buffer.data(), 1, used, out) != used || std::fclose(out) != 0) return 1;
    return 0;
}
