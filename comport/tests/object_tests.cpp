// The library's classes: registration, the object tree, creation errors, the shared settings and
// the members that only store or do nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "comport/include/kvncomport06.h"
#include "comport/src/engine.h"
#include "comport/src/objects.h"
#include "platform/com/com.h"
#include "recording_kit.h"

namespace qx::comport {
namespace {

using testing::busTokens;
using testing::KitCall;
using testing::lineTrace;
using testing::RecordingKit;

// Records each box with the number of kit calls made before it, so that the order of creation
// shows.
class OrderedBoxes final : public host::MessageBoxService {
public:
    // The number of kit calls made before each box shows whether the box came before or after the
    // port was first touched.
    explicit OrderedBoxes(const RecordingKit& kit) : kit_(kit) {}
    void show(const std::string& text, const std::string& title, host::MsgIcon icon) override
    {
        shown.push_back({text, title, icon});
        kitCallsBefore.push_back(kit_.calls.size());
    }
    std::vector<host::RecordedBox> shown;
    std::vector<size_t> kitCallsBefore;

private:
    const RecordingKit& kit_;
};

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::services().messageBox = &boxes;
        // Binding KVNMbComms fails with error 48 in every test, so each object tree is built
        // without that library.
        com::failLibrary("KVNMbComms", 48, "Error in loading library: libKVNMbComms.so");
    }
    void TearDown() override
    {
        // Bind failures and the default engine are reset after each test, so no failure or kit
        // carries over into the next one.
        com::clearBindFailures();
        Engine::resetDefaultInstance();
    }

    host::ScopedHostServices host;
    std::shared_ptr<RecordingKit> kit = std::make_shared<RecordingKit>();
    // Declared after kit, because it keeps a reference to *kit.
    OrderedBoxes boxes{*kit};
    std::shared_ptr<Engine> engine = std::make_shared<Engine>(kit);
};

TEST_F(ObjectTest, EveryClassIsRegisteredUnderItsIds)
{
    Engine::resetDefaultInstance(kit);
    com::CreateObject("KVNComPort06.USB");  // loads the library and registers its classes
    const struct {
        const char* progId;
        const char* classId;
        const char* interfaceId;
        const char* eventInterfaceId;
        std::function<bool(const com::ObjectPtr&)> isRightKind;
    } cases[] = {
        {"KVNComPort06.KVNComPort", "468844FF-A7FA-4449-B26F-396E709922A8", "94366C68-DEC0-48AB-B339-5C3A519F9C89", "",
         [](auto o) { return !!std::dynamic_pointer_cast<KVNComPort06::_KVNComPort>(o); }},
        {"KVNComPort06.PrinterPort", "87888FD3-BFA8-40D2-AAFD-3C6C9E1C251B", "B8D76A1D-F756-4DDE-90D7-0807DF12B705", "",
         [](auto o) { return !!std::dynamic_pointer_cast<KVNComPort06::_PrinterPort>(o); }},
        {"KVNComPort06.SMBusProtocall", "72F4FEA4-6D87-48EE-89D4-9B1264DEA94D", "3A421137-E423-4A06-A977-4E197A7FD330",
         "DA4A6023-3730-48AB-A73E-337B7ECF25C8",
         [](auto o) { return !!std::dynamic_pointer_cast<KVNComPort06::_SMBusProtocall>(o); }},
        {"KVNComPort06.SMBus", "5202F9A2-9873-4AAB-92C4-1416DC730AA9", "0D386B8B-59C1-435E-A69E-D37EC59681D5", "",
         [](auto o) { return !!std::dynamic_pointer_cast<KVNComPort06::_SMBus>(o); }},
        {"KVNComPort06.DataPort", "C8380E05-A9F1-436E-AAA0-E644F1E4C0B8", "051D4F36-831F-4156-85EB-8382D10D8DAF", "",
         [](auto o) { return !!std::dynamic_pointer_cast<KVNComPort06::_DataPort>(o); }},
        {"KVNComPort06.StatusPort", "E51A6B76-6DE4-4E09-9335-C06850406D50", "6DE7A7A9-9502-4BBD-ACAD-EC8E47168CD9", "",
         [](auto o) { return !!std::dynamic_pointer_cast<KVNComPort06::_StatusPort>(o); }},
        {"KVNComPort06.ControlPort", "1EAE847D-A513-41F7-BCA1-4AA24F9D618E", "AD288DB5-8B80-4992-BFB3-30F71488138D", "",
         [](auto o) { return !!std::dynamic_pointer_cast<KVNComPort06::_ControlPort>(o); }},
        {"KVNComPort06.EEPROM", "48D52DED-FED9-45BD-B932-FB313631FD53", "7F9A197C-FE56-4C6F-B37E-9FAB2EFFBF70",
         "631AD3E0-BBF9-4DFE-92F9-AFABBB9815CC",
         [](auto o) { return !!std::dynamic_pointer_cast<KVNComPort06::_EEPROM>(o); }},
        {"KVNComPort06.USB", "53F6979D-54A8-4AF9-9600-7E417CE90A5F", "F8B70BAA-E661-4D09-AB5F-02E06BC19977", "",
         [](auto o) { return !!std::dynamic_pointer_cast<KVNComPort06::_USB>(o); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progId);
        const com::ClassInfo* info = com::Registry::instance().byProgId(c.progId);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->classId.text(), c.classId);
        EXPECT_EQ(info->interfaceId.text(), c.interfaceId);
        // substr(13) drops the 13 characters of "KVNComPort06.", so "KVNComPort06.SMBus" expects
        // the interface name "_SMBus".
        EXPECT_EQ(info->interfaceName, "_" + std::string(c.progId).substr(13));
        // Only SMBusProtocall and EEPROM carry an event interface here. An empty id stands for
        // none.
        EXPECT_EQ(info->eventInterfaceName.empty(), *c.eventInterfaceId == 0);
        if (*c.eventInterfaceId) {
            EXPECT_EQ(info->eventInterfaceId.text(), c.eventInterfaceId);
        }
        EXPECT_TRUE(c.isRightKind(com::CreateObjectByClassId(info->classId)));
    }
}

