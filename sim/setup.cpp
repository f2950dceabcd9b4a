/*
 * Reads the options text into key/value pairs and runs the set-up steps over them in a fixed
 * order; any key no step takes is reported at the end. Values are kept in first-appearance order,
 * and the keys taken are recorded. The board step installs the evaluation board before the chip
 * step, which reaches the chip through machine.board() and does nothing when no board is there.
 * The chip step applies ambient, missing fans and seed, then settles the temperatures.
 */
#include "sim/setup.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <utility>

#include "sim/board.h"
#include "sim/machine.h"

namespace qx::sim {

namespace {

// Drops every whitespace character and lowercases the rest, so " Chip = 0x5A " becomes
// "chip=0x5a"; a value can never keep a blank.
std::string normalised(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

using SetupStep = void (*)(Machine&, SetupOptions&);

// Every step of the default set-up, in order.
constexpr SetupStep kSteps[] = {
    setupParallelBoard, setupChipBehaviour, setupBoardBus, setupMotherboard, setupSouthBridge,
};

}  // namespace

SetupOptions::SetupOptions(std::string_view text)
{
    size_t pos = 0;
    // The `<=` lets the loop read the item after the last comma, or the whole text when there is
    // none. Example "a=1,,b=2": the items are "a=1", "" (skipped) and "b=2".
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string item = normalised(text.substr(pos, comma - pos));
        pos = comma + 1;
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        // An item with no '=' or with an empty key is dropped; an empty value ("seed=") is kept
        // for the step to judge.
        if (eq == std::string::npos || eq == 0) {
            warn("\"" + item + "\" is not key=value; ignored");
            continue;
        }
        const std::string key = item.substr(0, eq);
        std::string value = item.substr(eq + 1);
        // try_emplace inserts only a new key; on a repeat the earlier value is reported and
        // overwritten, and order_ keeps the key's first position.
        const auto [it, fresh] = values_.try_emplace(key, value);
        if (fresh) {
            order_.push_back(key);
        } else {
            warn("key \"" + key + "\" given more than once: \"" + it->second + "\" ignored, the last value \"" + value +
                 "\" used");
            it->second = std::move(value);
        }
    }
}

std::optional<std::string> SetupOptions::take(const std::string& key)
{
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    // The key is marked before any step checks its value, so a bad value gets that step's warning
    // and not also "unknown key".
    used_.insert(key);
    return it->second;
}

std::vector<std::string> SetupOptions::unusedKeys() const
{
    std::vector<std::string> out;
    for (const std::string& k : order_)
        if (!used_.count(k)) out.push_back(k);
    return out;
}

void SetupOptions::warn(const std::string& message) { std::fprintf(stderr, "QX3350_SIM: %s\n", message.c_str()); }

std::optional<uint64_t> SetupOptions::wholeNumber(std::string_view text)
{
    int base = 10;
    // Requiring more than two characters leaves "0x" alone on the decimal path, where it fails at
    // 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The end check rejects trailing characters ("12ab"); from_chars also fails past 64 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> SetupOptions::decimalNumber(std::string_view text)
{
    // Only one sign is removed, so "--5" leaves "-5", which both paths below reject.
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    double value = 0.0;
    // Whole numbers are tried first, so "0x19" gives 25 and "-0x19" gives -25.
    if (const auto whole = wholeNumber(text)) {
        value = static_cast<double>(*whole);
    } else {
        // Digits with a point, read as they are whatever the locale; no exponent, no sign left.
        if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
            return std::nullopt;
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
        if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<uint8_t> SetupOptions::takeChipAddress(const std::string& key, const char* fallback)
{
    auto chip = take(key);
    if (!chip) return std::nullopt;
    const auto address = wholeNumber(*chip);
    // An empty optional compares unequal to each address, so an unreadable value reaches the
    // warning.
    if (address == 0x58u || address == 0x5Au || address == 0x5Cu) return static_cast<uint8_t>(*address);
    warn(key + " \"" + *chip + "\" not understood (0x58, 0x5A or 0x5C); " + fallback + " used");
    return std::nullopt;
}

std::optional<double> SetupOptions::takeAmbient(const std::string& key, const char* fallback)
{
    auto ambient = take(key);
    if (!ambient) return std::nullopt;
    const auto celsius = decimalNumber(*ambient);
    if (celsius && *celsius >= -40.0 && *celsius <= 85.0) return *celsius;
    warn(key + " \"" + *ambient + "\" not understood (-40 to 85 degrees); " + fallback + " used");
    return std::nullopt;
}

std::optional<uint32_t> SetupOptions::takeSeed(const std::string& key, const char* fallback)
{
    auto seed = take(key);
    if (!seed) return std::nullopt;
    const auto value = wholeNumber(*seed);
    // Values beyond 32 bits are refused rather than cut down.
    if (value && *value <= 0xFFFFFFFFu) return static_cast<uint32_t>(*value);
    warn(key + " \"" + *seed + "\" not understood (a whole number); " + fallback + " used");
    return std::nullopt;
}

void setupParallelBoard(Machine& machine, SetupOptions& options)
{
    Board::Options board;
    if (auto wiring = options.take("wiring")) {
        if (*wiring == "plain") {
            board.wiring = Wiring::Plain;
        } else if (*wiring == "inverted") {
            board.wiring = Wiring::Inverted;
        } else {
            SetupOptions::warn("wiring \"" + *wiring + "\" not understood (plain or inverted); plain used");
        }
    }
    if (auto address = options.takeChipAddress("chip", "0x5C")) board.chipAddress = *address;
    installBoard(machine, board);
}

void setupChipBehaviour(Machine& machine, SetupOptions& options)
{
    if (!machine.board()) return;
    Qx3350Physics& chip = machine.board()->chip().physics();
    if (auto celsius = options.takeAmbient("ambient", "25")) chip.setAmbient(*celsius);
    if (auto fans = options.take("nofan")) {
        // '1'..'4' map to fan indices 0..3; a repeated digit only marks the same fan twice.
        if (!fans->empty() && fans->find_first_not_of("1234") == std::string::npos) {
            for (char c : *fans) chip.setFanPresent(c - '1', false);
        } else {
            SetupOptions::warn("nofan \"" + *fans + "\" not understood (fan numbers 1 to 4); every fan fitted");
        }
    }
    if (auto seed = options.takeSeed("seed", "3350")) chip.reseed(*seed);
    // Runs after the ambient and fan changes so the steady state reflects them.
    chip.settle();  // the board has stood like this for a while
}

void buildDefaultSetup(Machine& machine, std::string_view text)
{
    SetupOptions options(text);
    for (SetupStep step : kSteps) step(machine, options);
    // Runs after every step has taken its keys, so only keys no step knows are reported.
    for (const std::string& key : options.unusedKeys()) SetupOptions::warn("unknown key \"" + key + "\" ignored");
}

}  // namespace qx::sim
