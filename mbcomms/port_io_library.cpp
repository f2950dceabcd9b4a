/*
 * Implements the per-process MbComms object behind the library's exports. It gets port access for
 * the process at attach and gives it back at detach; in between, its methods do port input and
 * output and byte transfers on two kinds of SMBus host controller. With hardware-backed ports, the
 * ports are requested from the host directly. On NT 5 and later, the embedded Xamio image is
 * written to a private directory, installed and started as a kernel-driver service, and asked to
 * open all ports; other NT versions are refused, and a non-NT platform is accepted without setup.
 * hDevice, driverDirectory and createdService are state that the install and removal steps share.
 * The driver requests in IssuePortVal and ReclaimPortVal go through hDevice.
 */
#include "mbcomms/port_io_library.h"

#include <cstdio>

#include "mbcomms/driver/xamio.h"
#include "mbcomms/smbus_host_registers.h"

namespace qx::mbcomms {

extern const uint8_t kXamioImage[];
extern const size_t kXamioImageSize;

const win::Module& libraryModule()
{
    // Built once, on the first call, with the driver image as its single resource, so
    // WriteDriverFile can find it by kResourceName and kResourceType.
    static const win::Module module = [] {
        win::Module m("KVNMbComms");
        m.addResource({kResourceType, kResourceName, kResourceLanguage, kXamioImage, kXamioImageSize});
        return m;
    }();
    return module;
}

namespace {

constexpr uint32_t kPlatformNt = 2;

// Raises the calling thread to time-critical priority for a port sequence and gives it its own
// priority back afterwards.
class TimeCritical {
public:
    // saved_ is read before the priority is raised, so the destructor restores the thread's own
    // priority even when a port access throws ProtectionFault.
    TimeCritical() : saved_(win::threadPriority()) { win::setThreadPriority(win::kPriorityTimeCritical); }
    ~TimeCritical() { win::setThreadPriority(saved_); }
    TimeCritical(const TimeCritical&) = delete;
    TimeCritical& operator=(const TimeCritical&) = delete;

private:
    int saved_;
};

// The port `offset` above a base argument (ports are the low 16 bits).
uint16_t at(int32_t base, int32_t offset)
{
    // Adds in 32-bit unsigned arithmetic so overflow wraps, then keeps the low 16 bits. For
    // example, at(0xFFFF, 1) gives port 0, and at(-1, 2) gives port 1.
    return static_cast<uint16_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(offset));
}

}  // namespace

MbComms::MbComms(win::Process& process, const win::Module& module) : process_(&process), module_(&module) {}

bool MbComms::EntryPoint(uint32_t reason)
{
    // The cases match kProcessAttach (1) and kProcessDetach (0) in mbcomms.h; thread notifications
    // always succeed.
    switch (reason) {
    case 1: return ProcessAttach();
    case 0: return ProcessDetach();
    default: return true;  // thread attach and detach
    }
}

bool MbComms::ProcessAttach()
{
    // If the process cannot get its version, both attach and detach fail.
    const auto version = process_->getVersion(kVersionRecordSize);
    if (!version) return false;
    if (process_->ports().hardware()) {
        // On Linux the kernel itself opens the ports to a privileged process: nothing to install.
        if (!portio::requestHardwarePorts().empty()) return false;
        process_->ports().setAllOpen(true);
        return true;
    }
    if (version->platformId != kPlatformNt) return true;  // the 95 family allows port instructions
    if (version->majorVersion < 5) return false;
    return attachWindows(*version);
}

bool MbComms::attachWindows(const host::OsVersionRecord& version)
{
    // Must be set before OpenDriverDevice, which chooses its device path format from it.
    majorVersion_ = version.majorVersion;
    // A driver that is running already (another process installed it) is used as it is.
    if (!OpenDriverDevice(kServiceName)) {
        if (!WriteDriverFile()) return false;
        const bool installed = InstallDriver();
        // The driver file is needed only during installation, so it is removed whether
        // installation succeeded or not.
        removeDriverFile();
        if (!installed) return false;
    }
    uint32_t returned = 0;
    // The grant is requested even when the driver was found running. The driver keeps one map per
    // process, so other processes keep theirs.
    if (process_->deviceIoControl(hDevice, xamio::kIoctlOpenPorts, nullptr, 0, nullptr, 0, &returned)) return true;
    // The load is refused: nothing of it stays behind.
    closeDevice();
    // Only a service this object created is removed; a driver found running is left in place.
    if (createdService) StopAndDeleteService(kServiceName);
    createdService = false;
    return false;
}

