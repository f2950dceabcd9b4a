// The device-search wizard's texts that follow from data: the rows of the found-device list,
// the port base address as text and the verdict on the motherboard's SMBus controller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qx::app {

// The 16-bit port base address in upper-case hexadecimal without leading zeros ("378", "EC00").
std::string Hex_Word(int32_t value);

// "Found an QX3350 at:2Eh, on printer port:378h", 50 blanks, "Printer" and the row's number
// among the printer-port rows as number text (" 1").
std::string printerPortRowText(uint8_t address7, int32_t portBase, int rowNumber);
// "An QX3350 was found at:2Ch, on the SMBus", 98 blanks, "SMBus2C".
std::string smbusRowText(uint8_t address7);

// What the medium page shows about the motherboard's SMBus controller, from the communications
// library's chipset text. When `changes` is false the label, its colour and the check box keep
// their design state.
struct ChipsetVerdict {
    bool changes = false;
    std::string caption;
    uint32_t colour = 0;  // 0x00BBGGRR
    bool ticked = false;
    bool enabled = true;
};
ChipsetVerdict chipsetVerdict(std::string_view info);

inline constexpr uint32_t kDarkRed = 192;
inline constexpr uint32_t kDarkGreen = 32768;

}  // namespace qx::app
