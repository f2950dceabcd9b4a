// The parallel-port kit (libparport2k.so): the operations the communications library binds by
// name. Port numbers are 1-based. The functions are C++ underneath: a failure is thrown as
// qx::AutomationError (for example byte output or input on a port that is not claimed).
#pragma once

#include <cstdint>

extern "C" {

// Number of parallel ports.
int32_t GetParallelPortCount();
// Fills record[1] with the base I/O address of port n when record[0] is 12; non-zero on success.
int32_t GetParallelPortInfo(int32_t portNumber, int32_t* record);
// Claims port n for this process; non-zero when claimed. The second argument is the kit's own
// (the communications library passes -1).
int32_t ClaimParallelPort(uint8_t portNumber, int32_t timeout);
// Releases port n.
int32_t ReleaseParallelPort(int32_t portNumber);
// Writes a byte to an I/O address of a claimed port.
void OutByte(int32_t address, int32_t value);
// Reads a byte from an I/O address of a claimed port (the low 8 bits of the result).
int32_t InByte(int32_t address);
}
