/*
 * Implements the user-mode side of the simulated machine: each Process keeps a handle table of
 * files, devices, service manager and services, and turns each call into a host file operation or
 * a kernel request, recording a trace line and the last error for every outcome. The Machine owns
 * the kernel, the processes and the services, which are keyed by upper-cased name. A service is
 * created, started (the kernel loads its driver), stopped (unloaded, refused while a device of the
 * driver is open) and deleted (only a mark); it is erased once marked, stopped and without open
 * handles. Kernel statuses and errno values are mapped to Windows error numbers, and unlisted ones
 * become a general failure.
 */
#include "platform/windows/windows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "common/hex_text.h"

namespace qx::win {

using namespace qx::kapi;

// Any status not listed, including other failure codes, becomes ErrorGenFailure.
uint32_t errorOfStatus(NTSTATUS status)
{
    switch (status) {
    case kStatusSuccess: return ErrorSuccess;
    case kStatusInvalidParameter: return ErrorInvalidParameter;
    case kStatusInvalidDeviceRequest: return ErrorInvalidFunction;
    case kStatusAccessDenied: return ErrorAccessDenied;
    case kStatusObjectNameNotFound: return ErrorFileNotFound;
    case kStatusObjectNameCollision: return ErrorAlreadyExists;
    case kStatusInvalidImageFormat: return ErrorBadExeFormat;
    case kStatusInsufficientResources: return ErrorNoSystemResources;
    default: return ErrorGenFailure;
    }
}

// Linear search; the first resource matching both type and name ignoring case wins, so a later
// duplicate is never found.
const Resource* Module::find(std::string_view type, std::string_view name) const
{
    for (const auto& r : resources_)
        if (equalNoCase(r.type, type) && equalNoCase(r.name, name)) return &r;
    return nullptr;
}

namespace {
std::string hex(uint32_t v) { return "0x" + hexText(v); }

// Any errno not listed becomes ErrorGenFailure.
uint32_t errorOfErrno(int e)
{
    switch (e) {
    case ENOENT: return ErrorFileNotFound;
    case ENOTDIR: return ErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return ErrorAccessDenied;
    case ENOTEMPTY: return ErrorDirectoryNotEmpty;
    default: return ErrorGenFailure;
    }
}

// An empty TMPDIR counts as unset and gives /tmp.
std::string defaultPrivateBase()
{
    const char* t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}
}  // namespace

// ---- Process ----------------------------------------------------------------------------------

Process::Process(Machine& machine, uint32_t id, bool admin)
    : administrator(admin), machine_(&machine), id_(id), ports_(machine.kernel().ports())
{
    // The Windows 95 family does not protect ports from user-mode programs.
    ports_.setAllOpen(host::osVersion().platformId == 1);
}

Process::~Process()
{
    // Closes the host descriptor of each file handle still open.
    for (auto& [h, object] : handles_)
        if (auto* f = std::get_if<FileHandle>(&object)) ::close(f->fd);
}

// Each new handle is 4 above the one before, so this method never hands out a value twice and a
// closed handle's value stays invalid.
Handle Process::add(Object object)
{
    const Handle h = nextHandle_;
    nextHandle_ += 4;
    handles_.emplace(h, std::move(object));
    return h;
}

template <class T>
T* Process::get(Handle handle)
{
    const auto it = handles_.find(handle);
    // Null both for an unknown handle and for one of another kind, so callers report
    // ErrorInvalidHandle in either case.
    return it == handles_.end() ? nullptr : std::get_if<T>(&it->second);
}

// Returns false so callers can write "return fail(...)"; the trace line gets ": " and the error
// number appended.
bool Process::fail(uint32_t error, std::string line)
{
    lastError_ = error;
    trace.push_back(line + ": " + std::to_string(error));
    return false;
}

Handle Process::failHandle(uint32_t error, std::string line)
{
    fail(error, std::move(line));
    return kNoHandle;
}

void Process::succeed(std::string line)
{
    // Success also resets the last error.
    lastError_ = ErrorSuccess;
    trace.push_back(std::move(line));
}

std::optional<host::OsVersionRecord> Process::getVersion(uint32_t recordSize)
{
    // The comma operator records the failure and then yields nullopt.
    if (machine_->faults.versionQuery) return fail(ErrorGenFailure, "GetVersion"), std::nullopt;
    if (recordSize != 148 && recordSize != 156) return fail(ErrorInvalidParameter, "GetVersion"), std::nullopt;
    succeed("GetVersion");
    return host::osVersion();
}

const Resource* Process::findResource(const Module& module, std::string_view name, std::string_view type)
{
    const std::string line = "FindResource " + std::string(name) + " " + std::string(type);
    // Module::find takes the type first, the reverse of this method's parameters.
    const Resource* r = module.find(type, name);
    if (!r) return fail(ErrorResourceNameNotFound, line), nullptr;
    succeed(line);
    return r;
}

std::string Process::createPrivateDirectory()
{
    std::string pattern = machine_->privateDirectoryBase + "/qx3350-XXXXXX";
    // mkdtemp fills the six X characters in place through pattern.data(); on failure the trace
    // shows the unfilled pattern.
    if (!::mkdtemp(pattern.data())) {
        fail(errorOfErrno(errno), "CreateDirectory " + machine_->privateDirectoryBase + "/qx3350-XXXXXX");
        return {};
    }
    ::chmod(pattern.c_str(), 0700);
    succeed("CreateDirectory " + pattern);
    return pattern;
}

bool Process::removeDirectory(const std::string& path)
{
    const std::string line = "RemoveDirectory " + path;
    if (::rmdir(path.c_str()) != 0) return fail(errorOfErrno(errno), line);
    succeed(line);
    return true;
}

Handle Process::createFile(const std::string& path, uint32_t access, uint32_t, Disposition disposition)
{
    // A path beginning with "\\.\" names a device and never touches the host file system; the
    // share mode is not used for either kind.
    if (path.rfind("\\\\.\\", 0) == 0) return openDevice(path, access);
    const std::string line = "CreateFile " + path;
    if (machine_->faults.fileCreation) return failHandle(ErrorAccessDenied, line);
    int flags = O_CLOEXEC;
    // Read and write give O_RDWR, write alone O_WRONLY, anything else, including no access bits,
    // O_RDONLY.
    if ((access & kGenericRead) && (access & kGenericWrite)) flags |= O_RDWR;
    else if (access & kGenericWrite) flags |= O_WRONLY;
    else flags |= O_RDONLY;
    // Only CreateAlways creates or truncates; any other disposition needs an existing file, and
    // ENOENT becomes ErrorFileNotFound.
    if (disposition == Disposition::CreateAlways) flags |= O_CREAT | O_TRUNC;
    // When no file matches ignoring case, the path keeps its given spelling, so a new file is
    // created as written.
    const std::string file = existingCase(path);
    // The mode 0600 applies only when the file is newly created.
    const int fd = ::open(file.c_str(), flags, 0600);
    if (fd < 0) return failHandle(errorOfErrno(errno), line);
    succeed(line);
    return add(FileHandle{fd, file});
}

Handle Process::openDevice(const std::string& path, uint32_t)
{
    const std::string line = "CreateFile " + path;
    // Drops the four characters "\\.\": "\\.\Global\testdrv" becomes "Global\testdrv", then
    // "testdrv" once the seven-character prefix matches in any case.
    std::string name = path.substr(4);
    if (upperCase(name).rfind("GLOBAL\\", 0) == 0) name = name.substr(7);
    DeviceObject* device = machine_->kernel().resolveLink("\\DosDevices\\" + name);
    // A missing link and a link to a missing device both give file not found.
    if (!device) return failHandle(ErrorFileNotFound, line);
    const NTSTATUS status = machine_->kernel().openDevice(*this, device);
    if (!succeeded(status)) return failHandle(errorOfStatus(status), line);
    succeed(line);
    return add(DeviceHandle{device});
}

bool Process::writeFile(Handle file, const void* data, uint32_t length, uint32_t* written)
{
    *written = 0;
    auto* f = get<FileHandle>(file);
    if (!f) return fail(ErrorInvalidHandle, "WriteFile");
    // With shortWrite 2 and length 3, wanted is 1; a fault larger than the length asks for
    // nothing.
    const uint32_t shortBy = std::min(machine_->faults.shortWrite, length);
    const uint32_t wanted = length - shortBy;
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t done = 0;
    // Partial host writes are continued; a zero or negative result stops the loop.
    while (done < wanted) {
        const ssize_t n = ::write(f->fd, bytes + done, wanted - done);
        if (n <= 0) break;
        done += static_cast<uint32_t>(n);
    }
    *written = done;
    const std::string line = "WriteFile " + std::to_string(done) + " of " + std::to_string(length);
    // Only a host shortfall fails; the injected shortening alone still succeeds with a smaller
    // count.
    if (done < wanted) return fail(ErrorWriteFault, line);
    succeed(line);
    return true;
}

bool Process::setFileAttributes(const std::string& path, uint32_t attributes)
{
    const std::string line = "SetFileAttributes " + path + (attributes & kAttributeReadOnly ? " read-only" : " normal");
    const std::string file = existingCase(path);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return fail(errorOfErrno(errno), line);
    // Read-only clears the write bits of owner, group and others; normal adds only the owner's,
    // and 07777 drops the file-type bits before chmod.
    const mode_t mode = (attributes & kAttributeReadOnly) ? (st.st_mode & ~0222) : (st.st_mode | S_IWUSR);
    if (::chmod(file.c_str(), mode & 07777) != 0) return fail(errorOfErrno(errno), line);
    succeed(line);
    return true;
}

bool Process::deleteFile(const std::string& path)
{
    const std::string line = "DeleteFile " + path;
    if (::unlink(existingCase(path).c_str()) != 0) return fail(errorOfErrno(errno), line);
    succeed(line);
    return true;
}

bool Process::closeHandle(Handle handle)
{
    const auto it = handles_.find(handle);
    // Manager and service handles count as invalid here; they close through closeServiceHandle.
    if (it == handles_.end() || std::holds_alternative<ManagerHandle>(it->second) ||
        std::holds_alternative<ServiceHandle>(it->second))
        return fail(ErrorInvalidHandle, "CloseHandle");
    if (auto* f = std::get_if<FileHandle>(&it->second)) {
        ::close(f->fd);
        succeed("CloseHandle " + f->path);
    } else if (auto* d = std::get_if<DeviceHandle>(&it->second)) {
        // The kernel learns of the close, so driverInUse no longer counts this handle.
        machine_->kernel().closeDevice(*this, d->device);
        succeed("CloseHandle " + d->device->name);
    }
    handles_.erase(it);
    return true;
}

// ---- Service control manager ---------------------------------------------------------------------

namespace {
std::string accessText(uint32_t access)
{
    // Trace text for one access value; any other value, a combination included, is shown in hex.
    switch (access) {
    case kManagerConnect: return "connect";
    case kManagerAllAccess:
    case kServiceAllAccess: return "all";
    case kServiceStart: return "start";
    case kServiceStop: return "stop";
    case kServiceDelete: return "delete";
    case kServiceQueryStatus: return "query";
    default: return hex(access);
    }
}
}  // namespace

Handle Process::openServiceManager(uint32_t access)
{
    const std::string line = "OpenSCManager " + accessText(access);
    // Users may connect; everything else is for administrators.
    if (!administrator && (access & ~kManagerConnect)) return failHandle(ErrorAccessDenied, line);
    succeed(line);
    return add(ManagerHandle{access});
}

Handle Process::createService(Handle manager, const std::string& name, const std::string& displayName, uint32_t access,
                              uint32_t type, uint32_t startType, uint32_t errorControl, const std::string& imagePath)
{
    const std::string line = "CreateService " + name + " " + imagePath;
    auto* m = get<ManagerHandle>(manager);
    if (!m) return failHandle(ErrorInvalidHandle, line);
    // The manager handle's own access must include the create-service right.
    if (!(m->access & kManagerCreateService)) return failHandle(ErrorAccessDenied, line);
    // A service marked for delete keeps its name taken until it is erased.
    if (const Service* s = machine_->findService(name))
        return failHandle(s->markedForDelete ? ErrorServiceMarkedForDelete : ErrorServiceExists, line);
    Service s;
    s.name = name;
    s.displayName = displayName;
    s.type = type;
    s.startType = startType;
    s.errorControl = errorControl;
    s.imagePath = imagePath;
    // Counts the handle returned below; openService adds one and closeServiceHandle takes one
    // away.
    s.openHandles = 1;
    // The key is upper-cased while the stored name keeps the caller's spelling.
    machine_->services_.emplace(upperCase(name), std::move(s));
    succeed(line);
    return add(ServiceHandle{name, access});
}

Handle Process::openService(Handle manager, const std::string& name, uint32_t access)
{
    const std::string line = "OpenService " + name + " " + accessText(access);
    if (!get<ManagerHandle>(manager)) return failHandle(ErrorInvalidHandle, line);
    Service* s = machine_->findService(name);
    if (!s) return failHandle(ErrorServiceDoesNotExist, line);
    // Kernel-driver services are controlled by administrators only.
    if (!administrator && (access & ~kServiceQueryStatus)) return failHandle(ErrorAccessDenied, line);
    ++s->openHandles;
    succeed(line);
    return add(ServiceHandle{s->name, access});
}

// Checks the handle's kind, then its right, then that the service still exists; line is filled for
// the caller's trace even on failure.
Service* Process::serviceOf(Handle handle, uint32_t right, const char* operation, std::string& line)
{
    auto* h = get<ServiceHandle>(handle);
    line = std::string(operation) + " " + (h ? h->name : std::string("?"));
    if (right == kServiceStop) line += " stop";
    if (!h) return fail(ErrorInvalidHandle, line), nullptr;
    if (!(h->access & right)) return fail(ErrorAccessDenied, line), nullptr;
    Service* s = machine_->findService(h->name);
    if (!s) return fail(ErrorServiceDoesNotExist, line), nullptr;
    return s;
}

bool Process::startService(Handle service)
{
    std::string line;
    Service* s = serviceOf(service, kServiceStart, "StartService", line);
    if (!s) return false;
    if (s->markedForDelete) return fail(ErrorServiceMarkedForDelete, line);
    if (s->state == ServiceState::Running) return fail(ErrorServiceAlreadyRunning, line);
    LoadedDriver* driver = nullptr;
    // loadDriver leaves driver null on failure, so the service records a driver only after
    // success.
    const NTSTATUS status = machine_->kernel().loadDriver(s->name, s->imagePath, &driver);
    if (!succeeded(status)) return fail(errorOfStatus(status), line);
    s->driver = driver;
    s->state = ServiceState::Running;
    succeed(line);
    return true;
}

bool Process::controlService(Handle service, uint32_t control)
{
    std::string line;
    Service* s = serviceOf(service, kServiceStop, "ControlService", line);
    if (!s) return false;
    // The stop right was already checked, so a handle without it fails with access denied whatever
    // the control.
    if (control != kServiceControlStop) return fail(ErrorInvalidParameter, line);
    if (s->state != ServiceState::Running) return fail(ErrorServiceNotActive, line);
    // A driver whose device is open cannot be unloaded from under its users.
    if (machine_->kernel().driverInUse(s->driver)) return fail(ErrorServiceCannotAcceptControl, line);
    machine_->kernel().unloadDriver(s->driver);
    s->driver = nullptr;
    s->state = ServiceState::Stopped;
    succeed(line);
    return true;
}

bool Process::deleteService(Handle service)
{
    std::string line;
    Service* s = serviceOf(service, kServiceDelete, "DeleteService", line);
    if (!s) return false;
    if (s->markedForDelete) return fail(ErrorServiceMarkedForDelete, line);
    s->markedForDelete = true;  // gone once stopped and no handle is open
    succeed(line);
    return true;
}

bool Process::closeServiceHandle(Handle handle)
{
    const auto it = handles_.find(handle);
    if (it == handles_.end()) return fail(ErrorInvalidHandle, "CloseServiceHandle");
    if (std::holds_alternative<ManagerHandle>(it->second)) {
        handles_.erase(it);
        succeed("CloseServiceHandle manager");
        return true;
    }
    auto* h = std::get_if<ServiceHandle>(&it->second);
    if (!h) return fail(ErrorInvalidHandle, "CloseServiceHandle");
    const std::string name = h->name;
    handles_.erase(it);
    // The service may already be gone, in which case there is nothing to decrement.
    if (Service* s = machine_->findService(name)) --s->openHandles;
    // Erases only when the service is marked, stopped and has no open handles.
    machine_->eraseServiceIfGone(name);
    succeed("CloseServiceHandle " + name);
    return true;
}

bool Process::deviceIoControl(Handle device, uint32_t code, const void* input, uint32_t inputLength, void* output,
                              uint32_t outputLength, uint32_t* returned)
{
    const std::string line = "DeviceIoControl " + hex(code);
    *returned = 0;
    auto* d = get<DeviceHandle>(device);
    if (!d) return fail(ErrorInvalidHandle, line);
    const NTSTATUS status =
        machine_->kernel().deviceControl(*this, d->device, code, input, inputLength, output, outputLength, returned);
    if (!succeeded(status)) return fail(errorOfStatus(status), line);
    succeed(line);
    return true;
}

void Process::end()
{
    // Handles are collected first because closing erases entries from handles_.
    std::vector<Handle> open;
    for (const auto& [h, object] : handles_) open.push_back(h);
    for (Handle h : open) {
        auto& object = handles_.at(h);
        if (std::holds_alternative<ManagerHandle>(object) || std::holds_alternative<ServiceHandle>(object))
            closeServiceHandle(h);
        else closeHandle(h);
    }
    // Port access goes last: no permission map and not all open.
    ports_.setMap(nullptr);
    ports_.setAllOpen(false);
    // endProcess only calls this, so the Process stays in processes_ and can still be asked
    // ended().
    ended_ = true;
}

// ---- Machine ----------------------------------------------------------------------------------

Machine::Machine(portio::Backend& ports) : privateDirectoryBase(defaultPrivateBase()), kernel_(ports)
{
    // The first process is an administrator and becomes the current one.
    current_ = &startProcess(true);
}

// Runs before any member is destroyed, so processes go while the kernel and services still exist.
Machine::~Machine() { processes_.clear(); }

namespace {
std::unique_ptr<Machine>& slot()
{
    // Created with default arguments on first use.
    static std::unique_ptr<Machine> m = std::make_unique<Machine>();
    return m;
}
}  // namespace

Machine& Machine::instance() { return *slot(); }
// The previous machine is destroyed, so references obtained from instance() before the reset must
// not be used.
void Machine::resetInstance(portio::Backend& ports) { slot() = std::make_unique<Machine>(ports); }

Process& Machine::startProcess(bool administrator)
{
    // unique_ptr keeps each Process at a fixed address as the vector grows, so returned references
    // stay valid.
    processes_.push_back(std::make_unique<Process>(*this, nextProcessId_++, administrator));
    return *processes_.back();
}

void Machine::endProcess(Process& process) { process.end(); }

Service* Machine::findService(std::string_view name)
{
    // Names are upper-cased to match the map's keys.
    const auto it = services_.find(upperCase(name));
    return it == services_.end() ? nullptr : &it->second;
}

const Service* Machine::service(std::string_view name) const
{
    const auto it = services_.find(upperCase(name));
    return it == services_.end() ? nullptr : &it->second;
}

void Machine::eraseServiceIfGone(const std::string& name)
{
    const auto it = services_.find(upperCase(name));
    if (it != services_.end() && it->second.markedForDelete && it->second.state == ServiceState::Stopped &&
        it->second.openHandles == 0)
        services_.erase(it);
}

// ---- Threads and time -------------------------------------------------------------------------

namespace {
// Every thread starts at normal; setting it changes only the calling thread.
thread_local int t_priority = kPriorityNormal;
}

int threadPriority() { return t_priority; }
void setThreadPriority(int priority) { t_priority = priority; }

}  // namespace qx::win