bool MbComms::ProcessDetach()
{
    const auto version = process_->getVersion(kVersionRecordSize);
    if (!version) return false;
    if (process_->ports().hardware()) {
        portio::releaseHardwarePorts();
        process_->ports().setAllOpen(false);
        return true;
    }
    if (version->platformId != kPlatformNt) return true;
    if (version->majorVersion < 5) return false;
    // Without a device handle, for example after a refused attach, there is nothing to revoke or
    // stop.
    if (hDevice != win::kNoHandle) {
        uint32_t returned = 0;
        // The revoke is sent before the handle closes, although the driver's cleanup on close
        // would also take the map away.
        process_->deviceIoControl(hDevice, xamio::kIoctlClosePorts, nullptr, 0, nullptr, 0, &returned);
        closeDevice();
        // Whichever process lets go of the driver last removes it, whether it installed it or found
        // it running: a driver whose device another process still has open does not stop, and then
        // stays for that process, which removes it at its own unload.
        if (StopDriverService(kServiceName)) DeleteDriverService(kServiceName);
        createdService = false;
    }
    return true;
}

void MbComms::closeDevice()
{
    // Setting hDevice to kNoHandle makes a second call do nothing.
    if (hDevice == win::kNoHandle) return;
    process_->closeHandle(hDevice);
    hDevice = win::kNoHandle;
}

bool MbComms::WriteDriverFile()
{
    // Every failure path below leaves no directory, no file and an empty driverDirectory behind.
    const win::Resource* image = process_->findResource(*module_, kResourceName, kResourceType);
    if (!image) return false;
    driverDirectory = process_->createPrivateDirectory();
    if (driverDirectory.empty()) return false;
    const win::Handle file =
        process_->createFile(driverFilePath(), win::kGenericWrite, win::kShareNone, win::Disposition::CreateAlways);
    if (file == win::kNoHandle) {
        process_->removeDirectory(driverDirectory);
        driverDirectory.clear();
        return false;
    }
    uint32_t written = 0;
    const bool ok = process_->writeFile(file, image->data, static_cast<uint32_t>(image->size), &written);
    process_->closeHandle(file);
    // A short write, such as 100 of 200 bytes, counts as a failure and removes the partial file.
    if (!ok || written != image->size) {
        removeDriverFile();
        return false;
    }
    return true;
}

void MbComms::removeDriverFile()
{
    if (driverDirectory.empty()) return;
    process_->deleteFile(driverFilePath());
    process_->removeDirectory(driverDirectory);
    driverDirectory.clear();
}

bool MbComms::InstallDriver()
{
    // Tries three times: as the file is, after setting its attributes to normal, and after
    // stopping and deleting a service of the same name. SetupDriverService also deletes any such
    // service before creating one.
    const std::string path = driverDirectory + "/" + kImageFileName;
    if (SetupDriverService(kServiceName, path)) return true;
    process_->setFileAttributes(path, win::kAttributeNormal);
    if (SetupDriverService(kServiceName, path)) return true;
    StopAndDeleteService(kServiceName);
    if (SetupDriverService(kServiceName, path)) return true;
    // A failed installation leaves no service behind.
    if (createdService) StopAndDeleteService(kServiceName);
    createdService = false;
    return false;
}

bool MbComms::SetupDriverService(const std::string& name, const std::string& path)
{
    // The results of create and start are not checked; only opening the device decides success.
    StopAndDeleteService(name);
    CreateDriverService(name, path);
    StartDriverService(name);
    return OpenDriverDevice(name);
}

bool MbComms::CreateDriverService(const std::string& name, const std::string& path)
{
    const win::Handle manager = process_->openServiceManager(win::kManagerAllAccess);
    if (manager == win::kNoHandle) return false;
    const win::Handle service =
        process_->createService(manager, name, name, win::kServiceAllAccess, win::kServiceKernelDriver,
                                win::kServiceDemandStart, win::kServiceErrorNormal, path);
    if (service != win::kNoHandle) {
        // Set only when createService returns a handle. The failure paths test this flag before
        // they delete the service.
        createdService = true;
        process_->closeServiceHandle(service);
    }
    process_->closeServiceHandle(manager);
    return service != win::kNoHandle;
}

