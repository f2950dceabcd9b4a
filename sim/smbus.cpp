/*
 * Simulates an open-drain SMBus at bit level and records what crosses it. OpenDrainBus combines
 * the master's drive, injected faults and every slave's SDA pull into wired-AND line levels in
 * settle(), then hands each SCL edge, START and STOP to the active BitSlave objects. A BitSlave
 * either wraps an attached SmbusDevice, turning clocked bits into start, writeByte, readByte and
 * stop calls, or, without a device, acts as the monitor in slaves_[0] that logs every byte. Slaves
 * move SDA only through pull(), which keeps the bus's count of pullers, and delayed acknowledges
 * are counted down by line reads through countLateAcks().
 */
#include "sim/smbus.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace qx::sim {

uint8_t pecStep(uint8_t crc, uint8_t byte)
{
    crc ^= byte;
    // Shifts MSB first and folds in the polynomial 0x07 whenever the top bit falls out, one step
    // per bit, so eight steps consume the byte.
    for (int i = 0; i < 8; ++i) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    return crc;
}

uint8_t pec(std::span<const uint8_t> bytes)
{
    // Starting from 0 means an empty span gives 0.
    uint8_t crc = 0;
    for (uint8_t b : bytes) crc = pecStep(crc, b);
    return crc;
}

std::string formatEvents(std::span<const BusEvent> events)
{
    std::string out;
    char buf[8];
    for (const BusEvent& e : events) {
        // One space separates events, and none leads the string.
        if (!out.empty()) out += ' ';
        switch (e.kind) {
        // START and STOP carry no byte, so continue skips the hex digits and the sign.
        case BusEvent::Kind::Start: out += 'S'; continue;
        case BusEvent::Kind::Stop: out += 'P'; continue;
        case BusEvent::Kind::Address: out += 'A'; break;
        case BusEvent::Kind::Write: out += 'W'; break;
        case BusEvent::Kind::Read: out += 'R'; break;
        }
        std::snprintf(buf, sizeof buf, "%02X%c", e.byte, e.ack ? '+' : '-');
        out += buf;
    }
    return out;
}

void TransactionLog::add(BusEvent event)
{
    // When full (65536 events) the oldest 32768 go in one erase rather than one per add, so the
    // size never exceeds kCapacity.
    if (events_.size() >= kCapacity) events_.erase(events_.begin(), events_.begin() + kCapacity / 2);
    events_.push_back(event);
}

bool TransactionLog::addressed(uint8_t address) const
{
    return std::any_of(events_.begin(), events_.end(), [&](const BusEvent& e) {
        // Bit 0 is masked on both sides, so 0x5C and 0x5D match each other; only acknowledged
        // Address events count.
        return e.kind == BusEvent::Kind::Address && e.ack && (e.byte & 0xFE) == (address & 0xFE);
    });
}

// The bit-level side of one device (or, without a device, the passive monitor that logs
// everything on the wires).
class BitSlave {
public:
    // Device slaves get a null log and write to ownLog_; the monitor writes to the bus's log.
    BitSlave(OpenDrainBus& bus, SmbusDevice* device, TransactionLog* log)
        : bus_(bus), device_(device), log_(log ? log : &ownLog_)
    {
    }

    SmbusDevice* device() const { return device_; }
    TransactionLog& log() { return *log_; }
    bool present = true;

    void onStart()
    {
        // A START, repeated or not, drops a pending acknowledge and releases SDA before the
        // address shift restarts.
        cancelLateAck();
        pull(false);
        // A device slave logs its START only once its address is accepted, so its log holds just
        // its own transactions.
        if (!device_) log_->add({BusEvent::Kind::Start, 0, false});
        selected_ = false;
        phase_ = Phase::Address;
        bits_ = 0;
        shift_ = 0;
    }

    void onStop()
    {
        cancelLateAck();
        pull(false);
        if (!device_) {
            log_->add({BusEvent::Kind::Stop, 0, false});
        } else if (selected_) {
            log_->add({BusEvent::Kind::Stop, 0, false});
            device_->stop();
        }
        selected_ = false;
        phase_ = Phase::Idle;
    }

