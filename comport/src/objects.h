// The library's classes. Each object works on one Engine (the process's default when created
// through the class registry; tests hand in their own).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "common/rounding.h"
#include "comport/include/kvncomport06.h"
#include "comport/src/engine.h"

namespace qx::comport {

using EnginePtr = std::shared_ptr<Engine>;

template <class Interface, int32_t Offset>
class RegisterPort final : public Interface {
public:
    explicit RegisterPort(EnginePtr engine) : engine_(std::move(engine)) {}
    uint8_t Value() override { return engine_->port.ReadRegister(Offset); }
    void Value(uint8_t value) override { engine_->port.WriteRegister(Offset, value); }

private:
    EnginePtr engine_;
};

using DataPort = RegisterPort<KVNComPort06::_DataPort, 0>;
using StatusPort = RegisterPort<KVNComPort06::_StatusPort, 1>;
using ControlPort = RegisterPort<KVNComPort06::_ControlPort, 2>;

class SMBusProtocall final : public KVNComPort06::_SMBusProtocall {
public:
    explicit SMBusProtocall(EnginePtr engine);

    int16_t FinalPEC() override { return block_.FinalPEC; }
    void FinalPEC(int16_t value) override { block_.FinalPEC = value; }
    bool ArbitrationOn() override { return engine_->bus.settings.ArbitrationOn; }
    void ArbitrationOn(bool value) override { engine_->bus.settings.ArbitrationOn = value; }
    int16_t MaxArbitrationDenials() override { return engine_->bus.settings.MaxArbitrationDenials; }
    void MaxArbitrationDenials(int16_t value) override { engine_->bus.settings.MaxArbitrationDenials = value; }
    bool BlockWriteWaitAck() override { return block_.BlockWriteWaitAck; }
    void BlockWriteWaitAck(bool value) override { block_.BlockWriteWaitAck = value; }
    bool ActAsMaster() override { return engine_->bus.settings.ActAsMaster; }
    void ActAsMaster(bool value) override { engine_->bus.settings.ActAsMaster = value; }
    bool VideoSoftware() override { return engine_->bus.settings.VideoSoftware; }
    void VideoSoftware(bool value) override { engine_->bus.settings.VideoSoftware = value; }
    void WriteWord(uint8_t DeviceAddress, uint8_t AddressPointer, float Value) override;
    float ReadWord(uint8_t DeviceAddress, uint8_t AddressPointer) override;
    void ShortWrite(uint8_t DeviceAddress, uint8_t Data) override;
    uint8_t ShortRead(uint8_t DeviceAddress) override;
    bool WaitAck(uint8_t Timeout) override;
    bool RelativeDelayOn() override { return engine_->bus.settings.RelativeDelayOn; }
    void RelativeDelayOn(bool value) override { engine_->bus.settings.RelativeDelayOn = value; }
    float FrameDelay() override { return engine_->bus.settings.FrameDelay; }
    void FrameDelay(float value) override { engine_->bus.SetFrameDelay(value); }
    float Delay() override { return engine_->bus.settings.Delay; }
    void Delay(float value) override { engine_->bus.settings.Delay = value; }
    bool RepeatedStart() override { return engine_->bus.settings.RepeatedStart; }
    void RepeatedStart(bool value) override { engine_->bus.settings.RepeatedStart = value; }
    void Portout(int32_t CurrentPortAddress, uint8_t Value) override
    {
        engine_->port.Portout(CurrentPortAddress, Value);
    }
    uint8_t Portin(int32_t CurrentPortAddress) override { return engine_->port.Portin(CurrentPortAddress); }
    uint8_t AddressPointer() override { return engine_->bus.settings.AddressPointer; }
    void AddressPointer(uint8_t value) override { engine_->bus.settings.AddressPointer = value; }
    uint8_t BitsToStayHigh() override { return engine_->bus.settings.BitsToStayHigh; }
    void BitsToStayHigh(uint8_t value) override { engine_->bus.SetBitsToStayHigh(value); }
    bool ThereWasNoAck() override { return engine_->bus.settings.ThereWasNoAck; }
    void ThereWasNoAck(bool value) override { engine_->bus.settings.ThereWasNoAck = value; }
    int32_t PortAddress() override { return engine_->port.PortAddress; }
    void PortAddress(int32_t value) override { engine_->port.SelectPortByAddress(value); }
    uint8_t DeviceAddress() override { return engine_->bus.settings.DeviceAddress; }
    void DeviceAddress(uint8_t value) override { engine_->bus.settings.DeviceAddress = value; }
    Bool16 DataInverted() override { return engine_->bus.settings.DataInverted; }
    void DataInverted(Bool16 value) override { engine_->bus.SetDataInverted(value); }
    bool CheckForAck() override { return engine_->bus.settings.CheckForAck; }
    void CheckForAck(bool value) override { engine_->bus.settings.CheckForAck = value; }
    uint8_t OrBits() override { return engine_->bus.settings.OrBits; }
    void OrBits(uint8_t value) override { engine_->bus.SetOrBits(value); }
    void Ack() override;
    uint8_t PortRead(uint8_t DeviceAddress, uint8_t AddressPointer) override;
    void NAck() override;
    void MAck() override;
    void PortWrite(uint8_t DeviceAddress, uint8_t AddressPointer, uint8_t Data) override;
    void PreStart() override;
    float ReadData() override;
    void StartBit() override;
    void StopBit() override;
    void WriteData(float& Data) override;
    int16_t Detect(int16_t) override { return 0; }
    int16_t TotalSpeed() override { return 0; }
    void TotalSpeed(int16_t) override {}
    Variant BlockRead(uint8_t HighByte, uint8_t LowByte) override;
    void BlockWrite(uint8_t ByteCount, const Variant& Data) override;
    bool PECOK() override { return block_.PECOK; }
    void PECOK(bool value) override { block_.PECOK = value; }
    Variant GetBlockReadData() override;
    bool UsePEC() override { return block_.UsePEC; }
    void UsePEC(bool value) override { block_.UsePEC = value; }
    Variant GetPECData() override;

