// The default set-up of the simulated machine, chosen by an options text (the environment
// variable QX3350_SIM for interactive runs): comma-separated key=value pairs.
//
//   wiring=plain|inverted   the evaluation board's wiring of SCL and SDA (default plain)
//   chip=0x58|0x5A|0x5C     the chip's 8-bit SMBus address on the board (default 0x5C)
//   ambient=<degrees C>     the board's ambient temperature (default 25)
//   nofan=<digits 1-4>      fans missing from the board, e.g. nofan=34 (default none)
//   seed=<number>           the seed of the readings' noise (default 3350)
//   bridge=piix4|ich|ich0|ich2|ich3|ich4|ich5|ali|intel|none|<PCI id>
//                           the south bridge whose SMBus host controller reaches the
//                           motherboard's own chip (default piix4; intel is an Intel bridge
//                           nobody lists; none leaves the PCI bus empty; a PCI id such as
//                           0x24138086 picks a listed one)
//   mbchip=0x58|0x5A|0x5C   the motherboard chip's 8-bit SMBus address (default 0x5C)
//   mbambient=<degrees C>   the motherboard's ambient temperature (default 30)
//   mbseed=<number>         the seed of the motherboard chip's noise (default 5033)
//   eeprom=<even address>|none  where the board's serial memory answers (default 0xA0), or none;
//                           not at 0 (the general call) nor where the chip, a switch device
//                           or the block device answers
//   writecycle=<ms>         the memory's write cycle after each write, 0 to 1000 (default 0)
//   blockcount=<0-255>      the count byte of the block device's (0xB0) block read (default 32)
//   blockpec=read|full      what the block device's read PEC covers: the read address, count and
//                           data (default), or the whole transfer
//   fault=sclstuck|sdastuck|none  a bus line held low from the start (default none)
//   lateack=<reads>         every acknowledge on the board's bus comes that many line reads late
//
// Example: QX3350_SIM="wiring=inverted,chip=0x5A". Keys and values ignore case and blanks;
// whole numbers are decimal, or hexadecimal after 0x; temperatures are decimal with an optional
// sign and fraction ("-5.5"; "." is the point whatever the locale), or hexadecimal after 0x; no
// exponent ("2.5e1") and no hexadecimal fraction ("0x1.8p4"). An unknown key or a value not
// understood is reported on standard error and ignored; so is every value of a key given more
// than once but the last.
//
// The set-up runs a list of steps (setup.cpp); each step takes the keys it knows from the
// options. A part of the machine that wants its own keys adds a step there.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qx::sim {

class Machine;

class SetupOptions {
public:
    explicit SetupOptions(std::string_view text);
    // The value of a key (lower case), marked as used; nothing when the key is not given. A key
    // given more than once has its last value (the others are reported when the text is read).
    std::optional<std::string> take(const std::string& key);
    // The keys no step took, in order.
    std::vector<std::string> unusedKeys() const;
    // Reports a problem with the options on standard error.
    static void warn(const std::string& message);
    // The whole text as a number: decimal digits (a leading 0 too), or hexadecimal digits after
    // 0x. Nothing for any other text, a sign included, or beyond 64 bits.
    static std::optional<uint64_t> wholeNumber(std::string_view text);
    // The whole text as a number, whatever the locale: an optional sign, then decimal digits with
    // an optional point and fraction ("25.5", "-.5"), or a whole number as above ("0x19").
    // Nothing for any other text: an exponent, a hexadecimal fraction, "inf" or "nan" included.
    static std::optional<double> decimalNumber(std::string_view text);
    // The value of a key read as a chip address (0x58, 0x5A or 0x5C), an ambient temperature
    // (-40 to 85 degrees) or a noise seed. Nothing when the key is not given, or, after a warning
    // that names `fallback` as the value used instead, when the value is not understood.
    std::optional<uint8_t> takeChipAddress(const std::string& key, const char* fallback);
    std::optional<double> takeAmbient(const std::string& key, const char* fallback);
    std::optional<uint32_t> takeSeed(const std::string& key, const char* fallback);

private:
    std::map<std::string, std::string> values_;
    std::vector<std::string> order_;
    std::set<std::string> used_;
};

// Builds the default set-up on an empty machine: parallel port 1 at 0x378 with the evaluation
// board, the motherboard with its own chip, and the south bridge whose SMBus reaches that chip.
void buildDefaultSetup(Machine& machine, std::string_view options);

// The set-up steps, in the order they run.
void setupParallelBoard(Machine& machine, SetupOptions& options);
void setupChipBehaviour(Machine& machine, SetupOptions& options);
void setupBoardBus(Machine& machine, SetupOptions& options);     // sim/board_bus_setup.cpp
void setupMotherboard(Machine& machine, SetupOptions& options);  // sim/motherboard.cpp
void setupSouthBridge(Machine& machine, SetupOptions& options);  // sim/south_bridge.cpp

}  // namespace qx::sim
