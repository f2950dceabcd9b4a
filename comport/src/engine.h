// The library's process-wide state and the module code that works on it: the parallel-port
// selection and claiming, the guarded register access, and the bit-banged SMBus engine with its
// primitives, transfers and pauses. Every object of the library works on one Engine; the process
// has one default Engine, tests build their own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/bool16.h"
#include "comport/src/parport_kit.h"
#include "comport/src/port_io_library.h"
#include "platform/com/com.h"

namespace qx::comport {

// The four states of the two bus lines.
enum LineState : uint8_t { LineIdle = 0, LineSdaLow = 1, LineBothLow = 2, LineSclLow = 3 };

// How each line state is driven into data bits 1:0 and the pattern it reads back in status
// bits 5:4; setMeansLow is the read polarity of every SCL or SDA read under the table.
struct LineTable {
    std::array<uint8_t, 4> drive;
    std::array<uint8_t, 4> pattern;
    bool setMeansLow;

    // A set data bit releases its line; a set status bit means the line is high.
    static constexpr LineTable plain() { return {{3, 1, 0, 2}, {0x30, 0x20, 0x00, 0x10}, false}; }
    // A set data bit pulls its line low; a set status bit means the line is low.
    static constexpr LineTable inverted() { return {{0, 2, 3, 1}, {0x00, 0x10, 0x30, 0x20}, true}; }
    friend constexpr bool operator==(const LineTable&, const LineTable&) = default;
};

inline constexpr uint8_t kSclStatusBit = 0x20;
inline constexpr uint8_t kSdaStatusBit = 0x10;
inline constexpr uint8_t kVideoSdaStatusBit = 0x08;
inline constexpr uint8_t kLineStatusMask = 0x30;
inline constexpr float kMaxFrameDelay = 1e10f;

// The motherboard SMBus host controllers the library drives.
enum class HostFamily : uint8_t { None, Intel, ALi };

class Engine {
public:
    // A null kit means the kit library bound by name; null ports mean KVNMbComms bound by name.
    explicit Engine(std::shared_ptr<ParallelPortKit> kit = nullptr, std::shared_ptr<PortIoLibrary> ports = nullptr);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The process's Engine, made at first use with the kit library.
    static std::shared_ptr<Engine> defaultInstance();
    // Replaces the process's Engine with a fresh one on the given kit and port library (null:
    // the libraries bound by name).
    static void resetDefaultInstance(std::shared_ptr<ParallelPortKit> kit = nullptr,
                                     std::shared_ptr<PortIoLibrary> ports = nullptr);

    ParallelPortKit& kit() { return *kit_; }
    PortIoLibrary& mbComms() { return *mbComms_; }

    // ---- Parallel-port selection and claiming ------------------------------------------------

    uint8_t portCount = 0;                // ports the kit reported
    std::vector<int32_t> portAddresses;   // base of port n + 1 at index n
    uint8_t PortAddressIndex = 0;         // the kit's port number is the index + 1
    int32_t PortAddress = 0;              // base of the port in use
    bool win9x = false;                   // the system is of the Windows 95 family
    bool claimed = false;
    bool LockPortOpen = false;
    bool detected = false;

    // The build text of the operating system's version record.
    static std::string OSBuildText();
    // Finds the ports once per Engine.
    void DetectPrinterPorts();
    bool ClaimPort();
    void ReleasePort();
    void SelectPortByAddress(int32_t address);
    // Byte write and read that claim as the port's state asks.
    void GuardedWrite(int32_t address, uint8_t value);
    uint8_t GuardedRead(int32_t address);
    // Portout and Portin: the guarded access, limited to base..base + 2 of the port in use.
    void Portout(int32_t address, uint8_t value);
    uint8_t Portin(int32_t address);
    // The raw registers at base + offset.
    void WriteRegister(int32_t offset, uint8_t value);
    uint8_t ReadRegister(int32_t offset);

    void SetLockPortOpen(bool value);
    uint8_t PrinterPortsDetected();
    void SetPortAddressIndex(uint8_t index);
    // PrinterPort.PortAddress; SMBusProtocall.PortAddress is SelectPortByAddress alone.
    void SetPrinterPortAddress(int32_t address);

    // ---- SMBus engine settings ---------------------------------------------------------------

    uint8_t DeviceAddress = 0;
    uint8_t BitsToStayHigh = 0;
    uint8_t OrBits = 0;
    Bool16 DataInverted;
    LineTable lineTable = LineTable::inverted();
    float Delay = 0.0f;
    float FrameDelay = 0.0f;
    bool RelativeDelayOn = false;
    bool RepeatedStart = false;
    bool VideoSoftware = false;
    bool ArbitrationOn = false;
    int16_t MaxArbitrationDenials = 20;
    bool abortFlag = false;
    int16_t attemptCount = 0;
    // Stored only.
    bool ActAsMaster = false;
    uint8_t AddressPointer = 0;
    bool ThereWasNoAck = false;
    bool CheckForAck = false;

