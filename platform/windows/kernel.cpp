/*
 * Implements a simulated kernel that loads driver images as shared libraries, keeps their device
 * objects, symbolic links and non-cached blocks, and delivers requests to them. loadDriver runs
 * the image's entry routine, which calls back through the exported routines at the bottom. Those
 * routines find their kernel through a thread-local context that EnterDriver sets around each call
 * into driver code. openDevice, deviceControl and closeDevice build an Irp, dispatch it through
 * the driver's major-function table and keep the device's open count. Device and link names are
 * compared with ASCII letters folded to upper case.
 */
#include "platform/windows/kernel.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/windows/windows.h"

namespace qx::win {

using namespace qx::kapi;

// Only the ASCII letters a to z change. Every other byte, including non-ASCII, is kept as it is.
std::string upperCase(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool equalNoCase(std::string_view a, std::string_view b) { return upperCase(a) == upperCase(b); }

// An exact lstat is tried first, then a case-blind scan of the leaf's directory. Example:
// "d/DRV.SO" becomes "d/drv.so" when that entry exists. Only the last component is matched this
// way. When nothing matches, the path comes back unchanged, so the caller's stat reports it
// missing.
std::string existingCase(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return path;
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string found = path;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (equalNoCase(e->d_name, leaf)) {
                found = dir + "/" + e->d_name;
                break;
            }
        ::closedir(d);
    }
    return found;
}

namespace {
// Sets the context for a call into a driver and puts the previous one back after.
class EnterDriver {
public:
    // The previous context is restored in the destructor, so the outer context survives both
    // nested entries and exceptions thrown from driver code.
    EnterDriver(Kernel* kernel, Process* process) : saved_(Kernel::current()) { Kernel::current() = {kernel, process}; }
    ~EnterDriver() { Kernel::current() = saved_; }

private:
    Kernel::Context saved_;
};
}  // namespace

Kernel::Context& Kernel::current()
{
    // Each thread has its own context, so a driver routine finds the kernel that called it on the
    // same thread.
    static thread_local Context context;
    return context;
}

// The kernel's permission map starts all-denying until a driver loads one.
Kernel::Kernel(portio::Backend& ports) : ports_(&ports), map1_(portio::closedIoMap()) {}

Kernel::~Kernel()
{
    // Power off: images are unmapped without their unload routines.
    for (auto& d : drivers_)
        if (d->image) ::dlclose(d->image);
}

NTSTATUS Kernel::loadDriver(const std::string& serviceName, const std::string& imagePath, LoadedDriver** loaded)
{
    *loaded = nullptr;
    const std::string file = existingCase(imagePath);
    struct stat st {};
    // RTLD_NOW makes unresolved symbols fail here as an invalid image rather than at a later call.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kStatusObjectNameNotFound;
    void* image = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!image) return kStatusInvalidImageFormat;
    auto entry = reinterpret_cast<DriverEntryRoutine>(::dlsym(image, kDriverEntryName));
    if (!entry) {
        ::dlclose(image);
        return kStatusInvalidImageFormat;
    }
    auto driver = std::make_unique<LoadedDriver>();
    driver->serviceName = serviceName;
    driver->imagePath = imagePath;
    driver->image = image;
    driver->object.kernelPrivate = driver.get();
    LoadedDriver* raw = driver.get();
    // drivers_ owns the record before the entry routine runs, so the DriverObject the routine
    // receives keeps a stable address.
    drivers_.push_back(std::move(driver));

    // Example: service "Foo" gives "\Registry\Machine\System\CurrentControlSet\Services\Foo".
    const std::string registryPath = "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\" + serviceName;
    NTSTATUS status;
    {
        // The entry runs with no current process, so IoGetCurrentProcess returns null inside it.
        EnterDriver in(this, nullptr);
        status = entry(&raw->object, registryPath.c_str());
    }
    if (!succeeded(status)) {
        // Devices the failed entry created are detached but not deleted: they keep their names,
        // openDevice reports them not found, and dispatch answers with the default status.
        for (auto& dev : devices_)
            if (dev->driver == &raw->object) dev->driver = nullptr;
        ::dlclose(image);
        std::erase_if(drivers_, [raw](const auto& d) { return d.get() == raw; });
        return status;
    }
    *loaded = raw;
    return status;
}

void Kernel::unloadDriver(LoadedDriver* driver)
{
    // The unload routine is optional. The devices it leaves behind are detached, as when loading
    // fails.
    if (driver->object.driverUnload) {
        EnterDriver in(this, nullptr);
        driver->object.driverUnload(&driver->object);
    }
    for (auto& dev : devices_)
        if (dev->driver == &driver->object) dev->driver = nullptr;
    ::dlclose(driver->image);
    std::erase_if(drivers_, [driver](const auto& d) { return d.get() == driver; });
}

