// The motherboard side of the process-wide state: PCI configuration access, the search for the
// south bridge's SMBus controller, its base address and host interface, and the port table
// through which every controller register is reached.
#include "comport/src/host_controller.h"

#include <string>

#include "common/errors.h"
#include "common/hex_text.h"
#include "common/rounding.h"
#include "platform/host/host.h"

namespace qx::comport {

namespace {

// The SMBus controllers the library knows, with the text GetChipsetINFO starts with and the
// configuration registers holding the I/O base and the host-interface enable bit.
struct ListedController {
    uint32_t id;  // device id x 0x10000 + vendor id
    const char* typeText;
    HostFamily family;
    uint8_t baseRegister;
    uint8_t enableRegister;
};

constexpr ListedController kListed[] = {
    {0x71138086, "PIIX4 Type, ", HostFamily::Intel, 0x90, 0xD2},
    {0x24188086, "ICH Type  , ", HostFamily::Intel, 0x20, 0x40},
    {0x24288086, "ICH 0     , ", HostFamily::Intel, 0x20, 0x40},
    {0x24138086, "ICH Type  , ", HostFamily::Intel, 0x20, 0x40},
    {0x24238086, "ICH 0     , ", HostFamily::Intel, 0x20, 0x40},
    {0x24438086, "ICH 2     , ", HostFamily::Intel, 0x20, 0x40},
    {0x24458086, "ICH Type  , ", HostFamily::Intel, 0x20, 0x40},
    {0x24838086, "ICH 3     , ", HostFamily::Intel, 0x20, 0x40},
    {0x24C38086, "ICH 4     , ", HostFamily::Intel, 0x20, 0x40},
    {0x24D38086, "ICH 5     , ", HostFamily::Intel, 0x20, 0x40},
    {0x710110B9, "ALi M1535+, ", HostFamily::ALi, 0xE0, 0xD0},
};
// An Intel south bridge nobody lists is taken for an ICH at device 31, function 3.
constexpr ListedController kIntelFallback = {0x00000001, "", HostFamily::Intel, 0x20, 0x40};

constexpr uint8_t kALiEnableRegister2 = 0xF0;
constexpr uint32_t kIntelHostEnable = 0x10000;  // bit 0 of the third byte of the enable register
constexpr uint32_t kALiHostEnable = 0x400;
constexpr uint32_t kALiHostEnable2 = 0x1;
constexpr uint32_t kNoFunction = 0xFFFFFFFFu;
constexpr uint32_t kIntelVendor = 0x8086;

const ListedController* listed(double id)
{
    if (id == kIntelFallback.id) return &kIntelFallback;
    for (const auto& c : kListed)
        if (id == c.id) return &c;
    return nullptr;
}

// A configuration value as the 32-bit pattern on the port: exact for 0 to 4294967295 (halves
// to even), 0x80000000 for anything else.
uint32_t configPattern(double value)
{
    const double r = roundHalfEven(value);
    if (!(r >= 0.0 && r <= 4294967295.0)) return 0x80000000u;
    return static_cast<uint32_t>(r);
}

void showError(const AutomationError& e, const char* title)
{
    host::messageBox(errorBoxText(e), host::MsgIcon::Critical, title);
}

}  // namespace

HostController::HostController(std::shared_ptr<PortIoLibrary> ports)
    : mbComms_(ports ? std::move(ports) : std::make_shared<BoundPortIoLibrary>())
{
}

HostFamily HostController::hostFamily() const
{
    const ListedController* c = listed(DeviceID);
    return c ? c->family : HostFamily::None;
}

void HostController::SelectConfigRegister(uint8_t bus, uint8_t device, uint8_t fn, uint8_t reg)
{
    // Device, function and register are added with their whole byte values: a function number
    // above 7 carries into the device number, a device number above 31 into the bus number.
    const auto old = static_cast<uint32_t>(mbComms().QelInpd(kConfigAddressPort));
    const uint32_t address = (old & 0x7F000003u) | (0x80000000u + bus * 0x10000u + device * 0x800u + fn * 0x100u + reg);
    mbComms().QelOutpd(kConfigAddressPort, static_cast<int32_t>(address));
}

double HostController::ReadPCI(uint8_t bus, uint8_t device, uint8_t fn, uint8_t reg)
{
    try {
        SelectConfigRegister(bus, device, fn, reg);
        return static_cast<uint32_t>(mbComms().QelInpd(kConfigDataPort));
    } catch (const AutomationError& e) {
        showError(e, "Hardware SMBus, mvarReadPCI");
        return 0;
    }
}

void HostController::WritePCI(uint8_t bus, uint8_t device, uint8_t fn, uint8_t reg, double value)
{
    SelectConfigRegister(bus, device, fn, reg);
    mbComms().QelOutpd(kConfigDataPort, static_cast<int32_t>(configPattern(value)));
}

bool HostController::RecognisedSouthBridge(double id)
{
    try {
        for (const auto& c : kListed) {
            if (id != c.id) continue;
            const char* bus = c.family == HostFamily::ALi ? "Bus:0, Dev:" : "Bus:0,Dev:";
            chipsetText = std::string(c.typeText) + bus + hexText(pciDevice) + ",Fn:" + hexText(pciFunction) + ",Reg:0";
            return true;
        }
        chipsetText = "Unsupported and unrecognised";
        return false;
    } catch (const AutomationError& e) {
        showError(e, "HardwareSMBus RecognisedSouthBridge");
        return false;
    }
}

void HostController::SetupBasics()
{
    try {
        // What an earlier search found belongs to that search.
        DeviceID = 0;
        SMBusBaseAddress = 0;
        portTable.clear();

        // The usual place first, then every device number with every function number.
        pciDevice = 7;
        pciFunction = 3;
        bool found = RecognisedSouthBridge(ReadPCI(0, pciDevice, pciFunction, 0));
        for (int device = 0; !found && device <= 32; ++device) {
            for (int fn = 0; !found && fn <= 255; ++fn) {
                pciDevice = static_cast<uint8_t>(device);
                pciFunction = static_cast<uint8_t>(fn);
                found = RecognisedSouthBridge(ReadPCI(0, pciDevice, pciFunction, 0));
            }
            if (!found) host::processEvents();
        }
        if (!found) {
            // Nothing listed: an Intel host bridge means an ICH at device 31, function 3.
            if ((configPattern(ReadPCI(0, 0, 0, 0)) & 0xFFFF) != kIntelVendor) return;
            pciDevice = 0;
            pciFunction = 251;
            DeviceID = kIntelFallback.id;
            chipsetText = "ICH Type Undefined";
        }
        if (DeviceID != kIntelFallback.id) DeviceID = ReadPCI(0, pciDevice, pciFunction, 0);
        SetupSMBusBase(0, pciDevice, pciFunction);
    } catch (const AutomationError& e) {
        showError(e, "Hardware SMBus SetupBasics");
    }
}

void HostController::SetupSMBusBase(uint8_t bus, uint8_t device, uint8_t fn)
{
    const ListedController* c = listed(DeviceID);
    if (!c) return;
    // A base register that reads all ones (no function there), a base of 0 or, on the Intel
    // controllers, one not marked as I/O space gives no usable controller: its host interface
    // stays off and there is no port table.
    const uint32_t raw = configPattern(ReadPCI(bus, device, fn, c->baseRegister));
    if (raw == kNoFunction) return;
    if (c->family == HostFamily::Intel) {
        if (!(raw & 1) || raw == 1) return;
        const double base = raw - 1.0;
        const uint32_t e = configPattern(ReadPCI(bus, device, fn, c->enableRegister));
        WritePCI(bus, device, fn, c->enableRegister, e | kIntelHostEnable);
        BuildPortTable(base);
    } else {
        const double base = (raw & 0xFFFF0000u) / 0x10000;
        if (base == 0) return;
        // Both enable bits go back to the function they were read from.
        const uint32_t d = configPattern(ReadPCI(bus, device, fn, c->enableRegister));
        WritePCI(bus, device, fn, c->enableRegister, d | kALiHostEnable);
        const uint32_t f = configPattern(ReadPCI(bus, device, fn, kALiEnableRegister2));
        WritePCI(bus, device, fn, kALiEnableRegister2, f | kALiHostEnable2);
        BuildPortTable(base);
    }
}

void HostController::BuildPortTable(double base)
{
    SMBusBaseAddress = base;
    portTable.clear();
    if (base == 0) return;  // no controller: no port table, and transfers touch no port
    for (int i = 0; i < kPortTableRows; ++i) {
        const int32_t port = toInt32(base + i);
        mbComms().AddMultiPort(port, 1);
        portTable.push_back({base + i, port});
    }
}

std::optional<int32_t> HostController::LookupPort(double port) const
{
    for (const auto& row : portTable)
        if (row.port == port) return row.value;
    return std::nullopt;
}

int32_t HostController::ReadBase(double port)
{
    try {
        const std::optional<int32_t> p = LookupPort(port);
        return p ? mbComms().QelInp(*p) & 0xFF : 0;
    } catch (const AutomationError&) {
        return 0;
    }
}

void HostController::WriteBase(int32_t port, int32_t value)
{
    const uint8_t byte = toByte(value);
    const std::optional<int32_t> p = LookupPort(port);
    if (!p) return;
    try {
        mbComms().QelOutp(*p, byte);
    } catch (const AutomationError&) {
    }
}

void HostController::HandBackPorts()
{
    if (!mbComms().loaded()) return;
    const auto handBack = [&](int32_t port) {
        try {
            mbComms().RemovePort(port);
        } catch (const AutomationError&) {
        }
    };
    for (const auto& row : portTable) handBack(row.value);
    handBack(kConfigAddressPort);
    handBack(kConfigDataPort);
}

}  // namespace qx::comport
