// KVNComPort06: the communications library's classes as its clients see them.
//
// The program includes this header without linking the library and creates the root object by
// name: qx::com::CreateObjectAs<KVNComPort06::_KVNComPort>("KVNComPort06.KVNComPort").
//
// Conventions: a property reads as Name() and is set as Name(value); object properties hand out
// std::shared_ptr (an empty pointer is an empty reference); failures are qx::AutomationError.
// Every setting marked "shared" is one value for the whole process, whichever object sets it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/bool16.h"
#include "common/variant.h"
#include "platform/com/com.h"

namespace KVNComPort06 {

class _DataPort;
class _StatusPort;
class _ControlPort;
class _EEPROM;
class _SMBusProtocall;
class _SMBus;
class _USB;
class _PrinterPort;

// One raw register of the parallel port in use (data at base, status at base + 1, control at
// base + 2). Each access claims the port and releases it after, unless LockPortOpen holds it.
class _DataPort : public qx::com::Object {
public:
    virtual uint8_t Value() = 0;
    virtual void Value(uint8_t value) = 0;
};

class _StatusPort : public qx::com::Object {
public:
    virtual uint8_t Value() = 0;
    virtual void Value(uint8_t value) = 0;
};

class _ControlPort : public qx::com::Object {
public:
    virtual uint8_t Value() = 0;
    virtual void Value(uint8_t value) = 0;
};

// The bit-banged SMBus on the parallel port. DeviceAddress arguments are the 8-bit form with the
// read/write bit clear; reads set bit 0 themselves. Bus-level failures never fail a call.
class _SMBusProtocall : public qx::com::Object {
public:
    virtual int16_t FinalPEC() = 0;
    virtual void FinalPEC(int16_t value) = 0;
    virtual bool ArbitrationOn() = 0;  // shared
    virtual void ArbitrationOn(bool value) = 0;
    virtual int16_t MaxArbitrationDenials() = 0;  // shared
    virtual void MaxArbitrationDenials(int16_t value) = 0;
    virtual bool BlockWriteWaitAck() = 0;
    virtual void BlockWriteWaitAck(bool value) = 0;
    virtual bool ActAsMaster() = 0;  // shared, stored only
    virtual void ActAsMaster(bool value) = 0;
    virtual bool VideoSoftware() = 0;  // shared
    virtual void VideoSoftware(bool value) = 0;
    virtual void WriteWord(uint8_t DeviceAddress, uint8_t AddressPointer, float Value) = 0;
    virtual float ReadWord(uint8_t DeviceAddress, uint8_t AddressPointer) = 0;
    virtual void ShortWrite(uint8_t DeviceAddress, uint8_t Data) = 0;
    virtual uint8_t ShortRead(uint8_t DeviceAddress) = 0;
    // Waits up to Timeout seconds for a device to pull SDA low: true when one did.
    virtual bool WaitAck(uint8_t Timeout) = 0;
    virtual bool RelativeDelayOn() = 0;  // shared
    virtual void RelativeDelayOn(bool value) = 0;
    virtual float FrameDelay() = 0;  // shared; kept within 0..1e10
    virtual void FrameDelay(float value) = 0;
    virtual float Delay() = 0;  // shared
    virtual void Delay(float value) = 0;
    virtual bool RepeatedStart() = 0;  // shared
    virtual void RepeatedStart(bool value) = 0;
    // Raw byte access, limited to the three registers of the port in use.
    virtual void Portout(int32_t CurrentPortAddress, uint8_t Value) = 0;
    virtual uint8_t Portin(int32_t CurrentPortAddress) = 0;
    virtual uint8_t AddressPointer() = 0;  // shared, stored only
    virtual void AddressPointer(uint8_t value) = 0;
    virtual uint8_t BitsToStayHigh() = 0;  // shared
    virtual void BitsToStayHigh(uint8_t value) = 0;
    virtual bool ThereWasNoAck() = 0;  // shared, stored only
    virtual void ThereWasNoAck(bool value) = 0;
    virtual int32_t PortAddress() = 0;  // shared
    virtual void PortAddress(int32_t value) = 0;
    virtual uint8_t DeviceAddress() = 0;  // shared
    virtual void DeviceAddress(uint8_t value) = 0;
    // True (-1) selects the inverted wiring, False (0) the plain one; another value is stored
    // and changes nothing.
    virtual qx::Bool16 DataInverted() = 0;  // shared
    virtual void DataInverted(qx::Bool16 value) = 0;
    virtual bool CheckForAck() = 0;  // shared, stored only
    virtual void CheckForAck(bool value) = 0;
    virtual uint8_t OrBits() = 0;  // shared
    virtual void OrBits(uint8_t value) = 0;
    virtual void Ack() = 0;
    virtual uint8_t PortRead(uint8_t DeviceAddress, uint8_t AddressPointer) = 0;
    virtual void NAck() = 0;
    virtual void MAck() = 0;
    virtual void PortWrite(uint8_t DeviceAddress, uint8_t AddressPointer, uint8_t Data) = 0;
    virtual void PreStart() = 0;
    virtual float ReadData() = 0;
    virtual void StartBit() = 0;
    virtual void StopBit() = 0;
    virtual void WriteData(float& Data) = 0;
    virtual int16_t Detect(int16_t port) = 0;
    virtual int16_t TotalSpeed() = 0;
    virtual void TotalSpeed(int16_t value) = 0;
    // Block transfers on DeviceAddress. BlockRead (command 0xA1) reads 32 bytes into the buffer
    // that GetBlockReadData copies; its arguments are ignored and its result is empty.
    // BlockWrite (command 0xA0) sends Data elements 3 to ByteCount + 2; ByteCount (at most 32),
    // the array and every element (0 to 255) are checked before anything is sent.
    virtual qx::Variant BlockRead(uint8_t HighByte, uint8_t LowByte) = 0;
    virtual void BlockWrite(uint8_t ByteCount, const qx::Variant& Data) = 0;
    virtual bool PECOK() = 0;
    virtual void PECOK(bool value) = 0;
    virtual qx::Variant GetBlockReadData() = 0;
    virtual bool UsePEC() = 0;
    virtual void UsePEC(bool value) = 0;
    virtual qx::Variant GetPECData() = 0;

