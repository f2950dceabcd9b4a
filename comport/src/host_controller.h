// The motherboard's SMBus host controller as the library finds and reaches it through
// KVNMbComms: PCI configuration access, the search for the south bridge's controller, its base
// address and host interface, and the port table through which every controller register is
// reached.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comport/src/port_io_library.h"

namespace qx::comport {

// The motherboard SMBus host controllers the library drives.
enum class HostFamily : uint8_t { None, Intel, ALi };

class HostController {
public:
    // Null ports mean KVNMbComms bound by name.
    explicit HostController(std::shared_ptr<PortIoLibrary> ports = nullptr);
    HostController(const HostController&) = delete;
    HostController& operator=(const HostController&) = delete;

    PortIoLibrary& mbComms() { return *mbComms_; }

    static constexpr int32_t kConfigAddressPort = 0xCF8;
    static constexpr int32_t kConfigDataPort = 0xCFC;
    static constexpr int kPortTableRows = 21;
    static constexpr double kIntelFallbackID = 1;

    // One row of the controller's port table: the port number and the port as the exports take it.
    struct PortTableRow {
        double port = 0;
        int32_t value = 0;
    };

    bool WaitForOK = false;
    uint8_t SMBusDeviceAddress = 0;  // SMBus.DeviceAddress, apart from the bit-banged bus's
    // The PCI id of the controller found (device id x 0x10000 + vendor id), 1 for an Intel south
    // bridge nobody lists, 0 for none.
    double DeviceID = 0;
    // Where the controller was found on bus 0 (the function number may exceed 7).
    uint8_t pciDevice = 7;
    uint8_t pciFunction = 3;
    double SMBusBaseAddress = 0;
    std::vector<PortTableRow> portTable;  // base + 0 to base + 20 once a controller is usable
    std::string chipsetText;              // GetChipsetINFO

    // A configuration double word through ports 0xCF8 and 0xCFC. A failing read shows the
    // "Hardware SMBus, mvarReadPCI" box and gives 0; a failing write reaches the caller. A value
    // outside 0 to 4294967295 is written as 0x80000000.
    double ReadPCI(uint8_t bus, uint8_t device, uint8_t fn, uint8_t reg);
    void WritePCI(uint8_t bus, uint8_t device, uint8_t fn, uint8_t reg, double value);
    // Finds the south bridge's SMBus controller, switches its host interface on and builds the
    // port table; errors show the "Hardware SMBus SetupBasics" box.
    void SetupBasics();
    // True for a listed controller; sets the chipset text either way.
    bool RecognisedSouthBridge(double id);
    void SetupSMBusBase(uint8_t bus, uint8_t device, uint8_t fn);
    // SMBusBaseAddress := base and the 21 ports from it, each declared to KVNMbComms.
    void BuildPortTable(double base);
    // The port as the exports take it; nothing for a port outside the table.
    std::optional<int32_t> LookupPort(double port) const;
    // A controller register through the port table: a port outside it, or any failure of the
    // read, gives 0; a value outside 0 to 255 is an Overflow error, a failing write is ignored.
    int32_t ReadBase(double port);
    void WriteBase(int32_t port, int32_t value);
    // The family of DeviceID's controller (None for an unlisted id).
    HostFamily hostFamily() const;
    // A family and a port table: transfers may touch the controller.
    bool hostUsable() const { return hostFamily() != HostFamily::None && !portTable.empty(); }
    // Hands the controller's ports and the configuration ports back to KVNMbComms (results and
    // errors ignored; nothing when the library was never bound).
    void HandBackPorts();

private:
    // Points the configuration address at a register, keeping the address's reserved bits.
    void SelectConfigRegister(uint8_t bus, uint8_t device, uint8_t fn, uint8_t reg);

    std::shared_ptr<PortIoLibrary> mbComms_;
};

}  // namespace qx::comport
