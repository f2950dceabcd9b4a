// The search for the chip that the device-search wizard runs: on each parallel printer port in
// both wirings, and on the motherboard's SMBus, at the chip's three addresses. It works the
// communications object's children (the printer port, its SMBus engine, the motherboard SMBus)
// and tells its window how far it has come; the window shows the progress and the rows found.
// Every transfer runs the message loop, so the window stays open to events while it searches.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "evalapp/link/init_form_rows.h"

namespace KVNComPort06 {
class _PrinterPort;
class _SMBus;
}  // namespace KVNComPort06

namespace qx::app {

class RegisterLink;

// The chip's 8-bit SMBus addresses, in the order the search tries them.
inline constexpr std::array<uint8_t, 3> kChipAddresses = {0x58, 0x5C, 0x5A};

// The road to the chip a row of the found-device list takes (the communications object's
// PortType: 1 the printer port, 0 the motherboard SMBus).
enum class SearchMedium : int16_t { Motherboard = 0, PrinterPort = 1 };

// One row of the found-device list.
struct FoundDevice {
    SearchMedium medium = SearchMedium::PrinterPort;
    uint8_t address = 0;   // on the printer port the 8-bit form, on the motherboard the 7-bit form
    uint8_t port = 0;      // printer port: its 0-based index
    int16_t inverted = 0;  // printer port: the DataInverted under which the chip answered (-1 or 0)
    std::string text;      // the row as the list shows it
    friend bool operator==(const FoundDevice&, const FoundDevice&) = default;
};

// The media the user ticked.
struct SearchMedia {
    bool printerPort = false;
    bool motherboard = false;
};

// What the search tells its window while it runs.
class DeviceSearchListener {
public:
    virtual ~DeviceSearchListener() = default;
    // Once, before anything is searched: the progress bar's maximum, a share of 33 for each medium
    // searched (the printer port's only when the port kit reports a port).
    virtual void progressMaximum(double maximum) = 0;
    // As each printer port (8 more) or motherboard address (16 more) is begun: the progress
    // reached, held at the maximum. The page is to be redrawn.
    virtual void progressValue(double value) = 0;
    // A medium's search failed: it stops there, its rows found so far are kept, and the search
    // goes on with the next medium.
    virtual void searchFailed(std::exception_ptr error) = 0;
};

class DeviceSearch {
public:
    explicit DeviceSearch(RegisterLink& link) : link_(link) {}
    DeviceSearch(const DeviceSearch&) = delete;
    DeviceSearch& operator=(const DeviceSearch&) = delete;

    // Searches the media asked for and returns the rows found: the printer-port rows first (by
    // port, plain wiring before inverted, addresses in search order; the Company ID read twice at
    // each), then the motherboard rows (the Company ID read once at each address).
    std::vector<FoundDevice> run(SearchMedia media, DeviceSearchListener& listener);

    // What the medium page shows of the motherboard's SMBus controller, from the communications
    // library's chipset text. A communications object without its SMBus child fails.
    ChipsetVerdict motherboardVerdict();

    // Fixes the link for the run on a row found: the printer port's index, wiring and device
    // address, or the motherboard's device address; the port type; and the program state's
    // Link_Is_Printer_Port, Link_Medium and Dev_Address. A step on the communications object that
    // fails is skipped.
    void choose(const FoundDevice& row);

private:
    class Progress;
    void searchPrinterPorts(Progress& progress, std::vector<FoundDevice>& rows);
    void searchMotherboard(Progress& progress, std::vector<FoundDevice>& rows);
    void labelPrinterRows(std::vector<FoundDevice>& rows);
    std::shared_ptr<KVNComPort06::_PrinterPort> printerPort();
    std::shared_ptr<KVNComPort06::_SMBus> motherboard();

    RegisterLink& link_;
};

}  // namespace qx::app