    void SetBitsToStayHigh(uint8_t mask);
    void SetOrBits(uint8_t mask);
    void SetDataInverted(Bool16 value);
    void SetFrameDelay(float value);
    // What creating an SMBusProtocall does to the shared state.
    void InitialiseProtocol();

    // ---- Primitives (each leaves the abort flag set when one of its checks failed) -----------

    void WriteLine(LineState state);
    // Check codes: 0 both-low pattern, 1 SCL-low pattern, 2 SDA-low pattern, 3 idle pattern,
    // 4 SCL high. Reads nothing and passes while ArbitrationOn is False. True when it failed.
    bool CheckLineState(int code);
    // The SCL-high test that only ever sets the abort flag. True when it failed.
    bool SclHighTest();
    void SendStartBit();
    void SendStopBit();
    void SendPreStart();
    void ClockOutByte(uint8_t value);
    uint8_t ClockInByte();
    void ClockAck();
    // The steps of a transfer; each is true while no check has failed.
    bool startOk();
    bool sendAcked(uint8_t byte);
    bool stopOk();
    bool readOneByteOk(uint8_t deviceAddress, uint32_t& value);
    void SendMAck();
    void SendNAck();
    void BitDelayWait();
    void FrameDelayWait();

    // A public primitive: refused during a transfer, claims the port unless LockPortOpen holds
    // it, runs, and releases on every way out unless LockPortOpen holds it.
    template <class Fn>
    void RunPrimitive(Fn&& primitive);

    // ---- Transfers ---------------------------------------------------------------------------

    enum class Outcome {
        Done,        // the whole transfer ran
        NotClaimed,  // the port could not be claimed: nothing was sent
        GaveUp,      // a line check failed: the transfer stopped there
    };
    // The outcome and what was read: a byte, or first byte * 256 + second byte for a word; a
    // byte not read yet counts 0.
    struct Result {
        Outcome outcome = Outcome::Done;
        uint32_t value = 0;
    };
    Result PortWrite(uint8_t deviceAddress, uint8_t addressPointer, uint8_t data);
    Result PortRead(uint8_t deviceAddress, uint8_t addressPointer);
    // Value is rounded to a 32-bit integer (halves to even; Overflow outside that range) and its
    // bits 15..8 go first, then bits 7..0.
    Result WriteWord(uint8_t deviceAddress, uint8_t addressPointer, float value);
    Result ReadWord(uint8_t deviceAddress, uint8_t addressPointer);
    Result ShortWrite(uint8_t deviceAddress, uint8_t data);
    Result ShortRead(uint8_t deviceAddress);

    // True while a transfer or a public primitive runs.
    bool busy() const { return busy_; }
    // Marks the engine busy for a transfer or public primitive, on either road; refuses one that
    // would start while another runs (the waits run the host's message loop, so host code can
    // call in).
    class BusyScope;

    // ---- The motherboard side ----------------------------------------------------------------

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
    uint8_t SMBusDeviceAddress = 0;  // SMBus.DeviceAddress, apart from the shared one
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
    enum class EndOrder { PauseThenRelease, ReleaseThenPause };

    template <class Attempt>
    Outcome runTransfer(EndOrder order, Attempt&& attempt);
    void releaseUnlessHeld();
    void clearAbort();
    void pause(float v);
    // Points the configuration address at a register, keeping the address's reserved bits.
    void SelectConfigRegister(uint8_t bus, uint8_t device, uint8_t fn, uint8_t reg);
    bool sclReadsHigh(uint8_t status) const;
    bool sdaReadsHigh(uint8_t status, uint8_t bit) const;
    bool lineStateMatches(LineState state);

    std::shared_ptr<ParallelPortKit> kit_;
    std::shared_ptr<PortIoLibrary> mbComms_;
    bool busy_ = false;
};

class Engine::BusyScope {
public:
    explicit BusyScope(Engine& e);
    ~BusyScope() { engine_.busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Engine& engine_;
};

template <class Fn>
void Engine::RunPrimitive(Fn&& primitive)
{
    BusyScope busy(*this);
    if (!LockPortOpen && !ClaimPort()) return;
    try {
        primitive();
    } catch (...) {
        releaseUnlessHeld();
        attemptCount = 0;
        throw;
    }
    releaseUnlessHeld();
    attemptCount = 0;
}

}  // namespace qx::comport
