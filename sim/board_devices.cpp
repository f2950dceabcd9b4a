/*
 * Implements the board EEPROM's address-then-data writes and its write-cycle timing, and the block
 * device's step machine for block writes and block reads. The bus drives each device by calling
 * start, then writeByte or readByte once per byte, then stop. A block read is two transfers: a
 * write of command 0xA1 sets readPending_, and the read after a repeated START relies on that
 * flag.
 */
#include "sim/board_devices.h"

#include "platform/host/host.h"

namespace qx::sim {

// writingUntil_ starts at -1, so no write cycle is reported until a STOP has started one.
bool BoardEeprom::writing() const { return host::hostClock().monotonicSeconds() < writingUntil_; }

void BoardEeprom::stop()
{
    // A cycle starts only if this transaction stored a byte and the cycle length is above zero.
    // With a 0.005 s cycle and a STOP at clock 10.0, writing() stays true until 10.005, and
    // acceptsAddress refuses the address until then.
    if (stored_ && writeCycle_ > 0.0) writingUntil_ = host::hostClock().monotonicSeconds() + writeCycle_;
    stored_ = false;
}

bool BoardEeprom::writeByte(uint8_t value)
{
    if (addressBytes_ == 0) {
        // The first two bytes after a write START are the address. For example, 0x12 then 0x34
        // make current_ 0x1234.
        current_ = static_cast<uint16_t>((value << 8) | (current_ & 0xFF));
        addressBytes_ = 1;
    } else if (addressBytes_ == 1) {
        current_ = static_cast<uint16_t>((current_ & 0xFF00) | value);
        addressBytes_ = 2;
    } else {
        // current_ is 16 bits, so it wraps from 0xFFFF to 0 and always indexes inside the
        // 65536-byte memory.
        memory_[current_++] = value;
        stored_ = true;
    }
    return true;
}

BlockDevice::BlockDevice(uint8_t address) : address_(address)
{
    // The default read data is 0x10 through 0x2F.
    readData_.resize(kMaxBlock);
    for (size_t i = 0; i < kMaxBlock; ++i) readData_[i] = static_cast<uint8_t>(0x10 + i);
}

void BlockDevice::setReadBlock(uint8_t count, std::vector<uint8_t> data)
{
    readCount_ = count;
    // Only the data is cut to 32 bytes. The count is kept as given, so it may differ from the data
    // length.
    if (data.size() > kMaxBlock) data.resize(kMaxBlock);
    readData_ = std::move(data);
}

uint8_t BlockDevice::readPecByte() const
{
    uint8_t crc = 0;
    if (readPec_ == ReadPec::Full) {
        crc = pecStep(crc, address_);
        crc = pecStep(crc, kReadCommand);
    }
    // In Short mode the PEC starts here, at the read address.
    crc = pecStep(crc, static_cast<uint8_t>(address_ | 1));
    crc = pecStep(crc, readCount_);
    // A data byte missing from readData_ counts as 0xFF, the value readByte sends in its place.
    for (size_t i = 0; i < readCount_ && i < kMaxBlock; ++i)
        crc = pecStep(crc, i < readData_.size() ? readData_[i] : 0xFF);
    return crc;
}

void BlockDevice::start(bool read)
{
    // A read START only rewinds the index. It leaves readPending_ as the preceding command write
    // set it.
    if (read) {
        readIndex_ = 0;
        return;
    }
    readPending_ = false;
    step_ = Step::Command;
    // The write address is part of the PEC, so it seeds the running value.
    runningPec_ = pecStep(0, address_);
}

bool BlockDevice::writeByte(uint8_t value)
{
    switch (step_) {
    case Step::Command:
        runningPec_ = pecStep(runningPec_, value);
        if (value == kWriteCommand) {
            step_ = Step::Count;
        } else {
            // Any command other than 0xA0 ends the write. Only 0xA1 arms a read.
            readPending_ = value == kReadCommand;
            step_ = Step::Done;
        }
        return true;
    case Step::Count:
        // A count above 32 is not acknowledged, and the rest of the transaction is ignored.
        if (value > kMaxBlock) {
            step_ = Step::Done;
            return false;
        }
        runningPec_ = pecStep(runningPec_, value);
        writeCount_ = value;
        receiving_.clear();
        step_ = value == 0 ? Step::Pec : Step::Data;
        if (value == 0) {
            written_.clear();
            writePecGood_.reset();
        }
        return true;
    case Step::Data:
        runningPec_ = pecStep(runningPec_, value);
        receiving_.push_back(value);
        if (receiving_.size() == writeCount_) {
            // written_ changes only once every announced byte has arrived, so a transfer cut short
            // keeps the previous result.
            written_ = receiving_;
            writePecGood_.reset();
            step_ = Step::Pec;
        }
        return true;
    case Step::Pec:
        writePecGood_ = value == runningPec_;
        step_ = Step::Done;
        return *writePecGood_;
    case Step::Done: return false;
    }
    return false;
}

uint8_t BlockDevice::readByte()
{
    // Reads that do not follow command 0xA1 return 0xFF.
    if (!readPending_) return 0xFF;
    const size_t i = readIndex_++;
    // With count 2 the bytes are: the count, data 0, data 1, the PEC, and then 0xFF.
    if (i == 0) return readCount_;
    if (i <= readCount_) return i - 1 < readData_.size() ? readData_[i - 1] : 0xFF;
    if (i == size_t{readCount_} + 1) return readPecByte();
    return 0xFF;
}

void BlockDevice::stop()
{
    // A STOP between the 0xA1 command and the read clears readPending_, so the read returns only
    // 0xFF.
    readPending_ = false;
    step_ = Step::Command;
}

}  // namespace qx::sim
