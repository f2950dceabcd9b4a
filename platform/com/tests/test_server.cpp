/*
 * Server library for the COM tests: its registration entry adds one widget class under a fixed
 * class id and program id, and it exports an adding function for the bind tests.
 */
#include "test_widget.h"

namespace {
class Widget final : public TestWidget {
public:
    int answer() const override { return 42; }
};
}  // namespace

extern "C" void QxComRegisterServer(qx::com::Registry* registry)
{
    qx::com::ClassInfo info;
    info.classId = qx::com::Guid::parse(kTestWidgetClassId);
    info.progId = "QxTestServer.Widget";
    info.interfaceName = "_Widget";
    // The factory makes a fresh Widget on each call, so two creations give distinct objects.
    info.factory = [] { return std::make_shared<Widget>(); };
    registry->registerClass(std::move(info));
}

extern "C" int QxTestAdd(int a, int b) { return a + b; }
