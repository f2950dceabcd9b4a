// The board's SMBus: an open-drain two-wire bus with edge-driven bit-level slaves.
//
// Devices are written against the transaction-level SmbusDevice interface; the bus wraps each
// attached device in a bit-level slave that watches SCL and SDA, recognises START and STOP,
// samples on SCL rising edges, changes its own SDA only after falling edges and acknowledges
// from the falling edge after the eighth bit to the next falling edge. A host-controller model
// can drive the same device objects directly, without bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qx::sim {

// One device on an SMBus, seen one transaction step at a time. Addresses are in the 8-bit form
// (read/write bit clear).
class SmbusDevice {
public:
    virtual ~SmbusDevice() = default;
    // True when the device answers this address.
    virtual bool acceptsAddress(uint8_t address) const = 0;
    // A START (or repeated START) with the device's address was acknowledged; read is the
    // read/write bit of the address byte.
    virtual void start(bool read) = 0;
    // The master wrote a byte; the result is the device's acknowledge.
    virtual bool writeByte(uint8_t value) = 0;
    // The next byte the master reads from the device.
    virtual uint8_t readByte() = 0;
    // A STOP ended the device's transaction.
    virtual void stop() = 0;
};

// The SMBus packet error code: CRC-8, polynomial x^8 + x^2 + x + 1, initial 0, no reflection.
uint8_t pecStep(uint8_t crc, uint8_t byte);
uint8_t pec(std::span<const uint8_t> bytes);

// One step of a transaction as seen on the wires.
struct BusEvent {
    enum class Kind : uint8_t { Start, Address, Write, Read, Stop };
    Kind kind = Kind::Start;
    uint8_t byte = 0;
    // Address and Write: a slave acknowledged. Read: the master acknowledged.
    bool ack = false;
    friend bool operator==(const BusEvent&, const BusEvent&) = default;
};

// "S A5C+ W4E+ W90+ P S A5D+ R90- P": S start, P stop, A address, W byte written, R byte read,
// each byte in hex followed by + (acknowledged) or - (not acknowledged).
std::string formatEvents(std::span<const BusEvent> events);

// A bounded record of bus events (the oldest half is dropped when it is full, so a long
// interactive run does not grow without end).
class TransactionLog {
public:
    static constexpr size_t kCapacity = size_t{1} << 16;
    void add(BusEvent event);
    const std::vector<BusEvent>& events() const { return events_; }
    std::string text() const { return formatEvents(events_); }
    size_t size() const { return events_.size(); }
    bool empty() const { return events_.empty(); }
    void clear() { events_.clear(); }
    // True when an Address event with this 8-bit address (either direction) was acknowledged.
    bool addressed(uint8_t address) const;

private:
    std::vector<BusEvent> events_;
};

// How one data-register write that moves both lines reaches the wires. The default moves SDA
// only while SCL is low: SCL first when it falls, SDA first when it rises. The other two orders
// can make a START or STOP out of such a write.
enum class LineOrder : uint8_t { SdaWhileSclLow, SclFirst, SdaFirst };

class BitSlave;

class OpenDrainBus {
public:
    OpenDrainBus();
    ~OpenDrainBus();
    OpenDrainBus(const OpenDrainBus&) = delete;
    OpenDrainBus& operator=(const OpenDrainBus&) = delete;

    // Line levels (true = high).
    bool scl() const { return scl_; }
    bool sda() const { return sda_; }

    // The master's drive (true = pulls the line low). Every slave reacts before this returns.
    void driveMaster(bool sclLow, bool sdaLow);
    void setLineOrder(LineOrder order) { order_ = order; }
    LineOrder lineOrder() const { return order_; }

    // Devices. The bus does not own them; a device must stay alive while it is attached.
    void attach(SmbusDevice& device);
    void detach(SmbusDevice& device);
    // A removed device stays attached but answers nothing until it is put back.
    void setPresent(SmbusDevice& device, bool present);
    bool present(const SmbusDevice& device) const;
    // The transactions this device took part in.
    TransactionLog& deviceLog(const SmbusDevice& device);
    // Everything seen on the wires, answered or not.
    TransactionLog& log() { return log_; }
    void clearLogs();

    // Faults.
    void setSclStuckLow(bool stuck);
    void setSdaStuckLow(bool stuck);
    bool sclStuckLow() const { return sclStuck_; }
    bool sdaStuckLow() const { return sdaStuck_; }
    // Another master pulls SDA low from now until `reads` line reads have been made.
    void otherMasterHoldsSda(int reads);
    int otherMasterReadsLeft() const { return otherMasterReads_; }
    // The next `pulses` clock pulses of the master are stretched away: SCL stays low from the
    // master's release until it pulls SCL low again.
    void stretchClock(int pulses) { stretchLeft_ = pulses > 0 ? pulses : 0; }
    int stretchesLeft() const { return stretchLeft_; }
    // Every acknowledge a device gives reaches SDA only after `reads` further line reads, and
    // only while the acknowledge clock has not ended (0: at once).
    void acknowledgeLate(int reads) { lateAck_ = reads > 0 ? reads : 0; }
    int lateAcknowledge() const { return lateAck_; }

    // The board calls this after each read of the line levels.
    void lineRead()
    {
        if (otherMasterReads_ > 0 && --otherMasterReads_ == 0) settle();
        if (lateAcksWaiting_ > 0) countLateAcks();
    }

private:
    friend class BitSlave;
    BitSlave* slaveOf(const SmbusDevice& device) const;
    void setMasterScl(bool low);
    void settle();
    void countLateAcks();

    bool scl_ = true;
    bool sda_ = true;
    bool masterScl_ = false;
    bool masterSda_ = false;
    bool sclStuck_ = false;
    bool sdaStuck_ = false;
    bool stretching_ = false;
    int stretchLeft_ = 0;
    int otherMasterReads_ = 0;
    int slaveSdaPulls_ = 0;
    int lateAck_ = 0;
    int lateAcksWaiting_ = 0;
    LineOrder order_ = LineOrder::SdaWhileSclLow;
    TransactionLog log_;
    std::vector<std::unique_ptr<BitSlave>> slaves_;  // [0] is the monitor that writes log_
    std::vector<BitSlave*> active_;
};

}  // namespace qx::sim
