// The state and the workings of KVNMbComms in one process: installing, starting and opening its
// Xamio driver when the library is loaded, having the driver open the I/O ports to the process,
// and taking all of it away again at unload; and the port and host-controller functions the
// library exports. The library's own instance (loaded()) serves the exports; tests build fresh
// ones on a simulated machine of their own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows/windows.h"

namespace qx::mbcomms {

inline constexpr const char* kServiceName = "XAMIO";
inline constexpr const char* kDriverFileName = "xamio.sys";  // the file written
inline constexpr const char* kImageFileName = "XAMIO.sys";   // the same file, as the service names it
inline constexpr const char* kResourceType = "DRIVERDATA";
inline constexpr const char* kResourceName = "XAMIODRV";
inline constexpr uint16_t kResourceLanguage = 0x404;
inline constexpr uint32_t kVersionRecordSize = 148;
inline constexpr const char* kDevicePathFormat = "\\\\.\\Global\\%s";
inline constexpr const char* kOldDevicePathFormat = "\\\\.\\%s";

// This library as a module, with the driver image as its resource.
const win::Module& libraryModule();

class MbComms {
public:
    MbComms(win::Process& process, const win::Module& module);
    ~MbComms() = default;
    MbComms(const MbComms&) = delete;
    MbComms& operator=(const MbComms&) = delete;

    // The library's load and unload routine for one notification (process detach 0, process
    // attach 1, thread attach 2, thread detach 3); false refuses the load.
    bool EntryPoint(uint32_t reason);

    // Installation steps.
    bool WriteDriverFile();
    bool InstallDriver();
    bool SetupDriverService(const std::string& name, const std::string& path);
    bool CreateDriverService(const std::string& name, const std::string& path);
    bool StartDriverService(const std::string& name);
    bool StopDriverService(const std::string& name);
    bool DeleteDriverService(const std::string& name);
    void StopAndDeleteService(const std::string& name);
    bool OpenDriverDevice(const std::string& name);

    // The exports.
    int32_t AddMultiPort(int32_t port, int32_t count);
    int32_t RemovePort(int32_t port);
    int32_t QelInp(int32_t port);
    int32_t QelOutp(int32_t port, int32_t value);
    int32_t QelInpw(int32_t port);
    int32_t QelOutpw(int32_t port, int32_t value);
    int32_t QelInpd(int32_t port);
    int32_t QelOutpd(int32_t port, int32_t value);
    int32_t IssuePortVal(uint16_t port, uint32_t value, uint8_t size);
    int32_t ReclaimPortVal(uint16_t port, uint32_t* result, uint8_t size);
    int32_t MBByteRead71138086(int32_t base, int32_t command, int32_t address, int32_t count);
    int32_t MBByteWrite71138086(int32_t base, int32_t command, int32_t address, int32_t data);
    int32_t MBByteRead153310B9(int32_t base, int32_t command, int32_t address, int32_t count);
    int32_t MBByteWrite153310B9(int32_t base, int32_t command, int32_t address, int32_t data);

    win::Process& process() { return *process_; }

    // The driver's device, opened at load and kept until unload (none on the Windows 95 family).
    win::Handle hDevice = win::kNoHandle;
    // The private directory holding the driver file while it exists ("" otherwise).
    std::string driverDirectory;
    // True when this load created the service (false when it found the driver running).
    bool createdService = false;

    // The library's own instance while the library is loaded (null otherwise).
    static MbComms* loaded();

private:
    bool ProcessAttach();
    bool ProcessDetach();
    bool attachWindows(const host::OsVersionRecord& version);
    void removeDriverFile();
    void closeDevice();
    std::string driverFilePath() const { return driverDirectory + "/" + kDriverFileName; }

    win::Process* process_;
    const win::Module* module_;
    uint32_t majorVersion_ = 5;
};

}  // namespace qx::mbcomms
