/*
 * Implements class ids, the class registry, binding of libraries and their functions by name, and
 * object creation. Library::load searches the folder of this code, then any added folders, then
 * the dynamic loader's own path, and lets the library's load routine refuse. Library::function
 * caches each symbol it finds. CreateObject looks a ProgID up in the Registry and, when it is
 * absent, binds the server library named before the dot and calls its register function to fill
 * the registry. The test hooks keep their failures in one shared LoaderState, which load and
 * function consult before anything else.
 */
#include "platform/com/com.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

namespace qx::com {

// ---- Guid -------------------------------------------------------------------------------------

Guid Guid::parse(std::string_view text)
{
    // Braces are stripped only when both are present and the length is 38; any other text must be
    // exactly 36 characters with dashes at 8, 13, 18 and 23.
    std::string_view t = text;
    if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
    auto bad = [&] { return AutomationError(ErrorCode::TypeMismatch, text); };
    if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') throw bad();
    // Reads len hex digits from pos in either case; at most 8 digits are read, so the uint64_t
    // cannot overflow.
    auto hex = [&](size_t pos, size_t len) {
        uint64_t v = 0;
        for (size_t i = pos; i < pos + len; ++i) {
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else throw bad();
            v = v * 16 + static_cast<uint64_t>(d);
        }
        return v;
    };
    Guid g;
    // Fields come from fixed offsets: in "468844FF-A7FA-..." data1 is 0x468844FF and data2 0xA7FA;
    // the fourth group fills data4[0] and data4[1], and the last twelve digits fill data4[2] to
    // data4[7].
    g.data1 = static_cast<uint32_t>(hex(0, 8));
    g.data2 = static_cast<uint16_t>(hex(9, 4));
    g.data3 = static_cast<uint16_t>(hex(14, 4));
    g.data4[0] = static_cast<uint8_t>(hex(19, 2));
    g.data4[1] = static_cast<uint8_t>(hex(21, 2));
    for (size_t i = 0; i < 6; ++i) g.data4[2 + i] = static_cast<uint8_t>(hex(24 + 2 * i, 2));
    return g;
}

std::string Guid::text() const
{
    // 36 characters and the terminator fit in 40; the output is upper case and has no braces.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", data1, data2, data3, data4[0],
                  data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return buf;
}

// ---- Registry ---------------------------------------------------------------------------------

Registry& Registry::instance()
{
    static Registry r;
    return r;
}

void Registry::registerClass(ClassInfo info)
{
    // Drops every entry that shares either the class id or the ProgID, so one registration can
    // replace two older classes.
    std::erase_if(classes_, [&](const ClassInfo& c) { return c.classId == info.classId || c.progId == info.progId; });
    classes_.push_back(std::move(info));
}

const ClassInfo* Registry::byClassId(const Guid& id) const
{
    // Linear search, first match; the pointer points into classes_ and is invalidated by any later
    // registerClass or clear.
    for (const auto& c : classes_)
        if (c.classId == id) return &c;
    return nullptr;
}

const ClassInfo* Registry::byProgId(std::string_view progId) const
{
    for (const auto& c : classes_)
        if (c.progId == progId) return &c;
    return nullptr;
}

std::vector<ClassInfo> Registry::classes() const { return classes_; }
void Registry::clear() { classes_.clear(); }

// ---- Binding by name --------------------------------------------------------------------------

namespace {

struct Failure {
    int32_t number;
    std::string description;
};

struct LoaderState {
    std::vector<std::string> searchDirs;
    std::map<std::string, Failure, std::less<>> libraryFailures;
    std::map<std::pair<std::string, std::string>, Failure> functionFailures;
    // One Library per server name, kept for the life of the process, so each server is bound only
    // once.
    std::map<std::string, Library> servers;
};

std::string ownDirectory()
{
    Dl_info info{};
    // dladdr on one of this file's own functions finds the path of the object holding this code;
    // its folder is everything before the last slash, or nothing when there is no slash.
    if (dladdr(reinterpret_cast<void*>(&libraryFileName), &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        const auto slash = path.rfind('/');
        if (slash != std::string::npos) return path.substr(0, slash);
    }
    return {};
}

LoaderState& loader()
{
    // Built once on first use, with this code's own folder as the first search directory.
    static LoaderState s = [] {
        LoaderState st;
        const std::string own = ownDirectory();
        if (!own.empty()) st.searchDirs.push_back(own);
        return st;
    }();
    return s;
}

}  // namespace

std::string libraryFileName(std::string_view name) { return "lib" + std::string(name) + ".so"; }

void addLibrarySearchDirectory(std::string dir) { loader().searchDirs.push_back(std::move(dir)); }

void failLibrary(const std::string& library, int32_t number, std::string description)
{
    loader().libraryFailures[library] = {number, std::move(description)};
}

void failFunction(const std::string& library, const std::string& function, int32_t number, std::string description)
{
    loader().functionFailures[{library, function}] = {number, std::move(description)};
}

void clearBindFailures()
{
    loader().libraryFailures.clear();
    loader().functionFailures.clear();
}

void* Library::load()
{
    auto& st = loader();
    // A test failure wins even over a library that is already loaded.
    if (!st.libraryFailures.empty()) {
        if (auto it = st.libraryFailures.find(name_); it != st.libraryFailures.end())
            throw AutomationError(it->second.number, it->second.description);
    }
    if (handle_) return handle_;
    const std::string file = libraryFileName(name_);
    std::string lastError;
    void* h = nullptr;
    // Folders are tried in order; the text of the last dlerror is kept for the message, and the
    // bare file name then falls back to the dynamic loader's own path.
    for (const auto& dir : st.searchDirs) {
        const std::string path = dir + "/" + file;
        if ((h = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL))) break;
        if (const char* e = dlerror()) lastError = e;
    }
    if (!h && !(h = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL))) {
        if (const char* e = dlerror()) lastError = e;
        throw AutomationError(ErrorCode::LibraryNotLoadable, lastError.empty() ? file : lastError);
    }
    // A library with a load routine may refuse to load.
    if (auto main = reinterpret_cast<LibraryMainFn>(dlsym(h, kLibraryMainFunction));
        main && !main(kLibraryProcessAttach)) {
        // On refusal handle_ stays null, so the next call tries the whole load again.
        dlclose(h);
        throw AutomationError(ErrorCode::LibraryNotLoadable, file + ": its load routine failed");
    }
    return handle_ = h;
}