namespace {
// Opens the manager and the service, runs the operation on the service, closes both.
template <class Operation>
bool onService(win::Process& p, uint32_t managerAccess, const std::string& name, uint32_t serviceAccess,
               Operation operation)
{
    // Returns false without running the operation if either open fails. The service handle is
    // closed before the manager handle.
    const win::Handle manager = p.openServiceManager(managerAccess);
    if (manager == win::kNoHandle) return false;
    bool ok = false;
    const win::Handle service = p.openService(manager, name, serviceAccess);
    if (service != win::kNoHandle) {
        ok = operation(service);
        p.closeServiceHandle(service);
    }
    p.closeServiceHandle(manager);
    return ok;
}
}  // namespace

bool MbComms::StartDriverService(const std::string& name)
{
    return onService(*process_, win::kManagerConnect, name, win::kServiceStart,
                     [this](win::Handle s) { return process_->startService(s); });
}

bool MbComms::StopDriverService(const std::string& name)
{
    return onService(*process_, win::kManagerConnect, name, win::kServiceStop,
                     [this](win::Handle s) { return process_->controlService(s, win::kServiceControlStop); });
}

bool MbComms::DeleteDriverService(const std::string& name)
{
    return onService(*process_, win::kManagerAllAccess, name, win::kServiceAllAccess,
                     [this](win::Handle s) { return process_->deleteService(s); });
}

void MbComms::StopAndDeleteService(const std::string& name)
{
    // Deletion is attempted even when the stop fails, for example for a service that is not
    // running.
    StopDriverService(name);
    DeleteDriverService(name);
}

bool MbComms::OpenDriverDevice(const std::string& name)
{
    char path[300];
    // snprintf truncates a name that would overrun the 300-byte buffer rather than writing past
    // it.
    std::snprintf(path, sizeof path, majorVersion_ >= 5 ? kDevicePathFormat : kOldDevicePathFormat, name.c_str());
    // hDevice is assigned even when the open fails, so the caller tests it for kNoHandle.
    hDevice = process_->createFile(path, win::kGenericRead | win::kGenericWrite, win::kShareNone,
                                   win::Disposition::OpenExisting);
    return hDevice != win::kNoHandle;
}

// ---- Exports ----------------------------------------------------------------------------------

int32_t MbComms::AddMultiPort(int32_t, int32_t) { return 1; }
int32_t MbComms::RemovePort(int32_t) { return 1; }

int32_t MbComms::QelInp(int32_t port)
{
    // The time-critical priority lasts only for this one port access.
    TimeCritical bracket;
    // The byte is sign-extended, so 0xAB comes back as -85.
    return static_cast<int8_t>(process_->ports().in8(at(port, 0)));
}

int32_t MbComms::QelOutp(int32_t port, int32_t value)
{
    TimeCritical bracket;
    process_->ports().out8(at(port, 0), static_cast<uint8_t>(value));
    return 0;
}

int32_t MbComms::QelInpw(int32_t port)
{
    TimeCritical bracket;
    // The word is zero-extended, so 0xABCD comes back as 43981.
    return process_->ports().in16(at(port, 0));
}

int32_t MbComms::QelOutpw(int32_t port, int32_t value)
{
    TimeCritical bracket;
    process_->ports().out16(at(port, 0), static_cast<uint16_t>(value));
    return 0;
}

int32_t MbComms::QelInpd(int32_t port)
{
    TimeCritical bracket;
    // The double word is reinterpreted as signed, so 0x80EFCDAB comes back negative.
    return static_cast<int32_t>(process_->ports().in32(at(port, 0)));
}

int32_t MbComms::QelOutpd(int32_t port, int32_t value)
{
    TimeCritical bracket;
    process_->ports().out32(at(port, 0), static_cast<uint32_t>(value));
    return 0;
}

int32_t MbComms::IssuePortVal(uint16_t port, uint32_t value, uint8_t size)
{
    uint8_t record[xamio::kPortRecordBytes];
    xamio::encode({port, value, size}, record);
    uint32_t returned = 0;
    // size is not checked here; the driver rejects any size other than 1, 2 or 4, and the result
    // is then 0.
    return process_->deviceIoControl(hDevice, xamio::kIoctlWritePort, record, sizeof record, nullptr, 0, &returned) ? 1
                                                                                                                    : 0;
}

