/*
 * Finds the chip on the chosen media and applies the row the user picks. run sizes the progress
 * bar and wraps the listener in one Progress. It then searches the printer ports and the
 * motherboard into a single row list and labels the printer rows. Each medium's search catches its
 * own failure, reports it and keeps its rows.
 */
#include "evalapp/link/device_search.h"

#include <algorithm>

#include "common/bool16.h"
#include "comport/include/kvncomport06.h"
#include "evalapp/link/register_link.h"
#include "evalapp/link/register_map.h"
#include "evalapp/link/skip_on_error.h"
#include "platform/com/com.h"

namespace qx::app {

namespace {
// The progress bar's share of each medium, and the whole steps it is taken in: a quarter of it
// for each printer port, a half for each motherboard address after the first.
constexpr double kMediumShare = 33;
// Four ports take 32 of their 33. With the motherboard alone, its three steps give 16, 32 and then
// 33, held at the maximum.
constexpr double kPrinterPortStep = 8;
constexpr double kMotherboardStep = 16;
}  // namespace

using com::present;

// The progress bar's value as the search moves it, held at the maximum.
class DeviceSearch::Progress {
public:
    Progress(DeviceSearchListener& listener, double maximum) : listener_(listener), maximum_(maximum)
    {
        listener_.progressMaximum(maximum_);
    }
    void step(double amount)
    {
        value_ = std::min(value_ + amount, maximum_);
        listener_.progressValue(value_);
    }
    // This uses std::current_exception, so it carries the error only when called inside a catch
    // handler, as both searches do.
    void failed() { listener_.searchFailed(std::current_exception()); }

private:
    DeviceSearchListener& listener_;
    double maximum_;
    double value_ = 0;
};

std::shared_ptr<KVNComPort06::_PrinterPort> DeviceSearch::printerPort()
{
    return present(link_.Com_Link()->PrinterPort(), "PrinterPort");
}

std::shared_ptr<KVNComPort06::_SMBus> DeviceSearch::motherboard()
{
    return present(link_.Com_Link()->SMBus(), "SMBus");
}

std::vector<FoundDevice> DeviceSearch::run(SearchMedia media, DeviceSearchListener& listener)
{
    double maximum = 0;
    if (media.printerPort) {
        // A port kit that cannot be asked counts as no port here; the port search reports it.
        uint8_t ports = 0;
        skipOnError([&] { ports = printerPort()->PrinterPortsDetected(); });
        if (ports != 0) maximum += kMediumShare;
    }
    if (media.motherboard) maximum += kMediumShare;
    // Both searches share this one Progress, so printer-port and motherboard steps add to the same
    // value.
    Progress progress(listener, maximum);
    std::vector<FoundDevice> rows;
    if (media.printerPort) searchPrinterPorts(progress, rows);
    if (media.motherboard) searchMotherboard(progress, rows);
    labelPrinterRows(rows);
    return rows;
}

void DeviceSearch::searchPrinterPorts(Progress& progress, std::vector<FoundDevice>& rows)
{
    try {
        auto port = printerPort();
        auto engine = link_.PrinterProtocol();
        const uint8_t ports = port->PrinterPortsDetected();
        for (uint8_t p = 0; p < ports; ++p) {
            progress.step(kPrinterPortStep);
            port->PortAddressIndex(p);
            // Each address is tried under both wirings. The row keeps the engine's own reading of
            // DataInverted, not the loop value.
            for (Bool16 inverted : {kFalse, kTrue}) {
                engine->DataInverted(inverted);
                for (uint8_t address : kChipAddresses) {
                    const uint8_t first = engine->PortRead(address, reg::CompanyId);
                    const uint8_t second = engine->PortRead(address, reg::CompanyId);
                    // A match on either of the two reads adds the row, and a match on both still
                    // adds it only once.
                    if (first == reg::kCompanyIdValue || second == reg::kCompanyIdValue)
                        rows.push_back({SearchMedium::PrinterPort, address, p, engine->DataInverted().raw, {}});
                }
            }
        }
    } catch (...) {
        progress.failed();
    }
}

void DeviceSearch::searchMotherboard(Progress& progress, std::vector<FoundDevice>& rows)
{
    try {
        for (uint8_t address : kChipAddresses) {
            progress.step(kMotherboardStep);
            // Printer rows keep the 8-bit form, but here the 7-bit form is read and stored: 0x58
            // gives 0x2C.
            const uint8_t address7 = address / 2;
            if (motherboard()->PortRead(address7, reg::CompanyId) == reg::kCompanyIdValue)
                rows.push_back({SearchMedium::Motherboard, address7, 0, 0, smbusRowText(address7)});
        }
    } catch (...) {
        progress.failed();
    }
}

// A printer-port row names its port's base address, read with the port selected; a row whose
// port cannot be read is left without text.
void DeviceSearch::labelPrinterRows(std::vector<FoundDevice>& rows)
{
    int number = 0;
    for (FoundDevice& row : rows) {
        if (row.medium != SearchMedium::PrinterPort) continue;
        // Only printer rows are counted, so a row whose text fails still uses up a number.
        ++number;
        skipOnError([&] { printerPort()->PortAddressIndex(row.port); });
        // This runs even if selecting the port failed. address / 2 gives the 7-bit form for the
        // text.
        skipOnError([&] { row.text = printerPortRowText(row.address / 2, printerPort()->PortAddress(), number); });
    }
}

ChipsetVerdict DeviceSearch::motherboardVerdict() { return chipsetVerdict(motherboard()->GetChipsetINFO()); }

void DeviceSearch::choose(const FoundDevice& row)
{
    ProgramState& s = link_.state();
    // Motherboard gives 0 and PrinterPort gives 1, the value that PortType and both state fields
    // take.
    const auto medium = static_cast<int16_t>(row.medium);
    if (row.medium == SearchMedium::PrinterPort) {
        skipOnError([&] { printerPort()->PortAddressIndex(row.port); });
        skipOnError([&] { link_.PrinterProtocol()->DataInverted(Bool16(row.inverted)); });
        skipOnError([&] { link_.PrinterProtocol()->DeviceAddress(row.address); });
    } else {
        skipOnError([&] { motherboard()->DeviceAddress(row.address); });
    }
    skipOnError([&] { link_.Com_Link()->PortType(medium); });
    // The state is set even when the steps above failed, since each failure is skipped rather than
    // stopping choose.
    s.Link_Is_Printer_Port = static_cast<uint8_t>(medium);
    s.Link_Medium = medium;
    s.Dev_Address = row.address;
}

}  // namespace qx::app
