/*
 * Exercises the COM layer: GUID text parsing, object creation by program id through a server
 * library, binding library functions by name at first call, injected bind failures and synchronous
 * events. ComTest clears injected bind failures after each test, so a failure set in one test
 * cannot reach the next. The creation tests expect a library named QxTestServer that registers the
 * widget class. Each error check pins both the error number and a piece of the description that
 * names what could not be found.
 */
#include <gtest/gtest.h>

#include "tests/support/error_of.h"

#include <string>
#include <vector>

#include "platform/com/com.h"
#include "test_widget.h"

using namespace qx;
using namespace qx::com;

namespace {

using qx::testing::errorOf;

class ComTest : public ::testing::Test {
protected:
    // Injected failures outlive the test that set them, so each test has to start from none.
    void TearDown() override { clearBindFailures(); }
};

TEST(Guid, ParsesAndFormatsTheTextForm)
{
    const Guid g = Guid::parse("468844FF-A7FA-4449-B26F-396E709922A8");
    EXPECT_EQ(g.data1, 0x468844FFu);
    EXPECT_EQ(g.data2, 0xA7FA);
    EXPECT_EQ(g.data3, 0x4449);
    EXPECT_EQ(g.data4[0], 0xB2);
    EXPECT_EQ(g.data4[7], 0xA8);
    EXPECT_EQ(g.text(), "468844FF-A7FA-4449-B26F-396E709922A8");
    // Parsing accepts braces and lower-case hex, while text() writes upper case without braces.
    EXPECT_EQ(Guid::parse("{468844ff-a7fa-4449-b26f-396e709922a8}"), g);

    // The cases are an empty string, one digit short, a wrong separator and a non-hex digit, and
    // each must fail with TypeMismatch.
    for (const char* bad : {"", "468844FF-A7FA-4449-B26F-396E709922A", "468844FF_A7FA-4449-B26F-396E709922A8",
                            "468844FG-A7FA-4449-B26F-396E709922A8"}) {
        EXPECT_TRUE(errorOf([&] { Guid::parse(bad); }).is(ErrorCode::TypeMismatch)) << bad;
    }
}

TEST_F(ComTest, CreateObjectLoadsTheServerByName)
{
    auto widget = CreateObjectAs<TestWidget>("QxTestServer.Widget");
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->answer(), 42);
    // After creation by name the registry holds the class under its class id, with the program id
    // it was registered under.
    const ClassInfo* info = Registry::instance().byClassId(Guid::parse(kTestWidgetClassId));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->progId, "QxTestServer.Widget");
    EXPECT_TRUE(CreateObjectByClassId(info->classId));
    EXPECT_NE(CreateObject("QxTestServer.Widget"), CreateObject("QxTestServer.Widget"));  // a new object each time
}

TEST_F(ComTest, CreateObjectFailuresNameTheCause)
{
    // Each failing program id is paired with the text its error description must contain; every
    // case raises error 429.
    const struct {
        const char* progId;
        const char* inText;
    } cases[] = {
        {"NoSuchServer.Thing", "NoSuchServer.Thing"},    // no library of that name
        {"QxTestServer.Gadget", "QxTestServer.Gadget"},  // library loads, class unknown
        {"QxNoRegister.Thing", "QxComRegisterServer"},   // library without registration function
        {"NoDot", "NoDot"},
    };
    for (const auto& c : cases) {
        const AutomationError e = errorOf([&] { CreateObject(c.progId); });
        EXPECT_EQ(e.number(), 429) << c.progId;
        EXPECT_NE(e.description().find(c.inText), std::string::npos) << e.description();
    }
    // A missing library is reported by the file name tried: the server name with a lib prefix and
    // a .so suffix.
    const AutomationError missing = errorOf([] { CreateObject("NoSuchServer.Thing"); });
    EXPECT_NE(missing.description().find("libNoSuchServer.so"), std::string::npos) << missing.description();
    // A class id that no loaded server registered fails with CannotCreateObject.
    EXPECT_TRUE(errorOf([] {
                    CreateObjectByClassId(Guid::parse("00000000-0000-0000-0000-000000000001"));
                }).is(ErrorCode::CannotCreateObject));
}

TEST_F(ComTest, BindByNameAtFirstCall)
{
    // Constructing a Library does not load it; the first call does.
    Library lib("QxTestServer");
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_EQ((lib.call<int(int, int)>("QxTestAdd", 2, 3)), 5);
    EXPECT_TRUE(lib.isLoaded());

    // An unknown entry point raises 453 and names the function, while an unloadable library raises
    // 48 and names the file.
    const AutomationError noFn = errorOf([&] { lib.function("NoSuchFunction"); });
    EXPECT_EQ(noFn.number(), 453);
    EXPECT_NE(noFn.description().find("NoSuchFunction"), std::string::npos);

    Library missing("NoSuchLibrary");
    const AutomationError noLib = errorOf([&] { missing.function("Anything"); });
    EXPECT_EQ(noLib.number(), 48);
    EXPECT_NE(noLib.description().find("libNoSuchLibrary.so"), std::string::npos) << noLib.description();
}

TEST_F(ComTest, TestsCanMakeABindFailWithAChosenError)
{
    Library lib("QxTestServer");
    // failLibrary makes binds against that library fail with the chosen number and text, even
    // though the library itself exists.
    failLibrary("QxTestServer", 48, "File not found: QxTestServer");
    AutomationError e = errorOf([&] { lib.function("QxTestAdd"); });
    EXPECT_EQ(e.number(), 48);
    EXPECT_EQ(e.description(), "File not found: QxTestServer");
    // Object creation still reports its own 429 here, not the injected 48.
    EXPECT_EQ(errorOf([] { CreateObject("QxTestServer.Gadget"); }).number(), 429);

    clearBindFailures();
    // failFunction targets one entry point and leaves the library bind alone.
    failFunction("QxTestServer", "QxTestAdd", 453, "Can't find library entry point QxTestAdd");
    e = errorOf([&] { lib.function("QxTestAdd"); });
    EXPECT_EQ(e.number(), 453);
    clearBindFailures();
    EXPECT_EQ((lib.call<int(int, int)>("QxTestAdd", 1, 1)), 2);  // a failed bind is tried again
}

TEST(Event, HandlersRunSynchronouslyInSubscriptionOrder)
{
    // subscribe returns a handle for unsubscribe, and handlers run in the order they subscribed.
    Event<int16_t, std::string> ev;
    std::vector<std::string> calls;
    const int first = ev.subscribe([&](int16_t n, std::string d) { calls.push_back("a" + std::to_string(n) + d); });
    ev.subscribe([&](int16_t n, std::string d) { calls.push_back("b" + std::to_string(n) + d); });
    ev.raise(2, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a2x", "b2x"}));
    // Once the first handler is removed, only the second one runs.
    ev.unsubscribe(first);
    ev.raise(1, "y");
    EXPECT_EQ(calls.back(), "b1y");
    EXPECT_EQ(ev.subscriberCount(), 1u);
}

}  // namespace