bool Kernel::driverInUse(const LoadedDriver* driver) const
{
    // A driver counts as in use only while one of its devices has an open handle.
    return std::any_of(devices_.begin(), devices_.end(),
                       [driver](const auto& d) { return d->driver == &driver->object && d->openCount > 0; });
}

DeviceObject* Kernel::device(std::string_view name) const
{
    for (const auto& d : devices_)
        if (equalNoCase(d->name, name)) return d.get();
    return nullptr;
}

DeviceObject* Kernel::resolveLink(std::string_view linkName) const
{
    const auto it = links_.find(upperCase(linkName));
    // The link keeps the device name, which is looked up when the link is resolved, so a link to a
    // deleted device resolves to null.
    return it == links_.end() ? nullptr : device(it->second);
}

bool Kernel::linkExists(std::string_view linkName) const { return links_.count(upperCase(linkName)) != 0; }

NTSTATUS Kernel::createDevice(DriverObject* driver, size_t extensionSize, std::string_view name, uint32_t type,
                              uint32_t characteristics, bool exclusive, DeviceObject** device)
{
    *device = nullptr;
    // The faults flags let callers force each failure path.
    if (faults.deviceCreation) return kStatusInsufficientResources;
    // The name check is case-blind, so names differing only in case collide.
    if (this->device(name)) return kStatusObjectNameCollision;
    auto d = std::make_unique<DeviceObject>();
    d->name = std::string(name);
    d->deviceType = type;
    d->characteristics = characteristics;
    d->exclusive = exclusive;
    d->driver = driver;
    // The extension is zero-filled, because vector value-initialises its bytes.
    d->extension.resize(extensionSize);
    *device = d.get();
    devices_.push_back(std::move(d));
    return kStatusSuccess;
}

void Kernel::deleteDevice(DeviceObject* device)
{
    std::erase_if(devices_, [device](const auto& d) { return d.get() == device; });
}

NTSTATUS Kernel::createLink(std::string_view linkName, std::string_view deviceName)
{
    if (faults.linkCreation) return kStatusInsufficientResources;
    // Keys are upper-cased, so a second link that differs only in case collides.
    if (!links_.emplace(upperCase(linkName), std::string(deviceName)).second) return kStatusObjectNameCollision;
    return kStatusSuccess;
}

NTSTATUS Kernel::deleteLink(std::string_view linkName)
{
    if (faults.linkDeletion) return kStatusAccessDenied;
    return links_.erase(upperCase(linkName)) ? kStatusSuccess : kStatusObjectNameNotFound;
}

void* Kernel::allocateNonCached(size_t bytes)
{
    // A zero-byte request fails like a forced fault.
    if (faults.nonCachedAllocation || bytes == 0) return nullptr;
    auto block = std::make_unique<uint8_t[]>(bytes);
    void* address = block.get();
    // allocations_ owns each block by its address until freeNonCached or the kernel's destruction.
    // The size passed to free is ignored, and an unknown address does nothing.
    allocations_.emplace(address, std::move(block));
    return address;
}

void Kernel::freeNonCached(void* address, size_t) { allocations_.erase(address); }

void Kernel::setAccessProcess(Process* process, bool enable)
{
    // Enabling points the process at map1_ itself, not at a copy, so a later setAccessMap changes
    // what the process may reach at once. Disabling removes the map. A null process is ignored.
    if (process) process->ports().setMap(enable ? &map1_ : nullptr);
}

void Kernel::setAccessMap(int index, const void* map)
{
    // Only index 1 is kept, copying kIoMapBytes from the caller. Other indices and a null map are
    // ignored.
    if (index == 1 && map) std::memcpy(map1_.data(), map, map1_.size());
}

NTSTATUS Kernel::dispatch(Process* process, DeviceObject* device, Irp& irp)
{
    // A device with no driver, or a driver with no routine for this request, gets the default
    // answer without any driver code running.
    DispatchRoutine routine = device->driver ? device->driver->majorFunction[irp.majorFunction] : nullptr;
    if (!routine) {
        irp.status = kStatusInvalidDeviceRequest;  // the system's default answer
        irp.information = 0;
        return irp.status;
    }
    NTSTATUS status;
    {
        EnterDriver in(this, process);
        status = routine(device, &irp);
    }
    // Requests a routine returned from without completing are counted.
    if (!irp.completed) ++uncompleted_;
    return status;
}

NTSTATUS Kernel::openDevice(Process& process, DeviceObject* device)
{
    if (!device->driver) return kStatusObjectNameNotFound;
    // Only administrators may open a device, and an exclusive device takes only one open handle at
    // a time.
    if (!process.administrator) return kStatusAccessDenied;
    if (device->exclusive && device->openCount > 0) return kStatusAccessDenied;
    Irp irp;
    irp.majorFunction = IrpCreate;
    const NTSTATUS status = dispatch(&process, device, irp);
    if (succeeded(status)) ++device->openCount;
    return status;
}