int32_t MbComms::ReclaimPortVal(uint16_t port, uint32_t* result, uint8_t size)
{
    uint8_t record[xamio::kPortRecordBytes];
    // The value field is sent as 0 because the driver overwrites it with what it reads.
    xamio::encode({port, 0, size}, record);
    uint8_t value[4] = {};
    uint32_t returned = 0;
    if (!process_->deviceIoControl(hDevice, xamio::kIoctlReadPort, record, sizeof record, value, sizeof value,
                                   &returned))
        return 0;
    // result is written only on success and may be null. The four bytes are assembled
    // little-endian.
    if (result)
        *result = static_cast<uint32_t>(value[0]) | (static_cast<uint32_t>(value[1]) << 8) |
                  (static_cast<uint32_t>(value[2]) << 16) | (static_cast<uint32_t>(value[3]) << 24);
    return 1;
}

namespace intel = host_registers::intel;
namespace ali = host_registers::ali;

int32_t MbComms::MBByteRead71138086(int32_t base, int32_t command, int32_t address, int32_t count)
{
    // A negative count would wait for weeks: it is refused, and no port is touched.
    if (count < 0) return 0;
    portio::ProcessPorts& p = process_->ports();
    // Clears both data registers, loads the command and address, clears the status, and only then
    // starts the byte-data transfer. Unlike the write, this runs at the thread's own priority,
    // including the sleep.
    p.out8(at(base, intel::kData1), 0);
    p.out8(at(base, intel::kData0), 0);
    p.out8(at(base, intel::kCommand), static_cast<uint8_t>(command));
    p.out8(at(base, intel::kAddress), static_cast<uint8_t>(address));
    p.out8(at(base, intel::kStatus), intel::kClearStatus);
    p.out8(at(base, intel::kControl), intel::kStartByteData);
    // count is non-negative here, so the cast keeps its value; a count of 5 waits 50 ms before the
    // data register is read.
    win::sleepFor(static_cast<uint32_t>(count) * 10u);
    // The data byte is sign-extended, as QelInp does.
    return static_cast<int8_t>(p.in8(at(base, intel::kData0)));
}

int32_t MbComms::MBByteWrite71138086(int32_t base, int32_t command, int32_t address, int32_t data)
{
    TimeCritical bracket;
    portio::ProcessPorts& p = process_->ports();
    p.out8(at(base, intel::kData1), 0);
    p.out8(at(base, intel::kCommand), static_cast<uint8_t>(command));
    p.out8(at(base, intel::kAddress), static_cast<uint8_t>(address));
    p.out8(at(base, intel::kData0), static_cast<uint8_t>(data));
    // Start is written last, after the data byte, and 0 is returned without waiting for the
    // transfer.
    p.out8(at(base, intel::kControl), intel::kStartByteData);
    return 0;
}

int32_t MbComms::MBByteRead153310B9(int32_t base, int32_t command, int32_t address, int32_t count)
{
    // A negative count would wait for weeks: it is refused, and no port is touched.
    if (count < 0) return 0;
    portio::ProcessPorts& p = process_->ports();
    // On this controller, the status is cleared before anything else is written.
    p.out8(at(base, ali::kStatus), ali::kClearStatus);
    p.out8(at(base, ali::kData), 0);  // no answer reads 0, not the last transfer's byte
    p.out8(at(base, ali::kCommand), static_cast<uint8_t>(command));
    p.out8(at(base, ali::kAddress), static_cast<uint8_t>(address));
    p.out8(at(base, ali::kProtocol), ali::kByteData);
    // The protocol must be set before this start write begins the transfer.
    p.out8(at(base, ali::kStart), ali::kStartTransfer);
    win::sleepFor(static_cast<uint32_t>(count) * 10u);
    return static_cast<int8_t>(p.in8(at(base, ali::kData)));
}

int32_t MbComms::MBByteWrite153310B9(int32_t base, int32_t command, int32_t address, int32_t data)
{
    TimeCritical bracket;
    portio::ProcessPorts& p = process_->ports();
    // Same order as the read, but the data byte is written before the protocol and start; 0 is
    // returned without waiting.
    p.out8(at(base, ali::kStatus), ali::kClearStatus);
    p.out8(at(base, ali::kCommand), static_cast<uint8_t>(command));
    p.out8(at(base, ali::kAddress), static_cast<uint8_t>(address));
    p.out8(at(base, ali::kData), static_cast<uint8_t>(data));
    p.out8(at(base, ali::kProtocol), ali::kByteData);
    p.out8(at(base, ali::kStart), ali::kStartTransfer);
    return 0;
}

}  // namespace qx::mbcomms
