/*
 * Builds the device-search wizard's row texts from hex addresses and blank padding, and maps the
 * chipset text's leading words to a verdict; the first matching prefix wins, so the "ICH Type"
 * test must come before the plain "ICH" one.
 */
#include "evalapp/link/init_form_rows.h"

#include "common/hex_text.h"
#include "common/number_text.h"

namespace qx::app {

// Masks to the low 16 bits first, so a negative base such as -5120 (0xFFFFEC00 in 32 bits) gives
// "EC00".
std::string Hex_Word(int32_t value) { return hexText(value & 0xFFFF); }

std::string printerPortRowText(uint8_t address7, int32_t portBase, int rowNumber)
{
    return "Found an QX3350 at:" + hexText(address7) + "h, on printer port:" + Hex_Word(portBase) + "h" +
           std::string(50, ' ') + "Printer" + numberText(rowNumber);
}

std::string smbusRowText(uint8_t address7)
{
    return "An QX3350 was found at:" + hexText(address7) + "h, on the SMBus" + std::string(98, ' ') + "SMBus" +
           hexText(address7);
}

namespace {

bool startsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

std::string withoutFiveBlankRuns(std::string_view info)
{
    std::string out(info);
    const std::string five(5, ' ');
    // The search resumes at the erase point, so seven blanks lose five and keep two, while ten
    // blanks vanish entirely.
    for (size_t at = out.find(five); at != std::string::npos; at = out.find(five, at)) out.erase(at, five.size());
    return out;
}

}  // namespace

ChipsetVerdict chipsetVerdict(std::string_view info)
{
    if (startsWith(info, "Unsupported and unrecognised"))
        return {true, "The available southbridge or ICH is currently unsupported.", kDarkRed, false, false};
    if (startsWith(info, "ICH Type"))
        return {true, "The Intel chipset is not recognised click next to assume it is a standard ICH.", kDarkRed, true,
                true};
    if (startsWith(info, "ICH")) return {true, "Found an " + withoutFiveBlankRuns(info), kDarkGreen, true, true};
    if (startsWith(info, "ALi M1535+, ")) return {true, "Found an " + std::string(info), kDarkGreen, true, true};
    return {};
}

}  // namespace qx::app