TEST_F(ObjectTest, CreationBuildsTheTreeAndThePrinterRoadWorksWithoutKVNMbComms)
{
    // The default engine uses the recording kit, so the port work done during creation is
    // recorded.
    Engine::resetDefaultInstance(kit);
    auto com = com::CreateObjectAs<KVNComPort06::_KVNComPort>("KVNComPort06.KVNComPort");

    // SMBus comes first: its box shows before the parallel ports are looked for.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], (host::RecordedBox{"Error: 48, Error in loading library: libKVNMbComms.so",
                                                 "SMBus ClassInit", host::MsgIcon::Critical}));
    EXPECT_EQ(boxes.kitCallsBefore[0], 0u);
    EXPECT_FALSE(kit->calls.empty());

    ASSERT_TRUE(com->SMBus());
    ASSERT_TRUE(com->USB());
    auto printer = com->PrinterPort();
    ASSERT_TRUE(printer);
    ASSERT_TRUE(printer->SMBusProtocall());
    ASSERT_TRUE(printer->DataPort());
    ASSERT_TRUE(printer->StatusPort());
    ASSERT_TRUE(printer->ControlPort());
    ASSERT_TRUE(printer->EEPROM());
    EXPECT_EQ(printer->PortAddress(), 0x378);

    kit->clearCalls();
    printer->SMBusProtocall()->PortWrite(0x5C, 0x3E, 0x41);
    // Decoded with inverted wiring, because a new engine starts on the inverted table.
    EXPECT_EQ(busTokens(kit->calls, false), "S 5C n 3E n 41 n P");
    EXPECT_TRUE(kit->faults.empty());
}

TEST_F(ObjectTest, MissingKitShowsTheClassInitBoxAndLeavesThePrinterPortEmpty)
{
    com::failLibrary("parport2k", 48, "Error in loading library: libparport2k.so");
    // Without a kit, the default engine binds the kit library by name. That bind fails here, which
    // brings up the second box.
    Engine::resetDefaultInstance();  // on the kit library bound by name
    auto com = com::CreateObjectAs<KVNComPort06::_KVNComPort>("KVNComPort06.KVNComPort");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].title, "SMBus ClassInit");
    EXPECT_EQ(boxes.shown[1], (host::RecordedBox{"Error: 48, Error in loading library: libparport2k.so",
                                                 "ComportClassInit Error", host::MsgIcon::Critical}));
    EXPECT_TRUE(com->SMBus());
    EXPECT_TRUE(com->USB());
    // SMBus and USB are still created. Only the printer port, which needs the kit, stays empty.
    EXPECT_FALSE(com->PrinterPort());
}

