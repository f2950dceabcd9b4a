// The component-object stand-in: class ids, a registry of classes that server libraries fill,
// CreateObject by ProgID, binding of libraries and their functions by name, and events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/errors.h"

namespace qx::com {

// A class or interface id, written "468844FF-A7FA-4449-B26F-396E709922A8" (braces optional when
// parsed, never written).
struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};

    // AutomationError TypeMismatch for a text that is not a class id.
    static Guid parse(std::string_view text);
    std::string text() const;
    friend auto operator<=>(const Guid&, const Guid&) = default;
};

// Base of every object a server library creates.
class Object {
public:
    virtual ~Object() = default;
};
using ObjectPtr = std::shared_ptr<Object>;

struct ClassInfo {
    Guid classId;
    std::string progId;  // "Library.Class"
    std::string interfaceName;
    Guid interfaceId;
    std::string eventInterfaceName;  // empty when the class raises no events
    Guid eventInterfaceId;
    std::function<ObjectPtr()> factory;
};

// A library's class entry without its factory: the class and interface ids and names from the
// library's identity table (className, classId, interfaceName, interfaceId), and the program id
// "Library.Class".
template <class Identity>
ClassInfo classInfoOf(std::string_view libraryName, const Identity& c)
{
    ClassInfo info;
    info.classId = Guid::parse(c.classId);
    info.progId = std::string(libraryName) + "." + c.className;
    info.interfaceName = c.interfaceName;
    info.interfaceId = Guid::parse(c.interfaceId);
    return info;
}

// The process-wide class registry.
class Registry {
public:
    static Registry& instance();

    // Adds a class; a class id or ProgID already present is replaced.
    void registerClass(ClassInfo info);
    const ClassInfo* byClassId(const Guid& id) const;
    const ClassInfo* byProgId(std::string_view progId) const;
    std::vector<ClassInfo> classes() const;
    // Forgets every class (tests).
    void clear();

private:
    std::vector<ClassInfo> classes_;
};

// The function each server library exports under this name; it fills the registry.
inline constexpr const char* kRegisterServerFunction = "QxComRegisterServer";
using RegisterServerFn = void (*)(Registry*);

// Creates an object by ProgID. The server library ("KVNComPort06" for "KVNComPort06.KVNComPort")
// is loaded by name on first use. An unknown ProgID or a server that cannot be loaded fails with
// AutomationError CannotCreateObject naming the ProgID and the cause.
ObjectPtr CreateObject(std::string_view progId);
ObjectPtr CreateObjectByClassId(const Guid& classId);

// CreateObject, then the object as T; TypeMismatch when it is not a T.
template <class T>
std::shared_ptr<T> CreateObjectAs(std::string_view progId)
{
    auto typed = std::dynamic_pointer_cast<T>(CreateObject(progId));
    if (!typed) throw AutomationError(ErrorCode::TypeMismatch, progId);
    return typed;
}

// A library's load routine, called once after the library is loaded with kLibraryProcessAttach;
// a result of 0 refuses the load (the library is unloaded again and binding fails with
// LibraryNotLoadable). The library runs its own unload work when it is unloaded.
inline constexpr const char* kLibraryMainFunction = "QxLibraryMain";
inline constexpr uint32_t kLibraryProcessAttach = 1;
using LibraryMainFn = int32_t (*)(uint32_t reason);

// The object a reference holds; ObjectNotSet (91) naming the reference when it holds none.
template <class T>
std::shared_ptr<T> present(std::shared_ptr<T> object, std::string_view name)
{
    if (!object) throw AutomationError(ErrorCode::ObjectNotSet, name);
    return object;
}

// A library bound by name at the first call of one of its functions ("parport2k" is the file
// "libparport2k.so" beside this library, or anywhere the dynamic loader looks). A library that
// cannot be loaded fails with LibraryNotLoadable, a missing function with EntryPointNotFound;
// a failed bind is tried again at the next call. A bound library stays loaded for the process.
class Library {
public:
    explicit Library(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    void* function(std::string_view functionName);
    template <class Fn>
    Fn* functionAs(std::string_view functionName)
    {
        return reinterpret_cast<Fn*>(function(functionName));
    }
    // Calls a function by name: lib.call<int(int)>("Inp32", 0x378).
    template <class Sig, class... Args>
    decltype(auto) call(std::string_view functionName, Args&&... args)
    {
        return functionAs<Sig>(functionName)(std::forward<Args>(args)...);
    }
    bool isLoaded() const { return handle_ != nullptr; }

private:
    void* load();
    std::string name_;
    void* handle_ = nullptr;
    std::map<std::string, void*, std::less<>> functions_;
};

// The file name of a library name: "parport2k" -> "libparport2k.so".
std::string libraryFileName(std::string_view name);
// Folders searched before the dynamic loader's own path: this library's folder, then any added.
void addLibrarySearchDirectory(std::string dir);

// Test hooks: make binding a library, or one function of it, fail with a chosen error.
void failLibrary(const std::string& library, int32_t number, std::string description);
void failFunction(const std::string& library, const std::string& function, int32_t number, std::string description);
void clearBindFailures();

// An event: handlers are called synchronously, in the order they subscribed.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    int subscribe(Handler handler)
    {
        handlers_.push_back({++lastId_, std::move(handler)});
        return lastId_;
    }
    void unsubscribe(int id)
    {
        std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
    }
    void raise(Args... args) const
    {
        const auto snapshot = handlers_;  // a handler may subscribe or unsubscribe
        for (const auto& h : snapshot) h.second(args...);
    }
    size_t subscriberCount() const { return handlers_.size(); }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int lastId_ = 0;
};

}  // namespace qx::com