    com::Event<int16_t, std::string>& SMBusProtocallError() override { return SMBusProtocallError_; }

    static constexpr const char* kWrongCountText = "The byte count read did not equal 32";

private:
    // After a transfer that gave up: event 2 with the number of attempts, then the lines idle.
    void reportGiveUp(const BitBangedBus::Result& result);

    EnginePtr engine_;
    BlockFields block_;
    com::Event<int16_t, std::string> SMBusProtocallError_;
};

class EEPROM final : public KVNComPort06::_EEPROM {
public:
    explicit EEPROM(EnginePtr engine) : engine_(std::move(engine)) {}

    float FrameDelay() override { return engine_->bus.settings.FrameDelay; }
    void FrameDelay(float value) override { engine_->bus.SetFrameDelay(value); }
    int16_t Delay() override { return Delay_; }
    void Delay(int16_t value) override { Delay_ = value; }
    bool RelativeDelayOn() override { return engine_->bus.settings.RelativeDelayOn; }
    void RelativeDelayOn(bool value) override { engine_->bus.settings.RelativeDelayOn = value; }
    void SetAddress(uint8_t HighByte, uint8_t LowByte) override;
    uint8_t ReadByte(uint8_t HighByte, uint8_t LowByte) override;
    void WriteByte(uint8_t HighByte, uint8_t LowByte, uint8_t Data) override;
    // False, whether or not the erase was sent.
    bool PageErase(uint8_t CommandByte, uint8_t HighByte, uint8_t LowByte) override;
    uint8_t DeviceAddress() override { return engine_->bus.settings.DeviceAddress; }
    void DeviceAddress(uint8_t value) override { engine_->bus.settings.DeviceAddress = value; }
    void SetEEPROMAddress(uint8_t HighByte, uint8_t LowByte) override { SetAddress(HighByte, LowByte); }
    void SingleCommand(uint8_t DeviceAddress, uint8_t CommandByte) override;