void* Library::function(std::string_view functionName)
{
    void* h = load();
    // Nothing here allocates once the function has been found, unless a test made failures.
    if (auto& failures = loader().functionFailures; !failures.empty()) {
        if (auto it = failures.find({name_, std::string(functionName)}); it != failures.end())
            throw AutomationError(it->second.number, it->second.description);
    }
    // functions_ compares with std::less<>, so a string_view finds a cached entry without building
    // a string.
    if (auto it = functions_.find(functionName); it != functions_.end()) return it->second;
    const std::string name(functionName);
    // Clears any stale error text before the lookup.
    dlerror();
    void* f = dlsym(h, name.c_str());
    if (!f) throw AutomationError(ErrorCode::EntryPointNotFound, name + " in " + libraryFileName(name_));
    functions_.emplace(name, f);
    return f;
}

// ---- CreateObject -----------------------------------------------------------------------------

ObjectPtr CreateObject(std::string_view progId)
{
    Registry& reg = Registry::instance();
    const ClassInfo* info = reg.byProgId(progId);
    if (!info) {
        const auto dot = progId.find('.');
        if (dot == std::string_view::npos || dot == 0) throw AutomationError(ErrorCode::CannotCreateObject, progId);
        const std::string server(progId.substr(0, dot));
        auto& servers = loader().servers;
        // try_emplace keeps an existing Library, so a server that is already bound is not loaded
        // again.
        auto it = servers.try_emplace(server, server).first;
        try {
            // Bind failures become CannotCreateObject naming the ProgID, with the cause in
            // parentheses.
            it->second.functionAs<void(Registry*)>(kRegisterServerFunction)(&reg);
        } catch (const AutomationError& e) {
            throw AutomationError(ErrorCode::CannotCreateObject, std::string(progId) + " (" + e.description() + ")");
        }
        info = reg.byProgId(progId);
        // The server loaded but did not register this ProgID.
        if (!info) throw AutomationError(ErrorCode::CannotCreateObject, progId);
    }
    return info->factory();
}

ObjectPtr CreateObjectByClassId(const Guid& classId)
{
    // No library is loaded here: only classes already registered can be found.
    const ClassInfo* info = Registry::instance().byClassId(classId);
    if (!info) throw AutomationError(ErrorCode::CannotCreateObject, classId.text());
    return info->factory();
}

}  // namespace qx::com
