#include "comport/src/objects.h"

#include "common/errors.h"
#include "common/rounding.h"
#include "platform/host/host.h"

namespace qx::comport {

namespace {
void showCreationError(const AutomationError& e, const char* title)
{
    host::messageBox(errorBoxText(e), host::MsgIcon::Critical, title);
}
}  // namespace

void notAvailable(const char* member)
{
    throw AutomationError(ErrorCode::NotSupported, member);
}

// ---- SMBusProtocall ----------------------------------------------------------------------------

SMBusProtocall::SMBusProtocall(EnginePtr engine) : engine_(std::move(engine)) { engine_->InitialiseProtocol(); }

void SMBusProtocall::WriteWord(uint8_t DeviceAddress, uint8_t AddressPointer, float Value)
{
    engine_->bus.WriteWord(DeviceAddress, AddressPointer, Value);
}

float SMBusProtocall::ReadWord(uint8_t DeviceAddress, uint8_t AddressPointer)
{
    return static_cast<float>(engine_->bus.ReadWord(DeviceAddress, AddressPointer).value);
}

void SMBusProtocall::ShortWrite(uint8_t DeviceAddress, uint8_t Data) { engine_->bus.ShortWrite(DeviceAddress, Data); }

uint8_t SMBusProtocall::ShortRead(uint8_t DeviceAddress)
{
    return static_cast<uint8_t>(engine_->bus.ShortRead(DeviceAddress).value);
}

bool SMBusProtocall::WaitAck(uint8_t) { notAvailable("SMBusProtocall.WaitAck"); }

uint8_t SMBusProtocall::PortRead(uint8_t DeviceAddress, uint8_t AddressPointer)
{
    return static_cast<uint8_t>(engine_->bus.PortRead(DeviceAddress, AddressPointer).value);
}

void SMBusProtocall::PortWrite(uint8_t DeviceAddress, uint8_t AddressPointer, uint8_t Data)
{
    engine_->bus.PortWrite(DeviceAddress, AddressPointer, Data);
}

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

float SMBusProtocall::ReadData()
{
    uint8_t value = 0;
    engine_->bus.RunPrimitive([&] { value = engine_->bus.ClockInByte(); });
    return value;
}

void SMBusProtocall::WriteData(float& Data)
{
    const auto value = static_cast<uint8_t>(toInt32(Data) & 0xFF);
    engine_->bus.RunPrimitive([&] { engine_->bus.ClockOutByte(value); });
}

Variant SMBusProtocall::BlockRead(uint8_t, uint8_t) { notAvailable("SMBusProtocall.BlockRead"); }
void SMBusProtocall::BlockWrite(uint8_t, const Variant&) { notAvailable("SMBusProtocall.BlockWrite"); }
Variant SMBusProtocall::GetBlockReadData() { notAvailable("SMBusProtocall.GetBlockReadData"); }
Variant SMBusProtocall::GetPECData() { notAvailable("SMBusProtocall.GetPECData"); }

// ---- PrinterPort -------------------------------------------------------------------------------

PrinterPort::PrinterPort(EnginePtr engine) : engine_(std::move(engine))
{
    engine_->port.DetectPrinterPorts();
    SMBusProtocall_ = std::make_shared<qx::comport::SMBusProtocall>(engine_);
    DataPort_ = std::make_shared<qx::comport::DataPort>(engine_);
    StatusPort_ = std::make_shared<qx::comport::StatusPort>(engine_);
    ControlPort_ = std::make_shared<qx::comport::ControlPort>(engine_);
    EEPROM_ = std::make_shared<qx::comport::EEPROM>(engine_);
}

PrinterPort::~PrinterPort()
{
    EEPROM_.reset();
    SMBusProtocall_.reset();
    DataPort_.reset();
    StatusPort_.reset();
    ControlPort_.reset();
}

std::shared_ptr<KVNComPort06::_EEPROM> PrinterPort::EEPROM()
{
    if (!EEPROM_) EEPROM_ = std::make_shared<qx::comport::EEPROM>(engine_);
    return EEPROM_;
}

// ---- KVNComPort --------------------------------------------------------------------------------

KVNComPort::KVNComPort(EnginePtr engine)
{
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