TEST_F(ObjectTest, PlaceholderMembersTouchNoPort)
{
    KVNComPort com(engine);
    auto printer = com.PrinterPort();
    auto protocol = printer->SMBusProtocall();
    auto eeprom = printer->EEPROM();
    auto smbus = com.SMBus();
    kit->clearCalls();

    // Detect returns 0, TotalSpeed ignores what is set and reads 0, and the USB open and close
    // calls do nothing that reaches the kit.
    EXPECT_EQ(protocol->Detect(1), 0);
    protocol->TotalSpeed(5);
    EXPECT_EQ(protocol->TotalSpeed(), 0);
    com.USB()->OpenUSBPort();
    com.USB()->CloseUSBPort();

    // clang-format off
    const std::vector<std::pair<const char*, std::function<bool()>>> storedOnly = {
        {"ActAsMaster", [&] { protocol->ActAsMaster(true); return protocol->ActAsMaster(); }},
        {"AddressPointer", [&] { protocol->AddressPointer(0x3E); return protocol->AddressPointer() == 0x3E; }},
        {"ThereWasNoAck", [&] { protocol->ThereWasNoAck(true); return protocol->ThereWasNoAck(); }},
        {"CheckForAck", [&] { protocol->CheckForAck(true); return protocol->CheckForAck(); }},
        {"ArbitrationOn", [&] { protocol->ArbitrationOn(true); return protocol->ArbitrationOn(); }},
        {"MaxArbitrationDenials", [&] { protocol->MaxArbitrationDenials(-3); return protocol->MaxArbitrationDenials() == -3; }},
        {"VideoSoftware", [&] { protocol->VideoSoftware(true); return protocol->VideoSoftware(); }},
        {"RepeatedStart", [&] { protocol->RepeatedStart(true); return protocol->RepeatedStart(); }},
        {"Delay", [&] { protocol->Delay(-2.5f); return protocol->Delay() == -2.5f; }},
        {"UsePEC", [&] { protocol->UsePEC(true); return protocol->UsePEC(); }},
        {"PECOK", [&] { protocol->PECOK(true); return protocol->PECOK(); }},
        {"BlockWriteWaitAck", [&] { protocol->BlockWriteWaitAck(true); return protocol->BlockWriteWaitAck(); }},
        {"FinalPEC", [&] { protocol->FinalPEC(0x76); return protocol->FinalPEC() == 0x76; }},
        {"WaitForOK", [&] { smbus->WaitForOK(true); return smbus->WaitForOK(); }},
        {"PortType", [&] { com.PortType(1); return com.PortType() == 1; }},
        {"EEPROM.Delay", [&] { eeprom->Delay(-7); return eeprom->Delay() == -7; }},
    };
    // clang-format on
    for (const auto& [name, roundTrip] : storedOnly) EXPECT_TRUE(roundTrip()) << name;
    // None of these members, nor the calls above, make any kit call.
    EXPECT_TRUE(kit->calls.empty());
}

TEST_F(ObjectTest, SharedSettingsReadTheSameThroughEveryClass)
{
    // Both 0x378 and 0x278 are offered as bases, so the port address can be moved between them
    // below.
    kit->bases = {0x378, 0x278};
    KVNComPort com(engine);
    auto printer = com.PrinterPort();
    auto protocol = printer->SMBusProtocall();
    auto eeprom = printer->EEPROM();
    auto smbus = com.SMBus();

    smbus->DeviceAddress(0x2E);
    // The printer, its protocol and its EEPROM share one device address. The SMBus object keeps
    // its own, which stays 0x2E.
    eeprom->DeviceAddress(0xA2);
    EXPECT_EQ(printer->DeviceAddress(), 0xA2);
    EXPECT_EQ(protocol->DeviceAddress(), 0xA2);
    EXPECT_EQ(smbus->DeviceAddress(), 0x2E);
    protocol->DeviceAddress(0x5C);
    EXPECT_EQ(eeprom->DeviceAddress(), 0x5C);

    printer->DataInverted(kTrue);
    EXPECT_EQ(protocol->DataInverted(), kTrue);
    protocol->DataInverted(kFalse);
    EXPECT_EQ(printer->DataInverted(), kFalse);

    protocol->PortAddress(0x278);
    EXPECT_EQ(printer->PortAddress(), 0x278);
    printer->PortAddress(0x378);
    EXPECT_EQ(protocol->PortAddress(), 0x378);

    const std::vector<std::pair<std::function<void(float)>, float>> frameDelaySetters = {
        {[&](float v) { smbus->FrameDelay(v); }, 0.5f},
        {[&](float v) { eeprom->FrameDelay(v); }, -1.0f},
        {[&](float v) { protocol->FrameDelay(v); }, 2e10f},
    };
    for (const auto& [set, value] : frameDelaySetters) {
        set(value);
        // Every setter clamps to the range 0 to 1e10, and each class reads the clamped value: 0.5
        // stays, -1 reads 0 and 2e10 reads 1e10.
        const float expected = value < 0 ? 0.0f : value > 1e10f ? 1e10f : value;
        EXPECT_EQ(protocol->FrameDelay(), expected);
        EXPECT_EQ(smbus->FrameDelay(), expected);
        EXPECT_EQ(eeprom->FrameDelay(), expected);
    }

    eeprom->RelativeDelayOn(true);
    EXPECT_TRUE(protocol->RelativeDelayOn());
    protocol->RelativeDelayOn(false);
    EXPECT_FALSE(eeprom->RelativeDelayOn());

    // The block-transfer fields belong to each object.
    SMBusProtocall other(engine);
    protocol->UsePEC(true);
    protocol->PECOK(true);
    protocol->BlockWriteWaitAck(true);
    protocol->FinalPEC(7);
    EXPECT_FALSE(other.UsePEC());
    EXPECT_FALSE(other.PECOK());
    EXPECT_FALSE(other.BlockWriteWaitAck());
    EXPECT_EQ(other.FinalPEC(), 0);
}