void Kernel::closeDevice(Process& process, DeviceObject* device)
{
    // Cleanup and close are both dispatched whatever they return. The open count never drops below
    // zero.
    for (uint8_t major : {IrpCleanup, IrpClose}) {
        Irp irp;
        irp.majorFunction = major;
        dispatch(&process, device, irp);  // a close cannot fail
    }
    if (device->openCount > 0) --device->openCount;
}

NTSTATUS Kernel::deviceControl(Process& process, DeviceObject* device, uint32_t code, const void* input,
                               uint32_t inputLength, void* output, uint32_t outputLength, uint32_t* returned)
{
    *returned = 0;
    // One buffer carries both the input and the output, sized to the larger length. Example: input
    // 8 and output 4 give 8 bytes, and at most 4 are copied back.
    std::vector<uint8_t> buffer(std::max(inputLength, outputLength));
    if (inputLength && input) std::memcpy(buffer.data(), input, inputLength);
    Irp irp;
    irp.majorFunction = IrpDeviceControl;
    irp.ioControlCode = code;
    irp.inputBufferLength = inputLength;
    irp.outputBufferLength = outputLength;
    // When both lengths are zero, the driver sees a null system buffer.
    irp.systemBuffer = buffer.empty() ? nullptr : buffer.data();
    const NTSTATUS status = dispatch(&process, device, irp);
    if (succeeded(status)) {
        // The driver's reported information is capped at the caller's output length.
        const size_t n = std::min<size_t>(irp.information, outputLength);
        if (n && output) std::memcpy(output, buffer.data(), n);
        *returned = static_cast<uint32_t>(n);
    }
    return status;
}

}  // namespace qx::win

// ---- The routines drivers call -------------------------------------------------------------------

namespace {
// This is valid only while a kernel has entered driver code on this thread through EnterDriver.
qx::win::Kernel& callingKernel() { return *qx::win::Kernel::current().kernel; }
}  // namespace

namespace qx::kapi {

NTSTATUS IoCreateDevice(DriverObject* driver, size_t extensionSize, const char* name, uint32_t deviceType,
                        uint32_t characteristics, bool exclusive, DeviceObject** device)
{
    return callingKernel().createDevice(driver, extensionSize, name, deviceType, characteristics, exclusive, device);
}

void IoDeleteDevice(DeviceObject* device) { callingKernel().deleteDevice(device); }

NTSTATUS IoCreateSymbolicLink(const char* linkName, const char* deviceName)
{
    return callingKernel().createLink(linkName, deviceName);
}

NTSTATUS IoDeleteSymbolicLink(const char* linkName) { return callingKernel().deleteLink(linkName); }

// This only marks the request; dispatch reads the flag after the routine returns.
void IoCompleteRequest(Irp* irp, int) { irp->completed = true; }

// This is null during driver entry and unload, which run with no process.
Process* IoGetCurrentProcess() { return reinterpret_cast<Process*>(qx::win::Kernel::current().process); }

void* MmAllocateNonCachedMemory(size_t bytes) { return callingKernel().allocateNonCached(bytes); }

void MmFreeNonCachedMemory(void* address, size_t bytes) { callingKernel().freeNonCached(address, bytes); }

int Ke386IoSetAccessProcess(Process* process, int enable)
{
    // It reports success whatever the arguments were.
    callingKernel().setAccessProcess(reinterpret_cast<qx::win::Process*>(process), enable != 0);
    return 1;
}

int Ke386SetIoAccessMap(int index, const void* map)
{
    callingKernel().setAccessMap(index, map);
    // The result is 1 for index 1, even when the map was null and nothing was copied.
    return index == 1;
}

// Driver port routines go to the ports of the kernel that is current on this thread.
uint8_t READ_PORT_UCHAR(uint16_t port) { return callingKernel().ports().in8(port); }
uint16_t READ_PORT_USHORT(uint16_t port) { return callingKernel().ports().in16(port); }
uint32_t READ_PORT_ULONG(uint16_t port) { return callingKernel().ports().in32(port); }
void WRITE_PORT_UCHAR(uint16_t port, uint8_t value) { callingKernel().ports().out8(port, value); }
void WRITE_PORT_USHORT(uint16_t port, uint16_t value) { callingKernel().ports().out16(port, value); }
void WRITE_PORT_ULONG(uint16_t port, uint32_t value) { callingKernel().ports().out32(port, value); }

void KeDisableInterrupts() { callingKernel().disableInterrupts(); }
void KeEnableInterrupts() { callingKernel().enableInterrupts(); }

}  // namespace qx::kapi