    // SMBusProtocallError(ErrorNumber, ErrorDescription): 1 when a block read's count was not 32,
    // 2 when a transfer gave up after MaxArbitrationDenials back-offs (only with ArbitrationOn).
    virtual qx::com::Event<int16_t, std::string>& SMBusProtocallError() = 0;
};

// The motherboard's SMBus host controller. DeviceAddress arguments are the 7-bit form.
class _SMBus : public qx::com::Object {
public:
    virtual std::string GetChipsetINFO() = 0;
    virtual double ReadPCI(uint8_t Bus, uint8_t Device, uint8_t Fn, uint8_t Register) = 0;
    virtual void WritePCI(uint8_t Bus, uint8_t Device, uint8_t Fn, uint8_t Register, double Value) = 0;
    virtual int32_t ReadBase(double BaseAddr) = 0;
    virtual void WriteBase(int32_t BaseAddr, int32_t Value) = 0;
    virtual bool WaitForOK() = 0;  // stored only
    virtual void WaitForOK(bool value) = 0;
    virtual int32_t DeviceID() = 0;
    virtual void DeviceID(int32_t value) = 0;
    virtual double SMBusBaseAddress() = 0;
    virtual void SMBusBaseAddress(double value) = 0;
    virtual bool DevicePresent(uint8_t DeviceAddress) = 0;
    virtual float FrameDelay() = 0;  // shared with the parallel-port side
    virtual void FrameDelay(float value) = 0;
    virtual void PortWrite(uint8_t DeviceAddress, uint8_t AddressPointer, uint8_t Data) = 0;
    virtual uint8_t PortRead(uint8_t DeviceAddress, uint8_t AddressPointer) = 0;
    virtual uint8_t DeviceAddress() = 0;  // its own value, stored only
    virtual void DeviceAddress(uint8_t value) = 0;
};

// The board memory on the parallel-port SMBus (16-bit byte addresses) at the shared
// DeviceAddress. Its frames report nothing: an absent memory reads 0xFF, and a frame that gave up
// returns quietly.
class _EEPROM : public qx::com::Object {
public:
    virtual float FrameDelay() = 0;  // shared
    virtual void FrameDelay(float value) = 0;
    virtual int16_t Delay() = 0;  // this object's own, stored only
    virtual void Delay(int16_t value) = 0;
    virtual bool RelativeDelayOn() = 0;  // shared
    virtual void RelativeDelayOn(bool value) = 0;
    virtual void SetAddress(uint8_t HighByte, uint8_t LowByte) = 0;
    virtual uint8_t ReadByte(uint8_t HighByte, uint8_t LowByte) = 0;
    virtual void WriteByte(uint8_t HighByte, uint8_t LowByte, uint8_t Data) = 0;
    // False, whether or not the frame was sent.
    virtual bool PageErase(uint8_t CommandByte, uint8_t HighByte, uint8_t LowByte) = 0;
    virtual uint8_t DeviceAddress() = 0;  // shared
    virtual void DeviceAddress(uint8_t value) = 0;
    virtual void SetEEPROMAddress(uint8_t HighByte, uint8_t LowByte) = 0;
    // Sends CommandByte to the device at DeviceAddress (not the shared address).
    virtual void SingleCommand(uint8_t DeviceAddress, uint8_t CommandByte) = 0;