TEST_F(ObjectTest, NewSMBusProtocallResetsTheSharedEngineSettings)
{
    PrinterPort printer(engine);
    auto protocol = printer.SMBusProtocall();
    protocol->MaxArbitrationDenials(5);
    protocol->BitsToStayHigh(0x30);
    protocol->Delay(2.0f);
    protocol->ActAsMaster(true);
    protocol->DataInverted(kFalse);
    protocol->DeviceAddress(0x5C);

    // Creating a protocol resets the engine settings shared by every protocol: 20 denials, no
    // stay-high bits, zero delay, not master, and the inverted table. The DataInverted flag and
    // the device address are kept.
    SMBusProtocall second(engine);
    EXPECT_EQ(protocol->MaxArbitrationDenials(), 20);
    EXPECT_EQ(protocol->BitsToStayHigh(), 0);
    EXPECT_EQ(protocol->Delay(), 0.0f);
    EXPECT_FALSE(protocol->ActAsMaster());
    EXPECT_EQ(engine->bus.lineTable(), LineTable::inverted());
    EXPECT_EQ(protocol->DataInverted(), kFalse);  // the flag itself stays
    EXPECT_EQ(protocol->DeviceAddress(), 0x5C);
}

TEST_F(ObjectTest, NewEEPROMLeavesTheLineTableAlone)
{
    PrinterPort printer(engine);
    printer.DataInverted(kFalse);  // plain wiring chosen
    // Passing nullptr drops the current EEPROM. The next read of EEPROM makes a new one and
    // returns that same object afterwards.
    printer.EEPROM(nullptr);
    auto eeprom = printer.EEPROM();
    ASSERT_TRUE(eeprom);
    EXPECT_EQ(printer.EEPROM(), eeprom);
    EXPECT_EQ(engine->bus.lineTable(), LineTable::plain());

    kit->clearCalls();
    printer.SMBusProtocall()->StopBit();
    EXPECT_EQ(lineTrace(kit->calls, LineTable::plain()), "claim B S I release");
}

TEST_F(ObjectTest, WriteDataRoundsToTheLowByte)
{
    SMBusProtocall protocol(engine);
    const struct {
        float value;
        const char* bus;
    } cases[] = {{2.5f, "02"}, {3.5f, "04"}, {0x1A5, "A5"}, {-1.0f, "FF"}};
    for (const auto& c : cases) {
        kit->clearCalls();
        float v = c.value;
        protocol.WriteData(v);
        EXPECT_EQ(busTokens(kit->calls, false), c.bus) << c.value;
    }
    kit->clearCalls();
    float tooBig = 3e9f;
    EXPECT_THROW(protocol.WriteData(tooBig), AutomationError);
    EXPECT_TRUE(kit->calls.empty());
}

TEST_F(ObjectTest, ReadWordGivesTheHighByteFirst)
{
    SMBusProtocall protocol(engine);
    // In the initial inverted polarity, status 0x00 reads as a 1 bit and 0x10 reads as a 0 bit.
    for (uint8_t b : {0x01, 0x02})
        for (int bit = 7; bit >= 0; --bit) kit->scriptedStatus.push_back(((b >> bit) & 1) ? 0x00 : 0x10);
    EXPECT_EQ(protocol.ReadWord(0x5C, 0x20), 258.0f);
}

TEST_F(ObjectTest, DestructionKeepsAHeldPort)
{
    {
        KVNComPort com(engine);
        com.PrinterPort()->LockPortOpen(true);
    }
    // Destroying the tree while the port is held leaves the claim in place, with no release made.
    EXPECT_EQ(kit->claimedPorts.size(), 1u);
    EXPECT_EQ(kit->count(KitCall::Release), 0u);
}

}  // namespace
}  // namespace qx::comport