    com::Event<int16_t, std::string>& EEPROMError() override { return EEPROMError_; }

private:
    EnginePtr engine_;
    int16_t Delay_ = 0;
    com::Event<int16_t, std::string> EEPROMError_;
};

class USB final : public KVNComPort06::_USB {
public:
    void OpenUSBPort() override {}
    void CloseUSBPort() override {}
};

class SMBus final : public KVNComPort06::_SMBus {
public:
    // Declares the PCI configuration ports to KVNMbComms (bound by name here, at the latest) and
    // looks for the south bridge's SMBus controller. A failure shows the "SMBus ClassInit" box;
    // the object is made all the same.
    explicit SMBus(EnginePtr engine);
    // Hands the controller's ports and the configuration ports back.
    ~SMBus() override;

    std::string GetChipsetINFO() override { return engine_->host.chipsetText; }
    double ReadPCI(uint8_t Bus, uint8_t Device, uint8_t Fn, uint8_t Register) override
    {
        return engine_->host.ReadPCI(Bus, Device, Fn, Register);
    }
    void WritePCI(uint8_t Bus, uint8_t Device, uint8_t Fn, uint8_t Register, double Value) override
    {
        engine_->host.WritePCI(Bus, Device, Fn, Register, Value);
    }
    int32_t ReadBase(double BaseAddr) override { return engine_->host.ReadBase(BaseAddr); }
    void WriteBase(int32_t BaseAddr, int32_t Value) override { engine_->host.WriteBase(BaseAddr, Value); }
    bool WaitForOK() override { return engine_->host.WaitForOK; }
    void WaitForOK(bool value) override { engine_->host.WaitForOK = value; }
    int32_t DeviceID() override { return toInt32(engine_->host.DeviceID); }
    void DeviceID(int32_t value) override { engine_->host.DeviceID = value; }
    double SMBusBaseAddress() override { return engine_->host.SMBusBaseAddress; }
    // Builds the port table from the new base (the ports declared before are kept).
    void SMBusBaseAddress(double value) override { engine_->host.BuildPortTable(value); }
    bool DevicePresent(uint8_t DeviceAddress) override;
    float FrameDelay() override { return engine_->bus.settings.FrameDelay; }
    void FrameDelay(float value) override { engine_->bus.SetFrameDelay(value); }
    void PortWrite(uint8_t DeviceAddress, uint8_t AddressPointer, uint8_t Data) override;
    uint8_t PortRead(uint8_t DeviceAddress, uint8_t AddressPointer) override;
    uint8_t DeviceAddress() override { return engine_->host.SMBusDeviceAddress; }
    void DeviceAddress(uint8_t value) override { engine_->host.SMBusDeviceAddress = value; }

    // How long PortWrite writes at least, and when it gives up whatever it reads back.
    static constexpr double kWriteVerifyTime = 0.1;
    static constexpr double kWriteGiveUpTime = 0.5;
    // How long the Intel controller's status is cleared at least, and at most.
    static constexpr double kIntelIdleTime = 0.001;
    static constexpr double kIntelIdleLimit = 0.1;
    // How long a read or write waits before it starts, and how long the ALi controller is given
    // to become ready.
    static constexpr double kHostWaitTime = 0.001;
    static constexpr double kPresenceWaitTime = 0.005;
    static constexpr double kALiReadyLimit = 0.005;
    // The read exports wait this many times 10 ms.
    static constexpr int32_t kReadWaitCount = 2;

private:
    // A controller register at base + offset, through the port table.
    int32_t in(int offset);
    void out(int offset, int32_t value);
    int32_t base() const;
    // The waits: HostWait5ms and IntelWaitIdle without the message loop, the others with a turn
    // of it each round.
    void HostWait5ms();
    void HostWait(double seconds);
    void ALiWaitReady();
    void IntelWaitIdle();
    // One byte-data read and one write on the controller (the engine is marked busy already).
    uint8_t hostRead(uint8_t address, uint8_t reg);
    void hostWrite(uint8_t address, uint8_t reg, uint8_t data);

    EnginePtr engine_;
};

class PrinterPort final : public KVNComPort06::_PrinterPort {
public:
    // Finds the ports, then makes SMBusProtocall, DataPort, StatusPort, ControlPort and EEPROM.
    // An error reaches the creator.
    explicit PrinterPort(EnginePtr engine);
    ~PrinterPort() override;