    // EEPROMError(ErrorNumber, ErrorDescription).
    virtual qx::com::Event<int16_t, std::string>& EEPROMError() = 0;
};

class _USB : public qx::com::Object {
public:
    virtual void OpenUSBPort() = 0;
    virtual void CloseUSBPort() = 0;
};

class _PrinterPort : public qx::com::Object {
public:
    virtual bool LockPortOpen() = 0;  // shared
    virtual void LockPortOpen(bool value) = 0;
    virtual uint8_t PrinterPortsDetected() = 0;
    virtual uint8_t PortAddressIndex() = 0;  // shared
    virtual void PortAddressIndex(uint8_t value) = 0;
    // Reading gives a new EEPROM object when the property holds none.
    virtual std::shared_ptr<_EEPROM> EEPROM() = 0;
    virtual void EEPROM(std::shared_ptr<_EEPROM> value) = 0;
    virtual uint8_t DeviceAddress() = 0;  // shared
    virtual void DeviceAddress(uint8_t value) = 0;
    virtual qx::Bool16 DataInverted() = 0;  // shared
    virtual void DataInverted(qx::Bool16 value) = 0;
    virtual int32_t PortAddress() = 0;  // shared
    virtual void PortAddress(int32_t value) = 0;
    virtual std::shared_ptr<_SMBusProtocall> SMBusProtocall() = 0;
    virtual void SMBusProtocall(std::shared_ptr<_SMBusProtocall> value) = 0;
    virtual std::shared_ptr<_DataPort> DataPort() = 0;
    virtual void DataPort(std::shared_ptr<_DataPort> value) = 0;
    virtual std::shared_ptr<_StatusPort> StatusPort() = 0;
    virtual void StatusPort(std::shared_ptr<_StatusPort> value) = 0;
    virtual std::shared_ptr<_ControlPort> ControlPort() = 0;
    virtual void ControlPort(std::shared_ptr<_ControlPort> value) = 0;
};

// The root: one door to each medium.
class _KVNComPort : public qx::com::Object {
public:
    virtual std::shared_ptr<_PrinterPort> PrinterPort() = 0;
    virtual void PrinterPort(std::shared_ptr<_PrinterPort> value) = 0;
    virtual std::shared_ptr<_USB> USB() = 0;
    virtual void USB(std::shared_ptr<_USB> value) = 0;
    virtual std::shared_ptr<_SMBus> SMBus() = 0;
    virtual void SMBus(std::shared_ptr<_SMBus> value) = 0;
    virtual int16_t PortType() = 0;  // stored only: 1 printer port, 0 motherboard SMBus
    virtual void PortType(int16_t value) = 0;
};

// The library's classes: ProgID "KVNComPort06." + className.
struct ClassIdentity {
    const char* className;
    const char* classId;
    const char* interfaceName;
    const char* interfaceId;
    const char* eventInterfaceName;  // "" when the class raises no events
    const char* eventInterfaceId;
};

inline constexpr const char* kLibraryName = "KVNComPort06";

inline constexpr std::array<ClassIdentity, 9> kClasses{{
    {"KVNComPort", "468844FF-A7FA-4449-B26F-396E709922A8", "_KVNComPort", "94366C68-DEC0-48AB-B339-5C3A519F9C89", "",
     ""},
    {"PrinterPort", "87888FD3-BFA8-40D2-AAFD-3C6C9E1C251B", "_PrinterPort", "B8D76A1D-F756-4DDE-90D7-0807DF12B705", "",
     ""},
    {"SMBusProtocall", "72F4FEA4-6D87-48EE-89D4-9B1264DEA94D", "_SMBusProtocall",
     "3A421137-E423-4A06-A977-4E197A7FD330", "__SMBusProtocall", "DA4A6023-3730-48AB-A73E-337B7ECF25C8"},
    {"SMBus", "5202F9A2-9873-4AAB-92C4-1416DC730AA9", "_SMBus", "0D386B8B-59C1-435E-A69E-D37EC59681D5", "", ""},
    {"DataPort", "C8380E05-A9F1-436E-AAA0-E644F1E4C0B8", "_DataPort", "051D4F36-831F-4156-85EB-8382D10D8DAF", "", ""},
    {"StatusPort", "E51A6B76-6DE4-4E09-9335-C06850406D50", "_StatusPort", "6DE7A7A9-9502-4BBD-ACAD-EC8E47168CD9", "",
     ""},
    {"ControlPort", "1EAE847D-A513-41F7-BCA1-4AA24F9D618E", "_ControlPort", "AD288DB5-8B80-4992-BFB3-30F71488138D", "",
     ""},
    {"EEPROM", "48D52DED-FED9-45BD-B932-FB313631FD53", "_EEPROM", "7F9A197C-FE56-4C6F-B37E-9FAB2EFFBF70", "__EEPROM",
     "631AD3E0-BBF9-4DFE-92F9-AFABBB9815CC"},
    {"USB", "53F6979D-54A8-4AF9-9600-7E417CE90A5F", "_USB", "F8B70BAA-E661-4D09-AB5F-02E06BC19977", "", ""},
}};

}  // namespace KVNComPort06