    void onSclRise(bool sda)
    {
        switch (phase_) {
        case Phase::Address:
        case Phase::WriteData:
            // Bits arrive MSB first: after eight rises reading 0,1,0,1,1,1,0,0, shift_ holds 0x5C.
            shift_ = static_cast<uint8_t>((shift_ << 1) | (sda ? 1 : 0));
            ++bits_;
            break;
        case Phase::AddressAck:
            if (!device_) {
                // SDA low during the ninth clock means some slave acknowledged; the monitor reads
                // that off the wire.
                ack_ = !sda;
                log_->add({BusEvent::Kind::Address, shift_, ack_});
            }
            break;
        case Phase::WriteAck:
            if (!device_) {
                ack_ = !sda;
                log_->add({BusEvent::Kind::Write, shift_, ack_});
            }
            break;
        case Phase::ReadData:
            // Only the monitor rebuilds the byte from SDA; a device slave already holds it in tx_
            // and just counts clocks.
            if (!device_) tx_ = static_cast<uint8_t>((tx_ << 1) | (sda ? 1 : 0));
            ++bits_;
            break;
        case Phase::ReadAck:
            // SDA is the master's here, so ack_ is the master's acknowledge of the byte just read.
            ack_ = !sda;
            log_->add({BusEvent::Kind::Read, tx_, ack_});
            break;
        case Phase::Idle:
        case Phase::Ignore: break;
        }
    }

    void onSclFall()
    {
        switch (phase_) {
        case Phase::Address:
            // Falls before the eighth rise only accumulate; the fall after the eighth opens the
            // acknowledge clock.
            if (bits_ < 8) break;
            read_ = (shift_ & 1) != 0;
            if (!device_) {
                phase_ = Phase::AddressAck;
            } else if (present && device_->acceptsAddress(static_cast<uint8_t>(shift_ & 0xFE))) {
                selected_ = true;
                log_->add({BusEvent::Kind::Start, 0, false});
                log_->add({BusEvent::Kind::Address, shift_, true});
                device_->start(read_);
                acknowledge(true);
                phase_ = Phase::AddressAck;
            } else {
                phase_ = Phase::Ignore;
            }
            break;
        case Phase::WriteData:
            if (bits_ < 8) break;
            if (device_) {
                // The device decides the acknowledge; a refused byte is still logged, and the
                // slave goes on to the next write byte after the ack clock.
                ack_ = device_->writeByte(shift_);
                log_->add({BusEvent::Kind::Write, shift_, ack_});
                acknowledge(ack_);
            }
            phase_ = Phase::WriteAck;
            break;
        case Phase::AddressAck:
            // The fall that ends the acknowledge clock withdraws a late acknowledge that never
            // arrived and releases SDA.
            cancelLateAck();
            pull(false);
            if (!device_ && !ack_) {
                phase_ = Phase::Ignore;  // nobody answered
            } else if (read_) {
                beginReadByte();
            } else {
                beginWriteByte();
            }
            break;
        case Phase::WriteAck:
            cancelLateAck();
            pull(false);
            beginWriteByte();
            break;
        case Phase::ReadData:
            if (bits_ < 8) {
                // Drives the next bit after each fall, pulling low for a 0: with tx_ = 0xA5 and
                // bits_ = 1, (0xA5 << 1) & 0x80 is 0, so bit 6 pulls SDA low.
                if (device_) pull(((tx_ << bits_) & 0x80) == 0);
            } else {
                // After eight bits SDA is released so the master can acknowledge.
                pull(false);
                phase_ = Phase::ReadAck;
            }
            break;
        case Phase::ReadAck:
            // A master acknowledge asks for another byte; a not-acknowledge ends the read until
            // the next START or STOP.
            if (ack_) {
                beginReadByte();
            } else {
                phase_ = Phase::Ignore;
            }
            break;
        case Phase::Idle:
        case Phase::Ignore: break;
        }
    }

