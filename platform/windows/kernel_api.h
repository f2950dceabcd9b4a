// What a kernel driver sees of the simulated kernel: its driver object with the dispatch table,
// requests (buffered transfer), device and symbolic-link objects, non-cached memory, the calling
// process, the x86 I/O permission map routines and kernel-mode port access.
//
// A driver is a shared object built against libqx_windows.so. It exports
//     extern "C" NTSTATUS DriverEntry(qx::kapi::DriverObject* driver, const char* registryPath);
// which the kernel runs when the driver's service starts. Every routine below acts on the
// kernel that called into the driver (its entry, dispatch or unload routine).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::kapi {

using NTSTATUS = int32_t;

inline constexpr NTSTATUS kStatusSuccess = 0;
inline constexpr NTSTATUS kStatusInvalidParameter = static_cast<NTSTATUS>(0xC000000D);
inline constexpr NTSTATUS kStatusInvalidDeviceRequest = static_cast<NTSTATUS>(0xC0000010);
inline constexpr NTSTATUS kStatusAccessDenied = static_cast<NTSTATUS>(0xC0000022);
inline constexpr NTSTATUS kStatusObjectNameNotFound = static_cast<NTSTATUS>(0xC0000034);
inline constexpr NTSTATUS kStatusObjectNameCollision = static_cast<NTSTATUS>(0xC0000035);
inline constexpr NTSTATUS kStatusInvalidImageFormat = static_cast<NTSTATUS>(0xC000007B);
inline constexpr NTSTATUS kStatusInsufficientResources = static_cast<NTSTATUS>(0xC000009A);

constexpr bool succeeded(NTSTATUS status) { return status >= 0; }

// The device type of devices that belong to no system class.
inline constexpr uint32_t kDeviceTypeUnknown = 0x22;

// An I/O-control code: device type, function, transfer method (0 buffered), required access (0 any).
constexpr uint32_t ioControlCode(uint32_t deviceType, uint32_t function, uint32_t method = 0, uint32_t access = 0)
{
    return (deviceType << 16) | (access << 14) | (function << 2) | method;
}

enum IrpMajor : uint8_t { IrpCreate = 0, IrpClose = 1, IrpCleanup = 2, IrpDeviceControl = 3, IrpMajorCount = 4 };

// A request. For device control the transfer is buffered: one system buffer of
// max(input, output) bytes holds the input on entry; on success the kernel copies `information`
// bytes of it (at most the output length) back to the caller's output buffer.
struct Irp {
    uint8_t majorFunction = IrpCreate;
    uint32_t ioControlCode = 0;
    uint32_t inputBufferLength = 0;
    uint32_t outputBufferLength = 0;
    void* systemBuffer = nullptr;
    NTSTATUS status = kStatusSuccess;
    size_t information = 0;
    bool completed = false;  // set by IoCompleteRequest
};

struct DeviceObject;  // the kernel's; drivers keep pointers only
struct Process;       // the calling process, for the I/O permission routines

struct DriverObject;
using DispatchRoutine = NTSTATUS (*)(DeviceObject* device, Irp* irp);
using UnloadRoutine = void (*)(DriverObject* driver);

struct DriverObject {
    DispatchRoutine majorFunction[IrpMajorCount] = {};  // null: the system's default answer
    UnloadRoutine driverUnload = nullptr;
    void* kernelPrivate = nullptr;  // the kernel's record of the driver
};

using DriverEntryRoutine = NTSTATUS (*)(DriverObject* driver, const char* registryPath);
inline constexpr const char* kDriverEntryName = "DriverEntry";

extern "C" {

// Creates a named device ("\Device\Name") of the driver; names are compared without regard to case.
NTSTATUS IoCreateDevice(DriverObject* driver, size_t extensionSize, const char* name, uint32_t deviceType,
                        uint32_t characteristics, bool exclusive, DeviceObject** device);
void IoDeleteDevice(DeviceObject* device);
// Creates a symbolic link ("\DosDevices\Name") to a device name, and deletes one.
NTSTATUS IoCreateSymbolicLink(const char* linkName, const char* deviceName);
NTSTATUS IoDeleteSymbolicLink(const char* linkName);
// Ends a request; its status and information go back to the caller.
void IoCompleteRequest(Irp* irp, int priorityBoost);
// The process in whose context the current request runs (null in the system's context).
Process* IoGetCurrentProcess();

// Non-cached memory; null when it cannot be had.
void* MmAllocateNonCachedMemory(size_t bytes);
void MmFreeNonCachedMemory(void* address, size_t bytes);

// Makes the process's user-mode port instructions use I/O permission map 1 (enable 1) or no map
// (enable 0: every port refused).
int Ke386IoSetAccessProcess(Process* process, int enable);
// Loads a copy of an 8 KB permission map (a set bit denies its port) as map `index` (only 1 exists).
int Ke386SetIoAccessMap(int index, const void* map);

// Port access in kernel mode (no permission map applies).
uint8_t READ_PORT_UCHAR(uint16_t port);
uint16_t READ_PORT_USHORT(uint16_t port);
uint32_t READ_PORT_ULONG(uint16_t port);
void WRITE_PORT_UCHAR(uint16_t port, uint8_t value);
void WRITE_PORT_USHORT(uint16_t port, uint16_t value);
void WRITE_PORT_ULONG(uint16_t port, uint32_t value);

// Interrupts off and on again on the current processor.
void KeDisableInterrupts();
void KeEnableInterrupts();

}  // extern "C"

}  // namespace qx::kapi
