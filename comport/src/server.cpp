// Registration of the library's classes with the class registry.
#include <string>

#include "comport/include/kvncomport06.h"
#include "comport/src/engine.h"
#include "comport/src/objects.h"

// Each class in kClasses is registered under the library's name, with its event interface, when it
// has one, and a factory.
extern "C" void QxComRegisterServer(qx::com::Registry* registry)
{
    using qx::com::Guid;
    for (const KVNComPort06::ClassIdentity& c : KVNComPort06::kClasses) {
        qx::com::ClassInfo info = qx::com::classInfoOf(KVNComPort06::kLibraryName, c);
        info.eventInterfaceName = c.eventInterfaceName;
        // The id is parsed only when the text has a first character; otherwise the info keeps no
        // event interface id.
        if (*c.eventInterfaceId) info.eventInterfaceId = Guid::parse(c.eventInterfaceId);
        // The class name is copied into the lambda, and each object is made by name on the default
        // engine instance.
        info.factory = [name = std::string(c.className)] {
            return qx::comport::createObject(name, qx::comport::Engine::defaultInstance());
        };
        registry->registerClass(std::move(info));
    }
}
