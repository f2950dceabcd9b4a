/*
 * Implements the automation objects on top of a shared Engine. SMBusProtocall passes bit-banged
 * transfers to engine_->bus and turns a transfer that gave up into an error event. EEPROM builds
 * arrays of frame steps and runs them through MemoryFrame. PrinterPort and KVNComPort create their
 * child objects on the same engine, so a bus or port setting written through one object is seen by
 * the others. createObject maps a class name to a new object.
 */
#include "comport/src/objects.h"

#include "common/errors.h"
#include "common/number_text.h"
#include "common/rounding.h"
#include "platform/host/host.h"

namespace qx::comport {

namespace {
// Reports a creation failure in a critical host message box with the given title instead of
// letting the error leave the constructor.
void showCreationError(const AutomationError& e, const char* title)
{
    host::messageBox(errorBoxText(e), host::MsgIcon::Critical, title);
}
}  // namespace

// ---- SMBusProtocall ----------------------------------------------------------------------------

SMBusProtocall::SMBusProtocall(EnginePtr engine) : engine_(std::move(engine)) { engine_->InitialiseProtocol(); }

// Acts only on the GaveUp outcome. It raises event code 2 with the attempt count, then writes
// LineIdle to the bus. Every other outcome, WrongCount included, passes silently here.
void SMBusProtocall::reportGiveUp(const BitBangedBus::Result& result)
{
    if (result.outcome != BitBangedBus::Outcome::GaveUp) return;
    SMBusProtocallError_.raise(2, "Arbitration Error, another device is using the SMBus. " +
                                      numberText(result.attempts) + " communication attempts were interrupted");
    engine_->bus.WriteLine(LineIdle);
}

void SMBusProtocall::WriteWord(uint8_t DeviceAddress, uint8_t AddressPointer, float Value)
{
    reportGiveUp(engine_->bus.WriteWord(DeviceAddress, AddressPointer, Value));
}

// The result's value is narrowed to float once the give-up check has run.
float SMBusProtocall::ReadWord(uint8_t DeviceAddress, uint8_t AddressPointer)
{
    const BitBangedBus::Result r = engine_->bus.ReadWord(DeviceAddress, AddressPointer);
    reportGiveUp(r);
    return static_cast<float>(r.value);
}

void SMBusProtocall::ShortWrite(uint8_t DeviceAddress, uint8_t Data)
{
    reportGiveUp(engine_->bus.ShortWrite(DeviceAddress, Data));
}

// The cast keeps only the low 8 bits of the result's value.
uint8_t SMBusProtocall::ShortRead(uint8_t DeviceAddress)
{
    const BitBangedBus::Result r = engine_->bus.ShortRead(DeviceAddress);
    reportGiveUp(r);
    return static_cast<uint8_t>(r.value);
}

// Unlike the transfers, this returns the bus's answer directly without going through reportGiveUp.
bool SMBusProtocall::WaitAck(uint8_t Timeout) { return engine_->bus.WaitAck(Timeout); }

uint8_t SMBusProtocall::PortRead(uint8_t DeviceAddress, uint8_t AddressPointer)
{
    const BitBangedBus::Result r = engine_->bus.PortRead(DeviceAddress, AddressPointer);
    reportGiveUp(r);
    return static_cast<uint8_t>(r.value);
}

void SMBusProtocall::PortWrite(uint8_t DeviceAddress, uint8_t AddressPointer, uint8_t Data)
{
    reportGiveUp(engine_->bus.PortWrite(DeviceAddress, AddressPointer, Data));
}

// Ack and the single-step primitives after it each wrap one bus call in RunPrimitive. The lambdas
// capture by reference, so they only need to be valid during the call.
void SMBusProtocall::Ack()
{
    engine_->bus.RunPrimitive([&] { engine_->bus.ClockAck(); });
}

void SMBusProtocall::NAck()
{
    engine_->bus.RunPrimitive([&] { engine_->bus.SendNAck(); });
}

void SMBusProtocall::MAck()
{
    engine_->bus.RunPrimitive([&] { engine_->bus.SendMAck(); });
}

void SMBusProtocall::PreStart()
{
    engine_->bus.RunPrimitive([&] { engine_->bus.SendPreStart(); });
}

void SMBusProtocall::StartBit()
{
    engine_->bus.RunPrimitive([&] { engine_->bus.SendStartBit(); });
}

void SMBusProtocall::StopBit()
{
    engine_->bus.RunPrimitive([&] { engine_->bus.SendStopBit(); });
}

// value starts at 0, and that is what is returned if the lambda never assigns it. Otherwise the
// result is the clocked byte, from 0 to 255, widened to float.
float SMBusProtocall::ReadData()
{
    uint8_t value = 0;
    engine_->bus.RunPrimitive([&] { value = engine_->bus.ClockInByte(); });
    return value;
}

// Data is rounded to an integer and only the low byte is sent. For example, 300.0 becomes 300 &
// 0xFF = 44. Data itself is left unchanged despite being passed by reference.
void SMBusProtocall::WriteData(float& Data)
{
    const auto value = static_cast<uint8_t>(toInt32(Data) & 0xFF);
    engine_->bus.RunPrimitive([&] { engine_->bus.ClockOutByte(value); });
}

// Both arguments are ignored and the transfer is driven by block_. A wrong count raises event 1
// before the give-up check. The returned Variant is always empty, and the bytes read are fetched
// through GetBlockReadData.
Variant SMBusProtocall::BlockRead(uint8_t, uint8_t)
{
    const BitBangedBus::Result r = engine_->bus.BlockRead(block_);
    if (r.outcome == BitBangedBus::Outcome::WrongCount) SMBusProtocallError_.raise(1, kWrongCountText);
    reportGiveUp(r);
    return {};
}

// The payload starts at element 3 of Data. For example, ByteCount 2 needs at least 5 elements and
// sends elements[3] and elements[4]. ByteCount 0 sends nothing but still needs 3 elements.
void SMBusProtocall::BlockWrite(uint8_t ByteCount, const Variant& Data)
{
    // Everything is checked before the bus is touched.
    if (ByteCount > kBlockLength) throw AutomationError(ErrorCode::InvalidArgument, "a block holds at most 32 bytes");
    const std::vector<int16_t>& elements = Data.int16Array();
    if (elements.size() < size_t{ByteCount} + 3u) throw AutomationError(ErrorCode::SubscriptOutOfRange);
    std::vector<uint8_t> bytes;
    for (size_t k = 3; k < size_t{ByteCount} + 3u; ++k) bytes.push_back(toByte(elements[k]));
    reportGiveUp(engine_->bus.BlockWrite(block_, bytes));
}

// Each byte of the block buffer is widened to one int16 element.
Variant SMBusProtocall::GetBlockReadData() { return std::vector<int16_t>(block_.buffer.begin(), block_.buffer.end()); }

Variant SMBusProtocall::GetPECData()
{
    const BlockArray& steps = engine_->bus.pecSteps();
    return std::vector<int16_t>(steps.begin(), steps.end());
}

// ---- EEPROM ------------------------------------------------------------------------------------

namespace {
// Clears bit 0 to give the write form of the address, for example 0xA1 becomes 0xA0. ReadByte sets
// the bit again for its read phase.
uint8_t writeAddress(uint8_t address) { return static_cast<uint8_t>(address & 0xFE); }
}  // namespace

// Sends only the two address bytes, the low one without waiting for an ack, and no data.
void EEPROM::SetAddress(uint8_t HighByte, uint8_t LowByte)
{
    const FrameStep frame[] = {{FrameStep::Start},
                               {FrameStep::Send, writeAddress(engine_->bus.settings.DeviceAddress)},
                               {FrameStep::Send, HighByte},
                               {FrameStep::SendUnacked, LowByte},
                               {FrameStep::Stop}};
    engine_->bus.MemoryFrame(frame);
}

// A dummy write of the two address bytes is followed by StopThenStart and the read address. With
// DeviceAddress 0xA0, the frame sends 0xA0 and then 0xA1 before receiving one byte. The frame's
// result is truncated to that byte.
uint8_t EEPROM::ReadByte(uint8_t HighByte, uint8_t LowByte)
{
    const uint8_t address = engine_->bus.settings.DeviceAddress;
    const FrameStep frame[] = {{FrameStep::Start},          {FrameStep::Send, writeAddress(address)},
                               {FrameStep::Send, HighByte}, {FrameStep::Send, LowByte},
                               {FrameStep::StopThenStart},  {FrameStep::Send, static_cast<uint8_t>(address | 1)},
                               {FrameStep::Receive},        {FrameStep::Stop}};
    return static_cast<uint8_t>(engine_->bus.MemoryFrame(frame).value);
}

void EEPROM::WriteByte(uint8_t HighByte, uint8_t LowByte, uint8_t Data)
{
    const FrameStep frame[] = {
        {FrameStep::Start},          {FrameStep::Send, writeAddress(engine_->bus.settings.DeviceAddress)},
        {FrameStep::Send, HighByte}, {FrameStep::Send, LowByte},
        {FrameStep::Send, Data},     {FrameStep::Stop}};
    engine_->bus.MemoryFrame(frame);
}

// The command byte goes ahead of the two address bytes in the same write frame.
bool EEPROM::PageErase(uint8_t CommandByte, uint8_t HighByte, uint8_t LowByte)
{
    const FrameStep frame[] = {{FrameStep::Start},
                               {FrameStep::Send, writeAddress(engine_->bus.settings.DeviceAddress)},
                               {FrameStep::Send, CommandByte},
                               {FrameStep::Send, HighByte},
                               {FrameStep::Send, LowByte},
                               {FrameStep::Stop}};
    engine_->bus.MemoryFrame(frame);
    return false;
}

// Uses the DeviceAddress argument rather than the shared bus setting that the other EEPROM frames
// read.
void EEPROM::SingleCommand(uint8_t DeviceAddress, uint8_t CommandByte)
{
    const FrameStep frame[] = {{FrameStep::Start},
                               {FrameStep::Send, writeAddress(DeviceAddress)},
                               {FrameStep::Send, CommandByte},
                               {FrameStep::Stop}};
    engine_->bus.MemoryFrame(frame);
}

// ---- PrinterPort -------------------------------------------------------------------------------

PrinterPort::PrinterPort(EnginePtr engine) : engine_(std::move(engine))
{
    // Detection runs before the children are made, and it does nothing after its first run on an
    // engine, so several PrinterPorts share one detection. All five children get this same engine.
    engine_->port.DetectPrinterPorts();
    SMBusProtocall_ = std::make_shared<qx::comport::SMBusProtocall>(engine_);
    DataPort_ = std::make_shared<qx::comport::DataPort>(engine_);
    StatusPort_ = std::make_shared<qx::comport::StatusPort>(engine_);
    ControlPort_ = std::make_shared<qx::comport::ControlPort>(engine_);
    EEPROM_ = std::make_shared<qx::comport::EEPROM>(engine_);
}

// The children are dropped in this order. Any child also held by a caller lives on through its own
// shared pointer.
PrinterPort::~PrinterPort()
{
    EEPROM_.reset();
    SMBusProtocall_.reset();
    DataPort_.reset();
    StatusPort_.reset();
    ControlPort_.reset();
}

// Makes a new EEPROM if the setter left the member null, so the getter never returns null.
std::shared_ptr<KVNComPort06::_EEPROM> PrinterPort::EEPROM()
{
    if (!EEPROM_) EEPROM_ = std::make_shared<qx::comport::EEPROM>(engine_);
    return EEPROM_;
}

// ---- KVNComPort --------------------------------------------------------------------------------

KVNComPort::KVNComPort(EnginePtr engine)
{
    // Only AutomationError is caught; any other exception still propagates out of the constructor.
    try {
        SMBus_ = std::make_shared<qx::comport::SMBus>(engine);
        USB_ = std::make_shared<qx::comport::USB>();
        PrinterPort_ = std::make_shared<qx::comport::PrinterPort>(engine);
    } catch (const AutomationError& e) {
        showCreationError(e, "ComportClassInit Error");
    }
}

KVNComPort::~KVNComPort()
{
    USB_.reset();
    SMBus_.reset();
    PrinterPort_.reset();
}

// ---- By class name -----------------------------------------------------------------------------

std::shared_ptr<com::Object> createObject(const std::string& className, EnginePtr engine)
{
    // The names are compared exactly and are case-sensitive. USB is the one class made without the
    // engine.
    if (className == "KVNComPort") return std::make_shared<qx::comport::KVNComPort>(engine);
    if (className == "PrinterPort") return std::make_shared<qx::comport::PrinterPort>(engine);
    if (className == "SMBusProtocall") return std::make_shared<qx::comport::SMBusProtocall>(engine);
    if (className == "SMBus") return std::make_shared<qx::comport::SMBus>(engine);
    if (className == "DataPort") return std::make_shared<qx::comport::DataPort>(engine);
    if (className == "StatusPort") return std::make_shared<qx::comport::StatusPort>(engine);
    if (className == "ControlPort") return std::make_shared<qx::comport::ControlPort>(engine);
    if (className == "EEPROM") return std::make_shared<qx::comport::EEPROM>(engine);
    if (className == "USB") return std::make_shared<qx::comport::USB>();
    return nullptr;
}

}  // namespace qx::comport