    bool LockPortOpen() override { return engine_->port.LockPortOpen; }
    void LockPortOpen(bool value) override { engine_->port.SetLockPortOpen(value); }
    uint8_t PrinterPortsDetected() override { return engine_->port.PrinterPortsDetected(); }
    uint8_t PortAddressIndex() override { return engine_->port.PortAddressIndex; }
    void PortAddressIndex(uint8_t value) override { engine_->port.SetPortAddressIndex(value); }
    std::shared_ptr<KVNComPort06::_EEPROM> EEPROM() override;
    void EEPROM(std::shared_ptr<KVNComPort06::_EEPROM> value) override { EEPROM_ = std::move(value); }
    uint8_t DeviceAddress() override { return engine_->bus.settings.DeviceAddress; }
    void DeviceAddress(uint8_t value) override { engine_->bus.settings.DeviceAddress = value; }
    Bool16 DataInverted() override { return engine_->bus.settings.DataInverted; }
    void DataInverted(Bool16 value) override { engine_->bus.SetDataInverted(value); }
    int32_t PortAddress() override { return engine_->port.PortAddress; }
    void PortAddress(int32_t value) override { engine_->port.SetPrinterPortAddress(value); }
    std::shared_ptr<KVNComPort06::_SMBusProtocall> SMBusProtocall() override { return SMBusProtocall_; }
    void SMBusProtocall(std::shared_ptr<KVNComPort06::_SMBusProtocall> value) override
    {
        SMBusProtocall_ = std::move(value);
    }
    std::shared_ptr<KVNComPort06::_DataPort> DataPort() override { return DataPort_; }
    void DataPort(std::shared_ptr<KVNComPort06::_DataPort> value) override { DataPort_ = std::move(value); }
    std::shared_ptr<KVNComPort06::_StatusPort> StatusPort() override { return StatusPort_; }
    void StatusPort(std::shared_ptr<KVNComPort06::_StatusPort> value) override { StatusPort_ = std::move(value); }
    std::shared_ptr<KVNComPort06::_ControlPort> ControlPort() override { return ControlPort_; }
    void ControlPort(std::shared_ptr<KVNComPort06::_ControlPort> value) override { ControlPort_ = std::move(value); }

private:
    EnginePtr engine_;
    std::shared_ptr<KVNComPort06::_SMBusProtocall> SMBusProtocall_;
    std::shared_ptr<KVNComPort06::_DataPort> DataPort_;
    std::shared_ptr<KVNComPort06::_StatusPort> StatusPort_;
    std::shared_ptr<KVNComPort06::_ControlPort> ControlPort_;
    std::shared_ptr<KVNComPort06::_EEPROM> EEPROM_;
};

class KVNComPort final : public KVNComPort06::_KVNComPort {
public:
    // Makes SMBus, USB and PrinterPort in this order. An error on the way shows the
    // "ComportClassInit Error" box; the object keeps the children made so far.
    explicit KVNComPort(EnginePtr engine);
    ~KVNComPort() override;

    std::shared_ptr<KVNComPort06::_PrinterPort> PrinterPort() override { return PrinterPort_; }
    void PrinterPort(std::shared_ptr<KVNComPort06::_PrinterPort> value) override { PrinterPort_ = std::move(value); }
    std::shared_ptr<KVNComPort06::_USB> USB() override { return USB_; }
    void USB(std::shared_ptr<KVNComPort06::_USB> value) override { USB_ = std::move(value); }
    std::shared_ptr<KVNComPort06::_SMBus> SMBus() override { return SMBus_; }
    void SMBus(std::shared_ptr<KVNComPort06::_SMBus> value) override { SMBus_ = std::move(value); }
    int16_t PortType() override { return PortType_; }
    void PortType(int16_t value) override { PortType_ = value; }

private:
    std::shared_ptr<KVNComPort06::_SMBus> SMBus_;
    std::shared_ptr<KVNComPort06::_USB> USB_;
    std::shared_ptr<KVNComPort06::_PrinterPort> PrinterPort_;
    int16_t PortType_ = 0;
};

// Makes an object of the named class (KVNComPort06::kClasses) on the engine; null for a name
// that is not one of them.
std::shared_ptr<com::Object> createObject(const std::string& className, EnginePtr engine);

}  // namespace qx::comport
