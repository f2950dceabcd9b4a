// The Xamio kernel driver: lets processes execute port instructions themselves (it gives each
// process that asks an all-open I/O permission map of its own and takes it away again) and does
// single port reads and writes in kernel mode. A process holds at most one map: a second grant
// replaces it, a revoke frees it, and it goes when the process's handle to the device closes.
// Map 1 is one for the whole machine: it is all-open while any process holds a map, and closed
// again when the last map goes.
#include "mbcomms/driver/xamio.h"

#include <cstring>
#include <utility>
#include <vector>

using namespace qx::kapi;
using namespace qx::xamio;

namespace {

DeviceObject* g_device = nullptr;
// The map each process holds.
std::vector<std::pair<Process*, uint8_t*>> g_maps;

std::pair<Process*, uint8_t*>* mapOf(Process* process)
{
    for (auto& m : g_maps)
        if (m.first == process) return &m;
    return nullptr;
}

// Copies the request's input into a zeroed record; false when the input is shorter than a record.
bool takeRecord(const Irp* irp, uint8_t record[kPortRecordBytes])
{
    std::memset(record, 0, kPortRecordBytes);
    if (irp->inputBufferLength < kPortRecordBytes || !irp->systemBuffer) return false;
    std::memcpy(record, irp->systemBuffer, kPortRecordBytes);
    return true;
}

void openPorts(Irp* irp)
{
    uint8_t* map = static_cast<uint8_t*>(MmAllocateNonCachedMemory(kIoMapBytes));
    if (!map) {
        irp->status = kStatusInsufficientResources;
        return;
    }
    std::memset(map, 0, kIoMapBytes);
    Process* caller = IoGetCurrentProcess();
    if (auto* held = mapOf(caller)) {
        MmFreeNonCachedMemory(held->second, kIoMapBytes);  // a second grant replaces the first map
        held->second = map;
    } else {
        g_maps.emplace_back(caller, map);
    }
    Ke386IoSetAccessProcess(caller, 1);
    Ke386SetIoAccessMap(1, map);
}

// Takes the process's map away and frees it; other processes keep theirs. Map 1 closes when no
// process holds a map any more.
void revoke(Process* process)
{
    auto* held = mapOf(process);
    if (!held) return;
    uint8_t* map = held->second;
    std::erase_if(g_maps, [process](const auto& m) { return m.first == process; });
    Ke386IoSetAccessProcess(process, 0);
    if (g_maps.empty()) {
        std::memset(map, 0xFF, kIoMapBytes);  // map 1 must not stay all-open for anyone
        Ke386SetIoAccessMap(1, map);
    }
    MmFreeNonCachedMemory(map, kIoMapBytes);
}

void readPort(Irp* irp)
{
    uint8_t record[kPortRecordBytes];
    if (!takeRecord(irp, record)) {
        irp->status = kStatusInvalidParameter;
        return;
    }
    PortRecord r = decode(record);
    switch (r.size) {
    case 1:
        KeDisableInterrupts();
        r.value = READ_PORT_UCHAR(r.port);
        KeEnableInterrupts();
        break;
    case 2:
        KeDisableInterrupts();
        r.value = READ_PORT_USHORT(r.port);
        KeEnableInterrupts();
        break;
    case 4:
        KeDisableInterrupts();
        r.value = READ_PORT_ULONG(r.port);
        KeEnableInterrupts();
        break;
    default: irp->status = kStatusInvalidParameter; break;
    }
    const size_t n = irp->outputBufferLength < 4 ? irp->outputBufferLength : 4;
    uint8_t value[4];
    for (int i = 0; i < 4; ++i) value[i] = static_cast<uint8_t>(r.value >> (8 * i));
    std::memcpy(irp->systemBuffer, value, n);
    irp->information = n;
}

void writePort(Irp* irp)
{
    uint8_t record[kPortRecordBytes];
    if (!takeRecord(irp, record)) {
        irp->status = kStatusInvalidParameter;
        return;
    }
    const PortRecord r = decode(record);
    switch (r.size) {
    case 1:
        KeDisableInterrupts();
        WRITE_PORT_UCHAR(r.port, static_cast<uint8_t>(r.value));
        KeEnableInterrupts();
        break;
    case 2:
        KeDisableInterrupts();
        WRITE_PORT_USHORT(r.port, static_cast<uint16_t>(r.value));
        KeEnableInterrupts();
        break;
    case 4:
        KeDisableInterrupts();
        WRITE_PORT_ULONG(r.port, r.value);
        KeEnableInterrupts();
        break;
    default: irp->status = kStatusInvalidParameter; break;
    }
}

NTSTATUS onCreate(DeviceObject*, Irp* irp)
{
    irp->status = kStatusSuccess;
    irp->information = 0;
    IoCompleteRequest(irp, 0);
    return kStatusSuccess;
}

NTSTATUS onDeviceControl(DeviceObject*, Irp* irp)
{
    irp->status = kStatusSuccess;
    irp->information = 0;
    switch (irp->ioControlCode) {
    case kIoctlVersion:
        if (irp->inputBufferLength != 0) {
            const size_t n = irp->outputBufferLength < 4 ? irp->outputBufferLength : 4;
            const uint8_t value[4] = {static_cast<uint8_t>(kVersion), 0, 0, 0};
            std::memcpy(irp->systemBuffer, value, n);
            irp->information = n;
        }
        break;
    case kIoctlOpenPorts: openPorts(irp); break;
    case kIoctlClosePorts: revoke(IoGetCurrentProcess()); break;
    case kIoctlReadPort: readPort(irp); break;
    case kIoctlWritePort: writePort(irp); break;
    default: irp->status = kStatusInvalidParameter; break;
    }
    const NTSTATUS status = irp->status;
    IoCompleteRequest(irp, 0);
    return status;
}

// The caller's handle to the device closes (it unloaded, or it ended without unloading): what it
// was granted goes with it.
NTSTATUS onCleanup(DeviceObject*, Irp* irp)
{
    revoke(IoGetCurrentProcess());
    irp->status = kStatusSuccess;
    irp->information = 0;
    IoCompleteRequest(irp, 0);
    return kStatusSuccess;
}

void onUnload(DriverObject*)
{
    IoDeleteSymbolicLink(kUnloadLinkName);
    IoDeleteDevice(g_device);  // even when the link could not be deleted
    g_device = nullptr;
    while (!g_maps.empty()) revoke(g_maps.front().first);
}

}  // namespace

extern "C" NTSTATUS DriverEntry(DriverObject* driver, const char*)
{
    NTSTATUS status = IoCreateDevice(driver, 0, kDeviceName, kDeviceTypeUnknown, 0, false, &g_device);
    if (!succeeded(status)) return status;
    status = IoCreateSymbolicLink(kLinkName, kDeviceName);
    if (!succeeded(status)) {
        IoDeleteDevice(g_device);
        g_device = nullptr;
        return status;
    }
    driver->majorFunction[IrpCreate] = onCreate;
    driver->majorFunction[IrpDeviceControl] = onDeviceControl;
    driver->majorFunction[IrpCleanup] = onCleanup;
    driver->driverUnload = onUnload;
    return kStatusSuccess;
}
