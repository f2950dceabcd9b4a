// A small driver for the machine's tests: device "\Device\TestDrv", link "\DosDevices\TestDrv".
// 0x222000 echoes its input (information: the smaller length), 0x222004 fails with an invalid
// parameter after writing 0xEE bytes (which must not reach the caller).
#include <cstring>

#include "platform/windows/kernel_api.h"

using namespace qx::kapi;

namespace {
// Set by IoCreateDevice in DriverEntry and used again by the unload routine to delete the same
// device.
DeviceObject* g_device = nullptr;

// Every dispatch path ends here, so each request is completed before the routine returns and the
// kernel's count of uncompleted requests stays at zero.
NTSTATUS complete(Irp* irp, NTSTATUS status, size_t information)
{
    irp->status = status;
    irp->information = information;
    IoCompleteRequest(irp, 0);
    return status;
}

NTSTATUS onCreate(DeviceObject*, Irp* irp) { return complete(irp, kStatusSuccess, 0); }
NTSTATUS onClose(DeviceObject*, Irp* irp) { return complete(irp, kStatusSuccess, 0); }

NTSTATUS onControl(DeviceObject*, Irp* irp)
{
    switch (irp->ioControlCode) {
    case 0x222000:
        // The buffered system buffer already holds the input, so reporting min(input, output)
        // bytes echoes it back; with 3 bytes in and 8 out, information is 3.
        return complete(irp, kStatusSuccess,
                        irp->inputBufferLength < irp->outputBufferLength ? irp->inputBufferLength
                                                                         : irp->outputBufferLength);
    case 0x222004:
        // The bytes go into the system buffer only; with a failure status the kernel copies none
        // of them to the caller.
        if (irp->systemBuffer) std::memset(irp->systemBuffer, 0xEE, irp->outputBufferLength);
        return complete(irp, kStatusInvalidParameter, irp->outputBufferLength);
    default: return complete(irp, kStatusInvalidParameter, 0);
    }
}

void onUnload(DriverObject*)
{
    // The link goes first, then the device, so after unloading both the device and link counts are
    // back to zero.
    IoDeleteSymbolicLink("\\DosDevices\\TestDrv");
    IoDeleteDevice(g_device);
}
}  // namespace

extern "C" NTSTATUS DriverEntry(DriverObject* driver, const char*)
{
    NTSTATUS status = IoCreateDevice(driver, 0, "\\Device\\TestDrv", kDeviceTypeUnknown, 0, false, &g_device);
    if (!succeeded(status)) return status;
    status = IoCreateSymbolicLink("\\DosDevices\\TestDrv", "\\Device\\TestDrv");
    if (!succeeded(status)) {
        // A failed link creation removes the device again, so a failed load leaves no device
        // behind.
        IoDeleteDevice(g_device);
        return status;
    }
    // Routines are installed only after both objects exist; IrpCleanup stays null and gets the
    // system's default answer.
    driver->majorFunction[IrpCreate] = onCreate;
    driver->majorFunction[IrpClose] = onClose;
    driver->majorFunction[IrpDeviceControl] = onControl;
    driver->driverUnload = onUnload;
    return kStatusSuccess;
}
