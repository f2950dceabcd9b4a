// Registration of the library's classes with the class registry.
#include <memory>
#include <string>

#include "sysinfo/src/objects.h"

extern "C" void QxComRegisterServer(qx::com::Registry* registry)
{
    for (const KVNSystemINFO::ClassIdentity& c : KVNSystemINFO::kClasses) {
        qx::com::ClassInfo info = qx::com::classInfoOf(KVNSystemINFO::kLibraryName, c);
        // Every listed class gets a factory: "OS" builds from the host's version record, read anew
        // at each creation, and any other class name builds a CPU object over ProcStatCpuUsage.
        if (std::string(c.className) == "OS")
            info.factory = [] { return std::make_shared<qx::sysinfo::OsObject>(qx::host::osVersion()); };
        else
            info.factory = [] {
                return std::make_shared<qx::sysinfo::CpuObject>(std::make_unique<qx::sysinfo::ProcStatCpuUsage>());
            };
        registry->registerClass(std::move(info));
    }
}
