// The registers of the two kinds of motherboard SMBus host controller, as offsets from the
// controller's I/O base, with the values the library writes to them and the status bits it reads.
// KVNMbComms's byte transfers and KVNComPort06's SMBus class both drive the controllers through
// this one layout.
#pragma once

#include <cstdint>

namespace qx::mbcomms::host_registers {

// Intel-style controller.
namespace intel {
inline constexpr int32_t kStatus = 0;
inline constexpr int32_t kControl = 2;
inline constexpr int32_t kCommand = 3;
inline constexpr int32_t kAddress = 4;  // the slave address with the read bit in bit 0
inline constexpr int32_t kData0 = 5;
inline constexpr int32_t kData1 = 6;

inline constexpr uint8_t kClearStatus = 0x1F;    // written to the status: clears its bits
inline constexpr uint8_t kStartByteData = 0x48;  // written to the control: start, byte-data protocol
inline constexpr uint8_t kDone = 0x02;           // status: the transaction has ended
inline constexpr uint8_t kPresenceMask = 0xFD;   // status bits other than done: any set, nobody answered
}  // namespace intel

// ALi-style controller.
namespace ali {
inline constexpr int32_t kStatus = 0;
inline constexpr int32_t kProtocol = 1;
inline constexpr int32_t kStart = 2;    // any write starts the transaction
inline constexpr int32_t kAddress = 3;  // the slave address with the read bit in bit 0
inline constexpr int32_t kData = 4;
inline constexpr int32_t kCommand = 7;

inline constexpr uint8_t kClearStatus = 0xF0;    // written to the status: clears its bits
inline constexpr uint8_t kByteData = 0x20;       // written to the protocol: byte-data protocol
inline constexpr uint8_t kStartTransfer = 0x00;  // what the byte transfers write to the start
inline constexpr uint8_t kStartPresence = 0xFF;  // what the presence test writes to the start
inline constexpr uint8_t kReady = 0x10;          // status: the controller is ready
inline constexpr uint8_t kPresenceMask = 0xE0;   // status error bits: any set, nobody answered
}  // namespace ali

}  // namespace qx::mbcomms::host_registers
