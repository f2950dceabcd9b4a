// The simulated kernel of a simulated Windows machine: it loads driver images (shared objects,
// see kernel_api.h), keeps their devices and symbolic links, delivers requests from user-mode
// processes, hands out non-cached memory with a count of what is still allocated, and keeps the
// I/O permission map that processes' port instructions are checked against.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/portio/portio.h"
#include "platform/windows/kernel_api.h"

namespace qx::kapi {
struct DeviceObject {
    std::string name;
    uint32_t deviceType = 0;
    uint32_t characteristics = 0;
    bool exclusive = false;
    DriverObject* driver = nullptr;  // null once its driver is gone (an orphaned device)
    int openCount = 0;
    std::vector<uint8_t> extension;
};
}  // namespace qx::kapi

namespace qx::win {

class Process;

// A driver image loaded into the kernel.
struct LoadedDriver {
    std::string serviceName;
    std::string imagePath;
    void* image = nullptr;  // the loader's handle
    kapi::DriverObject object;
};

class Kernel {
public:
    explicit Kernel(portio::Backend& ports);
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    // Maps the image file (the last part of the path is matched without regard to case) and runs
    // its entry point. On failure *loaded stays null and the status says why.
    kapi::NTSTATUS loadDriver(const std::string& serviceName, const std::string& imagePath, LoadedDriver** loaded);
    // Runs the driver's unload routine and unmaps the image. Devices the driver left behind
    // remain as orphans (deviceCount() shows them); nothing can open them.
    void unloadDriver(LoadedDriver* driver);
    // True while a device of the driver is open.
    bool driverInUse(const LoadedDriver* driver) const;
    size_t loadedDriverCount() const { return drivers_.size(); }

    // Devices and links; names are compared without regard to case.
    kapi::DeviceObject* device(std::string_view name) const;
    // The device a link names, if both exist.
    kapi::DeviceObject* resolveLink(std::string_view linkName) const;
    bool linkExists(std::string_view linkName) const;
    size_t deviceCount() const { return devices_.size(); }
    size_t linkCount() const { return links_.size(); }

    // Requests from a process. Devices open only for administrators.
    kapi::NTSTATUS openDevice(Process& process, kapi::DeviceObject* device);
    void closeDevice(Process& process, kapi::DeviceObject* device);
    kapi::NTSTATUS deviceControl(Process& process, kapi::DeviceObject* device, uint32_t code, const void* input,
                                 uint32_t inputLength, void* output, uint32_t outputLength, uint32_t* returned);

    // Non-cached memory still allocated (a leak shows here).
    size_t outstandingAllocations() const { return allocations_.size(); }
    // Requests a driver returned from without completing them.
    int uncompletedRequests() const { return uncompleted_; }
    // I/O permission map 1 as last loaded (all ports denied until a driver loads one).
    const portio::IoMap& ioAccessMap() const { return map1_; }
    // Whether interrupts are off at this moment (kernel-mode port access turns them off).
    bool interruptsDisabled() const { return interruptsOff_ > 0; }

    // Faults a test can switch on.
    struct Faults {
        bool deviceCreation = false;       // IoCreateDevice fails
        bool linkCreation = false;         // IoCreateSymbolicLink fails
        bool linkDeletion = false;         // IoDeleteSymbolicLink fails
        bool nonCachedAllocation = false;  // MmAllocateNonCachedMemory gives nothing
    } faults;

    portio::Backend& ports() { return *ports_; }

    // What the kernel routines of kernel_api.h do, on the kernel that called into the driver.
    kapi::NTSTATUS createDevice(kapi::DriverObject* driver, size_t extensionSize, std::string_view name, uint32_t type,
                                uint32_t characteristics, bool exclusive, kapi::DeviceObject** device);
    void deleteDevice(kapi::DeviceObject* device);
    kapi::NTSTATUS createLink(std::string_view linkName, std::string_view deviceName);
    kapi::NTSTATUS deleteLink(std::string_view linkName);
    void* allocateNonCached(size_t bytes);
    void freeNonCached(void* address, size_t bytes);
    void setAccessProcess(Process* process, bool enable);
    void setAccessMap(int index, const void* map);
    void disableInterrupts() { ++interruptsOff_; }
    void enableInterrupts()
    {
        if (interruptsOff_ > 0) --interruptsOff_;
    }

    // The kernel and process a driver routine runs for (set while the kernel calls into a driver).
    struct Context {
        Kernel* kernel = nullptr;
        Process* process = nullptr;
    };
    static Context& current();

private:
    kapi::NTSTATUS dispatch(Process* process, kapi::DeviceObject* device, kapi::Irp& irp);

    portio::Backend* ports_;
    std::vector<std::unique_ptr<LoadedDriver>> drivers_;
    std::vector<std::unique_ptr<kapi::DeviceObject>> devices_;
    std::map<std::string, std::string> links_;  // upper-cased link name -> device name
    std::map<void*, std::unique_ptr<uint8_t[]>> allocations_;
    portio::IoMap map1_;
    int uncompleted_ = 0;
    int interruptsOff_ = 0;
};

// ASCII upper case (names of devices, links, services and files compare without regard to case).
std::string upperCase(std::string_view text);
bool equalNoCase(std::string_view a, std::string_view b);
// The path with its last part replaced by an existing file's name that equals it without regard
// to case (the path itself when it exists or nothing matches).
std::string existingCase(const std::string& path);

}  // namespace qx::win