    // One line read has passed: a late acknowledge that has waited long enough pulls SDA.
    void lineReadPassed()
    {
        // The bus's waiting count drops exactly when this slave's delay reaches zero, matching the
        // increment in acknowledge().
        if (ackDelay_ > 0 && --ackDelay_ == 0) {
            --bus_.lateAcksWaiting_;
            pull(true);
        }
    }

private:
    enum class Phase : uint8_t { Idle, Address, AddressAck, WriteData, WriteAck, ReadData, ReadAck, Ignore };

    // The device's acknowledge: at once, or after the bus's late-acknowledge reads.
    void acknowledge(bool ack)
    {
        // Only a positive acknowledge is delayed, while a refusal just leaves SDA released; a
        // slave already waiting restarts its delay without being counted twice.
        if (ack && bus_.lateAck_ > 0) {
            if (ackDelay_ == 0) ++bus_.lateAcksWaiting_;
            ackDelay_ = bus_.lateAck_;
            return;
        }
        pull(ack);
    }
    void cancelLateAck()
    {
        // lateAcksWaiting_ is decremented only for a slave that was actually waiting.
        if (ackDelay_ == 0) return;
        ackDelay_ = 0;
        --bus_.lateAcksWaiting_;
    }

    void pull(bool low)
    {
        // The early return keeps slaveSdaPulls_ counting each pulling slave once, so SDA rises
        // only when every slave has let go.
        if (low == pulling_) return;
        pulling_ = low;
        bus_.slaveSdaPulls_ += low ? 1 : -1;
    }
    void beginWriteByte()
    {
        phase_ = Phase::WriteData;
        bits_ = 0;
        shift_ = 0;
    }
    void beginReadByte()
    {
        phase_ = Phase::ReadData;
        bits_ = 0;
        tx_ = 0;
        if (device_) {
            tx_ = device_->readByte();
            // Bit 7 goes out at once, in the low phase after the acknowledge clock; the other
            // seven follow in onSclFall.
            pull((tx_ & 0x80) == 0);
        }
    }

    OpenDrainBus& bus_;
    SmbusDevice* device_;
    TransactionLog ownLog_;
    TransactionLog* log_;
    Phase phase_ = Phase::Idle;
    uint8_t bits_ = 0;
    uint8_t shift_ = 0;
    uint8_t tx_ = 0;
    bool read_ = false;
    bool ack_ = false;
    bool selected_ = false;
    bool pulling_ = false;
    int ackDelay_ = 0;  // line reads until a late acknowledge pulls SDA
};

OpenDrainBus::OpenDrainBus()
{
    // The monitor is created with the bus and never removed, since slaveOf never matches its null
    // device.
    slaves_.push_back(std::make_unique<BitSlave>(*this, nullptr, &log_));
    active_.push_back(slaves_.front().get());
}

OpenDrainBus::~OpenDrainBus() = default;

BitSlave* OpenDrainBus::slaveOf(const SmbusDevice& device) const
{
    for (const auto& s : slaves_)
        if (s->device() == &device) return s.get();
    return nullptr;
}

void OpenDrainBus::attach(SmbusDevice& device)
{
    // A device already attached is not wrapped again.
    if (slaveOf(device)) return;
    slaves_.push_back(std::make_unique<BitSlave>(*this, &device, nullptr));
    active_.push_back(slaves_.back().get());
}

void OpenDrainBus::detach(SmbusDevice& device)
{
    BitSlave* s = slaveOf(device);
    if (!s) return;
    // Ending the transaction before the slave is destroyed keeps slaveSdaPulls_ and
    // lateAcksWaiting_ from counting a slave that no longer exists; settle then lets SDA rise.
    s->onStop();  // lets go of SDA
    active_.erase(std::find(active_.begin(), active_.end(), s));
    slaves_.erase(std::find_if(slaves_.begin(), slaves_.end(), [&](const auto& p) { return p.get() == s; }));
    settle();
}

