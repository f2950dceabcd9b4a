// KVNMbComms: port input and output for the calling process and the byte transfers of the
// Intel-style and ALi-style SMBus host controllers. The library is bound by name ("KVNMbComms",
// the file libKVNMbComms.so) and its functions are looked up by these names.
//
// Loading: whoever loads the library calls QxLibraryMain(kProcessAttach) once after loading it
// (qx::com::Library does); a result of 0 means the library refuses to load (the driver could not
// be installed or the ports could not be opened) and must be unloaded again. The library runs its
// process detach by itself when it is unloaded or the process ends. Further attach calls only count
// loads; a detach call undoes one.
//
// Port arguments use their low 16 bits; byte and word outputs use the low 8 or 16 bits of the
// value. A port the process may not use raises qx::portio::ProtectionFault (an
// qx::AutomationError, number 70) instead of the processor's fault.
#pragma once

#include <cstdint>

extern "C" {

inline constexpr uint32_t kProcessDetach = 0;
inline constexpr uint32_t kProcessAttach = 1;
inline constexpr uint32_t kThreadAttach = 2;
inline constexpr uint32_t kThreadDetach = 3;

// The library's load and unload routine; 0 refuses the load.
int32_t QxLibraryMain(uint32_t reason);

// Declaring and handing back ports: always 1, nothing else happens.
int32_t AddMultiPort(int32_t port, int32_t count);
int32_t RemovePort(int32_t port);

// Port input (byte sign-extended, word zero-extended, double word as read) and output (result 0).
int32_t QelInp(int32_t port);
int32_t QelOutp(int32_t port, int32_t value);
int32_t QelInpw(int32_t port);
int32_t QelOutpw(int32_t port, int32_t value);
int32_t QelInpd(int32_t port);
int32_t QelOutpd(int32_t port, int32_t value);

// Port output and input done by the driver (size 1, 2 or 4); non-zero on success.
int32_t IssuePortVal(uint16_t port, uint32_t value, uint8_t size);
int32_t ReclaimPortVal(uint16_t port, uint32_t* result, uint8_t size);

// Byte-data read and write of the host controller at `base`; `address` is the 8-bit SMBus address
// with the read bit in bit 0. Reads wait count x 10 ms and return the data register sign-extended;
// writes return 0 at once.
int32_t MBByteRead71138086(int32_t base, int32_t command, int32_t address, int32_t count);
int32_t MBByteWrite71138086(int32_t base, int32_t command, int32_t address, int32_t data);
int32_t MBByteRead153310B9(int32_t base, int32_t command, int32_t address, int32_t count);
int32_t MBByteWrite153310B9(int32_t base, int32_t command, int32_t address, int32_t data);

}  // extern "C"
