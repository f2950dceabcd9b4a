#include "sim/setup.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "sim/board.h"
#include "sim/machine.h"

namespace qx::sim {

namespace {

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
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string item = normalised(text.substr(pos, comma - pos));
        pos = comma + 1;
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        if (eq == std::string::npos || eq == 0) {
            warn("\"" + item + "\" is not key=value; ignored");
            continue;
        }
        const std::string key = item.substr(0, eq);
        if (!values_.count(key)) order_.push_back(key);
        values_[key] = item.substr(eq + 1);
    }
}

std::optional<std::string> SetupOptions::take(const std::string& key)
{
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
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
    if (auto chip = options.take("chip")) {
        char* end = nullptr;
        const long address = std::strtol(chip->c_str(), &end, 0);
        if (!chip->empty() && *end == '\0' && (address == 0x58 || address == 0x5A || address == 0x5C)) {
            board.chipAddress = static_cast<uint8_t>(address);
        } else {
            SetupOptions::warn("chip \"" + *chip + "\" not understood (0x58, 0x5A or 0x5C); 0x5C used");
        }
    }
    installBoard(machine, board);
}

void setupChipBehaviour(Machine& machine, SetupOptions& options)
{
    if (!machine.board()) return;
    Qx3350Physics& chip = machine.board()->chip().physics();
    if (auto ambient = options.take("ambient")) {
        char* end = nullptr;
        const double celsius = std::strtod(ambient->c_str(), &end);
        if (!ambient->empty() && *end == '\0' && celsius >= -40.0 && celsius <= 85.0) {
            chip.setAmbient(celsius);
        } else {
            SetupOptions::warn("ambient \"" + *ambient + "\" not understood (-40 to 85 degrees); 25 used");
        }
    }
    if (auto fans = options.take("nofan")) {
        if (!fans->empty() && fans->find_first_not_of("1234") == std::string::npos) {
            for (char c : *fans) chip.setFanPresent(c - '1', false);
        } else {
            SetupOptions::warn("nofan \"" + *fans + "\" not understood (fan numbers 1 to 4); every fan fitted");
        }
    }
    if (auto seed = options.take("seed")) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(seed->c_str(), &end, 0);
        if (!seed->empty() && *end == '\0' && value <= 0xFFFFFFFFul) {
            chip.reseed(static_cast<uint32_t>(value));
        } else {
            SetupOptions::warn("seed \"" + *seed + "\" not understood (a whole number); 3350 used");
        }
    }
    chip.settle();  // the board has stood like this for a while
}

void buildDefaultSetup(Machine& machine, std::string_view text)
{
    SetupOptions options(text);
    for (SetupStep step : kSteps) step(machine, options);
    for (const std::string& key : options.unusedKeys()) SetupOptions::warn("unknown key \"" + key + "\" ignored");
}

}  // namespace qx::sim