void OpenDrainBus::setPresent(SmbusDevice& device, bool present)
{
    BitSlave* s = slaveOf(device);
    // An unchanged presence does nothing, so the release below runs once per removal.
    if (!s || s->present == present) return;
    s->present = present;
    auto it = std::find(active_.begin(), active_.end(), s);
    if (present) {
        if (it == active_.end()) active_.push_back(s);
    } else {
        s->onStop();  // a removed device lets go of the bus at once
        if (it != active_.end()) active_.erase(it);
        settle();
    }
}

bool OpenDrainBus::present(const SmbusDevice& device) const
{
    const BitSlave* s = slaveOf(device);
    return s && s->present;
}

TransactionLog& OpenDrainBus::deviceLog(const SmbusDevice& device)
{
    BitSlave* s = slaveOf(device);
    if (!s) throw std::invalid_argument("device is not on this bus");
    return s->log();
}

void OpenDrainBus::clearLogs()
{
    for (auto& s : slaves_) s->log().clear();
}

void OpenDrainBus::setSclStuckLow(bool stuck)
{
    sclStuck_ = stuck;
    settle();
}

void OpenDrainBus::setSdaStuckLow(bool stuck)
{
    sdaStuck_ = stuck;
    settle();
}

void OpenDrainBus::otherMasterHoldsSda(int reads)
{
    // Negative counts become 0, which frees SDA at once through settle.
    otherMasterReads_ = reads > 0 ? reads : 0;
    settle();
}

void OpenDrainBus::countLateAcks()
{
    for (BitSlave* s : active_) s->lineReadPassed();
    settle();
}

void OpenDrainBus::setMasterScl(bool low)
{
    if (low) {
        stretching_ = false;
    } else if (masterScl_ && stretchLeft_ > 0) {
        --stretchLeft_;
        stretching_ = true;
    }
    masterScl_ = low;
}

void OpenDrainBus::driveMaster(bool sclLow, bool sdaLow)
{
    const bool sclMoves = sclLow != masterScl_;
    const bool sdaMoves = sdaLow != masterSda_;
    if (sclMoves && sdaMoves) {
        // Default order: driveMaster(true, true) from both released drops SCL first, then SDA with
        // SCL low, so no START appears.
        const bool sclFirst = order_ == LineOrder::SclFirst || (order_ == LineOrder::SdaWhileSclLow && sclLow);
        if (sclFirst) {
            setMasterScl(sclLow);
            // Settling between the two moves lets slaves react to the first line alone, which is
            // how SclFirst or SdaFirst can produce a START or STOP.
            settle();
            masterSda_ = sdaLow;
        } else {
            masterSda_ = sdaLow;
            settle();
            setMasterScl(sclLow);
        }
    } else if (sclMoves) {
        setMasterScl(sclLow);
    } else if (sdaMoves) {
        masterSda_ = sdaLow;
    } else {
        return;
    }
    settle();
}

void OpenDrainBus::settle()
{
    // Each pass handles one line change; slaves only move SDA while SCL is low, so this ends
    // after a few passes. The bound only guards against a faulty device model.
    for (int pass = 0; pass < 16; ++pass) {
        // Wired-AND: a line is high only while nobody holds it low.
        const bool scl = !(masterScl_ || stretching_ || sclStuck_);
        if (scl != scl_) {
            scl_ = scl;
            if (scl) {
                for (BitSlave* s : active_) s->onSclRise(sda_);
            } else {
                for (BitSlave* s : active_) s->onSclFall();
            }
            // Both lines are re-evaluated because slaves may have changed their pulls inside the
            // edge callbacks.
            continue;
        }
        const bool sda = !(masterSda_ || sdaStuck_ || otherMasterReads_ > 0 || slaveSdaPulls_ > 0);
        if (sda != sda_) {
            sda_ = sda;
            // SDA moving while SCL is high is a START when it falls and a STOP when it rises;
            // while SCL is low it is plain data.
            if (scl_) {
                if (sda) {
                    for (BitSlave* s : active_) s->onStop();
                } else {
                    for (BitSlave* s : active_) s->onStart();
                }
            }
            continue;
        }
        return;
    }
}

}  // namespace qx::sim
