/*
 * Carries each register read and write over one of two roads, the parallel-port engine when
 * Link_Is_Printer_Port is 1 and the motherboard SMBus host otherwise. Each call holds a
 * LinkBusyScope while it runs, so the nested calls made by the write hooks are counted too. The
 * communications object is created at first need and kept in the program state.
 */
#include "evalapp/link/register_link.h"

#include "common/errors.h"
#include "common/rounding.h"
#include "platform/com/com.h"

namespace qx::app {

using com::present;

std::shared_ptr<KVNComPort06::_KVNComPort> RegisterLink::Com_Link()
{
    if (!s_.Com_Link) s_.Com_Link = com::CreateObjectAs<KVNComPort06::_KVNComPort>(kComLinkProgId);
    return s_.Com_Link;
}

std::shared_ptr<KVNComPort06::_SMBusProtocall> RegisterLink::PrinterProtocol()
{
    // Each child goes through present, so an empty PrinterPort or SMBusProtocall fails by name
    // instead of being used.
    auto port = present(Com_Link()->PrinterPort(), "PrinterPort");
    return present(port->SMBusProtocall(), "SMBusProtocall");
}

std::shared_ptr<KVNComPort06::_SMBus> RegisterLink::motherboardHost() { return present(Com_Link()->SMBus(), "SMBus"); }

int16_t RegisterLink::readRegister(int16_t address)
{
    LinkBusyScope busy{calls_};
    s_.Reg_Address = address;
    uint8_t value = 0;
    if (s_.Link_Is_Printer_Port == 1) {
        auto engine = PrinterProtocol();
        value = engine->PortRead(toByte(s_.Dev_Address), toByte(address));
    } else {
        auto host = motherboardHost();
        value = host->PortRead(toByte(s_.Dev_Address), toByte(address));
    }
    // Set only after the port read returns, so a failing read leaves the previous byte here while
    // Reg_Address already names the new register.
    s_.Reg_Read_Value = value;
    return value;
}

void RegisterLink::writeRegister(int16_t address, int16_t value)
{
    LinkBusyScope busy{calls_};
    // Only the low byte reaches the bus: value 0x1A5 sends 0xA5, while Reg_Write_Value keeps
    // 0x1A5.
    const auto data = static_cast<uint8_t>(value & 0xFF);
    s_.Reg_Address = address;
    s_.Reg_Write_Value = value;
    const uint8_t reg = toByte(address);
    if (s_.Link_Is_Printer_Port == 1) {
        auto engine = PrinterProtocol();
        engine->PortWrite(toByte(s_.Dev_Address), reg, data);
    } else {
        auto host = motherboardHost();
        host->PortWrite(toByte(s_.Dev_Address), reg, data);
    }
    hooks_.Track_Register_Change(reg);
    hooks_.FollowRegisterWrite(reg);
    hooks_.Track_PWM_Manual(reg, data);
    // The hooks read other registers; the fields name the register written again.
    s_.Reg_Address = address;
    s_.Reg_Write_Value = value;
}

void RegisterLink::Send_Byte(uint8_t DeviceAddress, uint8_t Data)
{
    LinkBusyScope busy{calls_};
    PrinterProtocol()->ShortWrite(DeviceAddress, Data);
}

uint8_t RegisterLink::Receive_Byte(uint8_t DeviceAddress)
{
    LinkBusyScope busy{calls_};
    return PrinterProtocol()->ShortRead(DeviceAddress);
}

}  // namespace qx::app
