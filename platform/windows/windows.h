// The simulated Windows machine that KVNMbComms installs its driver on: processes with their
// handles, last error, port permission and module resources; files on the real file system
// (with a private directory per use) whose names compare without regard to case; a service
// control manager; a device namespace ("\\.\Global\NAME" -> "\DosDevices\NAME" -> device)
// whose requests go to the simulated kernel's drivers; thread priority and sleeping on the
// host clock. One machine per process by default (Machine::instance()); tests build fresh ones
// and may start further processes on them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/host/host.h"
#include "platform/portio/portio.h"
#include "platform/windows/kernel.h"

namespace qx::win {

// Error numbers a failing operation leaves as the process's last error.
enum WinError : uint32_t {
    ErrorSuccess = 0,
    ErrorInvalidFunction = 1,
    ErrorFileNotFound = 2,
    ErrorPathNotFound = 3,
    ErrorAccessDenied = 5,
    ErrorInvalidHandle = 6,
    ErrorNotEnoughMemory = 8,
    ErrorWriteFault = 29,
    ErrorGenFailure = 31,
    ErrorInvalidParameter = 87,
    ErrorDirectoryNotEmpty = 145,
    ErrorBadExeFormat = 193,
    ErrorAlreadyExists = 183,
    ErrorServiceAlreadyRunning = 1056,
    ErrorServiceDoesNotExist = 1060,
    ErrorServiceCannotAcceptControl = 1061,
    ErrorServiceNotActive = 1062,
    ErrorServiceMarkedForDelete = 1072,
    ErrorServiceExists = 1073,
    ErrorResourceTypeNotFound = 1813,
    ErrorResourceNameNotFound = 1814,
    ErrorNoSystemResources = 1450,
};

// The error number of a kernel status.
uint32_t errorOfStatus(kapi::NTSTATUS status);

// Handles: 0 is no handle.
using Handle = uint32_t;
inline constexpr Handle kNoHandle = 0;

// File access, sharing, creation and attributes.
inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kGenericWrite = 0x40000000u;
inline constexpr uint32_t kShareNone = 0;
enum class Disposition { CreateAlways, OpenExisting };
inline constexpr uint32_t kAttributeReadOnly = 0x01;
inline constexpr uint32_t kAttributeNormal = 0x80;

// Service control manager and service access rights.
inline constexpr uint32_t kManagerConnect = 0x0001;
inline constexpr uint32_t kManagerCreateService = 0x0002;
inline constexpr uint32_t kManagerAllAccess = 0xF003F;
inline constexpr uint32_t kServiceQueryStatus = 0x0004;
inline constexpr uint32_t kServiceStart = 0x0010;
inline constexpr uint32_t kServiceStop = 0x0020;
inline constexpr uint32_t kServiceDelete = 0x10000;
inline constexpr uint32_t kServiceAllAccess = 0xF01FF;

inline constexpr uint32_t kServiceKernelDriver = 1;
inline constexpr uint32_t kServiceDemandStart = 3;
inline constexpr uint32_t kServiceErrorNormal = 1;
inline constexpr uint32_t kServiceControlStop = 1;

enum class ServiceState { Stopped, Running };

struct Service {
    std::string name;
    std::string displayName;
    uint32_t type = 0;
    uint32_t startType = 0;
    uint32_t errorControl = 0;
    std::string imagePath;
    ServiceState state = ServiceState::Stopped;
    bool markedForDelete = false;
    int openHandles = 0;
    LoadedDriver* driver = nullptr;
};

// A resource of a module (type, name, language and bytes).
struct Resource {
    std::string type;
    std::string name;
    uint16_t language = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// A loaded module (a library) and its resources.
class Module {
public:
    explicit Module(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    void addResource(Resource resource) { resources_.push_back(std::move(resource)); }
    // The resource of that type and name (compared without regard to case), any language.
    const Resource* find(std::string_view type, std::string_view name) const;

private:
    std::string name_;
    std::vector<Resource> resources_;
};

class Machine;

// One process: the operations it calls, each leaving its error number in lastError() on failure
// and a line in `trace` ("CreateService XAMIO <path>", failures end in ": <error number>").
class Process {
public:
    Process(Machine& machine, uint32_t id, bool administrator);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    uint32_t id() const { return id_; }
    Machine& machine() { return *machine_; }
    bool administrator = true;
    bool ended() const { return ended_; }

    // The port instructions of the process and their permission. On the Windows 95 family every
    // port is open; on the NT family none until a driver loads a map for the process.
    portio::ProcessPorts& ports() { return ports_; }

    uint32_t lastError() const { return lastError_; }
    std::vector<std::string> trace;

    // The system's version record; `recordSize` must be a version record's size (148 or 156).
    std::optional<host::OsVersionRecord> getVersion(uint32_t recordSize);

    // Module resources.
    const Resource* findResource(const Module& module, std::string_view name, std::string_view type);

    // Files. createPrivateDirectory makes a new directory only this user may enter (owner-only)
    // and returns its path, or "" on failure.
    std::string createPrivateDirectory();
    bool removeDirectory(const std::string& path);
    // A file, or a device through "\\.\NAME" or "\\.\Global\NAME".
    Handle createFile(const std::string& path, uint32_t access, uint32_t share, Disposition disposition);
    bool writeFile(Handle file, const void* data, uint32_t length, uint32_t* written);
    bool setFileAttributes(const std::string& path, uint32_t attributes);
    bool deleteFile(const std::string& path);
    bool closeHandle(Handle handle);

    // The service control manager.
    Handle openServiceManager(uint32_t access);
    Handle createService(Handle manager, const std::string& name, const std::string& displayName, uint32_t access,
                         uint32_t type, uint32_t startType, uint32_t errorControl, const std::string& imagePath);
    Handle openService(Handle manager, const std::string& name, uint32_t access);
    bool startService(Handle service);
    bool controlService(Handle service, uint32_t control);
    bool deleteService(Handle service);
    bool closeServiceHandle(Handle handle);

    // A request to an open device; on success `returned` output bytes were written.
    bool deviceIoControl(Handle device, uint32_t code, const void* input, uint32_t inputLength, void* output,
                         uint32_t outputLength, uint32_t* returned);

    // Handles the process holds.
    size_t openHandleCount() const { return handles_.size(); }

private:
    friend class Machine;
    struct FileHandle {
        int fd;
        std::string path;
    };
    struct DeviceHandle {
        kapi::DeviceObject* device;
    };
    struct ManagerHandle {
        uint32_t access;
    };
    struct ServiceHandle {
        std::string name;
        uint32_t access;
    };
    using Object = std::variant<FileHandle, DeviceHandle, ManagerHandle, ServiceHandle>;

    Handle add(Object object);
    template <class T>
    T* get(Handle handle);
    bool fail(uint32_t error, std::string line);
    Handle failHandle(uint32_t error, std::string line);
    void succeed(std::string line);
    Handle openDevice(const std::string& path, uint32_t access);
    Service* serviceOf(Handle handle, uint32_t right, const char* operation, std::string& line);
    void end();

    Machine* machine_;
    uint32_t id_;
    bool ended_ = false;
    portio::ProcessPorts ports_;
    uint32_t lastError_ = 0;
    std::map<Handle, Object> handles_;
    Handle nextHandle_ = 4;
};

class Machine {
public:
    explicit Machine(portio::Backend& ports = portio::defaultBackend());
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The process's simulated Windows machine; resetInstance() replaces it with a fresh one.
    static Machine& instance();
    static void resetInstance(portio::Backend& ports = portio::defaultBackend());

    // The process that runs this program (an administrator); tests may start others.
    Process& currentProcess() { return *current_; }
    void setCurrentProcess(Process& process) { current_ = &process; }
    Process& startProcess(bool administrator = true);
    // Ends a process without any notification to its libraries: the system closes its handles.
    void endProcess(Process& process);

    Kernel& kernel() { return kernel_; }

    // Services by name (compared without regard to case); null when there is none.
    const Service* service(std::string_view name) const;
    size_t serviceCount() const { return services_.size(); }

    // Where private directories are made ($TMPDIR, else /tmp).
    std::string privateDirectoryBase;

    // Faults a test can switch on.
    struct Faults {
        bool versionQuery = false;  // the version query fails
        bool fileCreation = false;  // creating a file is refused (access denied)
        uint32_t shortWrite = 0;    // a file write writes this many bytes less than asked (and succeeds)
    } faults;

private:
    friend class Process;
    Service* findService(std::string_view name);
    void eraseServiceIfGone(const std::string& name);

    Kernel kernel_;
    std::vector<std::unique_ptr<Process>> processes_;
    Process* current_ = nullptr;
    std::map<std::string, Service> services_;  // upper-cased name -> service
    uint32_t nextProcessId_ = 1;
};

// The priority of the calling thread (0 normal, 2 highest, 15 time-critical, ...).
int threadPriority();
void setThreadPriority(int priority);
inline constexpr int kPriorityNormal = 0;
inline constexpr int kPriorityHighest = 2;
inline constexpr int kPriorityTimeCritical = 15;

// Sleeps on the host clock (its sleepFor: a real clock puts the thread to sleep). Inline: the
// motherboard transfers sleep once each, and a call into another library costs more than the
// call itself when it comes back from a sleep.
inline void sleepFor(uint32_t milliseconds) { host::hostClock().sleepFor(milliseconds); }

}  // namespace qx::win
