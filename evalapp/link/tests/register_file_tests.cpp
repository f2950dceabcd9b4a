// Register files on the fake chip: the bytes written for a set-up, the dialog's list, and the
// recall of good and bad files (what is written to the chip, which labels change, which lines
// are reported).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/errors.h"
#include "evalapp/link/fan_labels.h"
#include "evalapp/link/register_file.h"
#include "evalapp/link/register_table.h"
#include "evalapp/link/tests/fake_chip_link.h"
#include "evalapp/link/text_file.h"
#include "tests/support/fake_host.h"

namespace qx::app {
namespace {

using testing::BusOp;
using testing::FakeChipLink;
namespace fs = std::filesystem;

std::string fileBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeBytes(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A program state with the register table initialised on a chip at its power-on values.
class RegisterFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chip.hooks = &model;
        model.Init_Register_Table();
        s.Fan_Label = {"Fan1", "Fan2", "Fan3", "Fan4"};
        s.Temp_Label = {"Local", "Remote1", "Remote2"};
        dir = fs::temp_directory_path() / ("qx_regfile_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The chip's registers set by themselves, then the flags refreshed.
    void chipHolds(std::initializer_list<std::pair<uint8_t, uint8_t>> values)
    {
        for (auto [reg, value] : values) chip.regs[reg] = value;
        Refresh_Change_Flags(s, chip);
        chip.ops.clear();
    }
    std::vector<std::string> dirEntries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    host::ScopedHostServices host;
    ProgramState s;
    FakeChipLink chip{s};
    RegisterModel model{s, chip};
    fs::path dir;
};

const std::string kHeaderTo19 =
    "Korvane Inc.\r\n"
    "QX3350 Evaluation Software\r\n"
    "\r\n"
    "Only registers that differ from their default values are saved\r\n"
    "\r\n"
    "Saved: 2024-05-01 at 13:45:10\r\n"
    "\r\n"
    "// Fan Labels \r\n"
    "Fan1: Not Labelled\r\n"
    "Fan2: Not Labelled\r\n"
    "Fan3: Not Labelled\r\n"
    "Fan4: Not Labelled\r\n"
    "\r\n"
    "// Temperature Labels \r\n"
    "Local:   Local\r\n"
    "Remote1: Remote1\r\n"
    "Remote2: Remote2\r\n"
    "\r\n"
    "QX3350_Reg()\t{\r\n";
const host::DateTime kSaved{2024, 5, 1, 13, 45, 10};

TEST_F(RegisterFileTest, FileBytesForLabelsAndChangedRegisters)
{
    s.Fan_Label = {"CPU Fan", "Fr. Chas.", "Fan3", "Unused"};
    s.Temp_Label = {"CPU", "Ambient", "Remote2"};
    chipHolds({{0x40, 0x01}, {0x4E, 0x0A}, {0x7D, 0x04}});
    const std::string expected =
        "Korvane Inc.\r\n"
        "QX3350 Evaluation Software\r\n"
        "\r\n"
        "Only registers that differ from their default values are saved\r\n"
        "\r\n"
        "Saved: 2024-05-01 at 13:45:10\r\n"
        "\r\n"
        "// Fan Labels \r\n"
        "Fan1: CPU Fan\r\n"
        "Fan2: Front Chassis Fan\r\n"
        "Fan3: Not Labelled\r\n"
        "Fan4: Not Used\r\n"
        "\r\n"
        "// Temperature Labels \r\n"
        "Local:   CPU\r\n"
        "Remote1: Ambient\r\n"
        "Remote2: Remote2\r\n"
        "\r\n"
        "QX3350_Reg()\t{\r\n"
        "\t\t0x40,0x1,\t // Configuration 1           \r\n"
        "\t\t0x4E,0xA,\t // Remote1 Low Limit         \r\n"
        "\t\t0x7D,0x4 \t // Configuration 4           \r\n"
        "\t\t}\r\n"
        "\r\n";
    const std::string bytes = registerFileBytes(s, kSaved);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes.size(), 468u);
}

// The last changed row carries " " TAB; every other "," TAB. Rows come in table order, which is
// not address order (the operating points and Configuration 4 come last).
TEST_F(RegisterFileTest, RegisterLinesAndTheirSeparators)
{
    struct Case {
        std::vector<std::pair<uint8_t, uint8_t>> chip;
        std::string lines;
    } cases[] = {
        {{}, ""},
        {{{0x30, 0x00}}, "\t\t0x30,0x0 \t // PWM1 Current Duty Cycle   \r\n"},
        {{{0x7D, 0x10}, {0x30, 0x7F}},
         "\t\t0x30,0x7F,\t // PWM1 Current Duty Cycle   \r\n"
         "\t\t0x7D,0x10 \t // Configuration 4           \r\n"},
        {{{0x33, 0x50}, {0x78, 0x01}, {0x5F, 0xC5}},
         "\t\t0x5F,0xC5,\t // Remote1 Trange/PWM1 Freq  \r\n"
         "\t\t0x78,0x1,\t // Configuration 3           \r\n"
         "\t\t0x33,0x50 \t // Remote1 Op-Point          \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        model.Init_Register_Table();
        for (const auto& t : kTrackedRegisterDefaults) chip.regs[t.address] = t.powerOnDefault;
        for (auto [reg, value] : c.chip) chip.regs[reg] = value;
        Refresh_Change_Flags(s, chip);
        EXPECT_EQ(registerFileBytes(s, kSaved), kHeaderTo19 + c.lines + "\t\t}\r\n\r\n");
    }
}

// Commas and double quotes in a label would split its line when read back: they become blanks.
// A degree sign is one byte.
TEST_F(RegisterFileTest, LabelsAreWrittenSoTheyReadBack)
{
    s.Temp_Label = {"CPU, die", "\"Inlet\" °C", "Remote2"};
    const std::string bytes = registerFileBytes(s, kSaved);
    EXPECT_NE(bytes.find("\r\nLocal:   CPU  die\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\nRemote1:  Inlet  \xB0"
                         "C\r\n"),
              std::string::npos);
}

// The flags come from a fresh read of every tracked register but Extended Resolution 1 and 2,
// which are never read and keep their flags; the list reads each changed register again.
TEST_F(RegisterFileTest, RefreshAndListLines)
{
    chip.regs[0x76] = 0x55;
    chip.regs[0x40] = 0x01;
    chip.regs[0x5F] = 0xC5;
    chip.regs[0x6D] = 0x45;
    s.Register_Table[2][kColChanged] = 1;  // 0x32, back at its default on the chip
    const std::vector<std::string> lines = changedRegisterList(s, chip);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Configuration 1           \t\t40h\t\t1h",
                         "Remote1 Trange/PWM1 Freq  \t5Fh\t\tC5h",
                         "Remote1/Local Hysteresis  \t\t6Dh\t\t45h",
                     }));
    EXPECT_EQ(s.Register_Table[2][kColChanged], 0);
    std::vector<uint8_t> reads = chip.readsInOrder();
    EXPECT_EQ(reads.size(), 63u + 3u);
    for (uint8_t r : reads) EXPECT_TRUE(r != 0x76 && r != 0x77);
    EXPECT_EQ(std::vector<uint8_t>(reads.end() - 3, reads.end()), (std::vector<uint8_t>{0x40, 0x5F, 0x6D}));
}

TEST_F(RegisterFileTest, NamesAndFanLabelForms)
{
    EXPECT_EQ(Get_Reg_Label(0x7A), "PROCHOT Mask              ");
    EXPECT_EQ(Get_Reg_Label(0x61), "Remote2 Trange/PWM3 Freq  ");
    EXPECT_EQ(Get_Reg_Label(0x41), "");
    for (const auto& t : kTrackedRegisterDefaults) EXPECT_EQ(Get_Reg_Label(t.address).size(), 26u);
    const std::pair<const char*, const char*> forms[] = {
        {"CPU Fan", "CPU Fan"},
        {"Fr. Chas.", "Front Chassis Fan"},
        {"Rr. Chas.", "Rear Chassis Fan"},
        {"Int. Circ.", "Internal Circulation Fan"},
        {"Unused", "Not Used"},
    };
    for (auto [shortForm, longForm] : forms) {
        EXPECT_EQ(Proper_Fan_Label(shortForm), longForm);
        EXPECT_EQ(Short_Fan_Label(longForm), shortForm);
    }
    EXPECT_EQ(Proper_Fan_Label("Fan2"), "Not Labelled");
    EXPECT_EQ(Short_Fan_Label("Pump"), "");
}

// Each fan type is found by any of its three forms, to the letter; "Not Used" is both the list
// form and the file form of "Unused".
TEST(FanLabelForms, EachTypeByEachForm)
{
    for (const FanLabelForms& f : kFanLabelForms) {
        EXPECT_EQ(findFanLabel(&FanLabelForms::label, f.label), &f) << f.label;
        EXPECT_EQ(findFanLabel(&FanLabelForms::listForm, f.listForm), &f) << f.listForm;
        EXPECT_EQ(findFanLabel(&FanLabelForms::fileForm, f.fileForm), &f) << f.fileForm;
    }
    EXPECT_EQ(findFanLabel(&FanLabelForms::label, "Fr. Chas.")->listForm, "Front Chassis");
    EXPECT_EQ(findFanLabel(&FanLabelForms::listForm, "Internal Circ.")->label, "Int. Circ.");
    EXPECT_EQ(findFanLabel(&FanLabelForms::label, "cpu fan"), nullptr);
    EXPECT_EQ(findFanLabel(&FanLabelForms::label, "Front Chassis"), nullptr);  // a list form is no label
    EXPECT_EQ(findFanLabel(&FanLabelForms::fileForm, ""), nullptr);
}

// A saved set-up read back: the labels as they were, every changed register written in file
// order through the link (its hooks run).
TEST_F(RegisterFileTest, SavedSetUpRecallsLabelsAndRegisters)
{
    s.Fan_Label = {"Int. Circ.", "Fan2", "Rr. Chas.", "Unused"};
    s.Temp_Label = {" CPU ", "Inlet", "Exhaust"};
    chipHolds({{0x5C, 0xE2}, {0x40, 0x11}, {0x34, 0x40}});
    const std::string bytes = registerFileBytes(s, kSaved);

    ProgramState other;
    FakeChipLink otherChip{other};
    RegisterModel otherModel{other, otherChip};
    otherChip.hooks = &otherModel;
    otherModel.Init_Register_Table();
    other.Fan_Label = {"Fan1", "x", "Fan3", "Fan4"};
    const RecallPlan plan = parseRegisterFile(bytes);
    ASSERT_TRUE(plan.accepted);
    EXPECT_TRUE(applyRecall(plan, other, otherChip).empty());
    EXPECT_EQ(other.Fan_Label, (std::array<std::string, 4>{"Int. Circ.", "Fan2", "Rr. Chas.", "Unused"}));
    EXPECT_EQ(other.Temp_Label, (std::array<std::string, 3>{"CPU", "Inlet", "Exhaust"}));
    EXPECT_EQ(otherChip.writes(), (std::vector<BusOp>{{'W', 0x40, 0x11}, {'W', 0x5C, 0xE2}, {'W', 0x34, 0x40}}));
    EXPECT_TRUE(other.PWM_Manual[0]);  // the after-write hooks ran
    EXPECT_TRUE(other.Current_Mode);   // 0x40 bit 4
    EXPECT_EQ(other.Op_Point[0], 0x40);
}

std::string withRegisterLines(const std::string& lines) { return kHeaderTo19 + lines + "\t\t}\r\n\r\n"; }

// A temperature label with colons of its own comes back as it was saved, around its blanks;
// commas and double quotes become blanks on the way.
TEST_F(RegisterFileTest, LabelsWithColonsComeBackAsSaved)
{
    const struct {
        std::string saved, recalled;
    } cases[] = {
        {"CPU: core 0", "CPU: core 0"},
        {"CPU:core0", "CPU:core0"},
        {"a: b: c:", "a: b: c:"},
        {":", ":"},
        {": Inlet", ": Inlet"},
        {"VRM \xB0"
         "C: 2",
         "VRM \xB0"
         "C: 2"},
        {"Die: \"hot\", edge", "Die:  hot   edge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        for (size_t zone = 0; zone < 3; ++zone) {
            s.Temp_Label = {"Local", "Remote1", "Remote2"};
            s.Temp_Label[zone] = fromWindows1252(c.saved);
            const RecallPlan plan = parseRegisterFile(registerFileBytes(s, kSaved));
            ASSERT_TRUE(plan.accepted);
            EXPECT_EQ(plan.tempLabels[zone], fromWindows1252(c.recalled)) << "zone " << zone;
            EXPECT_FALSE(plan.endsEarly);
        }
    }
}

// Files the recall refuses as a whole, and lines it refuses one by one.
TEST_F(RegisterFileTest, BadFilesAndBadLines)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
        std::vector<RecallLine> writes;
        std::vector<int> refusedLines;
        bool endsEarly = false;  // before its closing "}"
    } cases[] = {
        {"empty", "", false, {}, {}},
        {"other case", "korvane inc.\r\n", false, {}, {}},
        {"other text", "Korvane Inc\r\n", false, {}, {}},
        {"blank in front", " Korvane Inc.\r\n" + withRegisterLines("").substr(14), true, {}, {}},
        {"LF line ends",
         "Korvane Inc.\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nQX3350_Reg()\t{\n\t\t0x40,0x1 \t // c\n\t\t}\n",
         true,
         {{20, 0x40, 1}},
         {}},
        {"good and bad lines",
         withRegisterLines("\t\t0x1FF,0x10,\t // x\r\n"   // 20: address too big
                           "\t\t0x40,0x1A5,\t // y\r\n"   // 21: value too big
                           "\t\tgarbage\r\n"              // 22: malformed
                           "\t\t0x4E,0xA,\t // z\r\n"     // 23: good
                           "\t\t0x76,0x1,\t // e\r\n"     // 24: never saved
                           "\t\t0x7E,0x1,\t // t\r\n"     // 25: a test register
                           "\t\t0x,0x1,\t // t\r\n"       // 26: no digits
                           "\t\t0X40,0x1,\t // t\r\n"     // 27: capital X
                           "\r\n"                         // 28: empty, nothing
                           "\t\t0x51,0x50 \t // h\r\n"),  // 29: good
         true,
         {{23, 0x4E, 0x0A}, {29, 0x51, 0x50}},
         {20, 21, 22, 24, 25, 26, 27}},
        {"no closing brace", kHeaderTo19 + "\t\t0x4E,0xA,\t // z\r\n", true, {{20, 0x4E, 0x0A}}, {}, true},
        {"a blank after the closing brace",
         kHeaderTo19 + "\t\t0x4E,0xA \t // z\r\n\t\t} \r\n\r\n",
         true,
         {{20, 0x4E, 0x0A}},
         {}},
        {"blanks and TABs after the closing brace, no line end",
         kHeaderTo19 + "\t\t0x4E,0xA \t // z\r\n}\t \t",
         true,
         {{20, 0x4E, 0x0A}},
         {}},
        {"a brace with more after it", kHeaderTo19 + "\t\t} x\r\n\t\t}\r\n", true, {}, {20}},
        {"ends among the labels", kHeaderTo19.substr(0, kHeaderTo19.find("Fan3")), true, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecallPlan plan = parseRegisterFile(c.bytes);
        EXPECT_EQ(plan.accepted, c.accepted);
        EXPECT_EQ(plan.writes, c.writes);
        std::vector<int> refused;
        for (const RecallProblem& p : plan.refused) refused.push_back(p.line);
        EXPECT_EQ(refused, c.refusedLines);
        EXPECT_EQ(plan.endsEarly, c.endsEarly);
    }
}

TEST_F(RegisterFileTest, LabelLinesReadBackTheirMiddlePart)
{
    const std::string bytes =
        "Korvane Inc.\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
        "Fan1: Not Labelled\r\n"    // the default of fan 1
        "Fan2:   Not Used  \r\n"    // blanks around
        "Fan3 without a colon\r\n"  // stays as it was
        "Fan4: Some Pump\r\n"       // an unknown long form: empty
        "\r\n\r\n"
        "Local: CPU: core\r\n"       // the rest after the first colon
        "Remote1:\tInlet\r\n"        // a TAB is not a blank
        "Remote2: Exhaust,more\r\n"  // a comma ends the item
        "\r\nQX3350_Reg()\t{\r\n\t\t}\r\n";
    const RecallPlan plan = parseRegisterFile(bytes);
    ASSERT_TRUE(plan.accepted);
    EXPECT_EQ(plan.fanLabels[0], "Fan1");
    EXPECT_EQ(plan.fanLabels[1], "Unused");
    EXPECT_EQ(plan.fanLabels[2], std::nullopt);
    EXPECT_EQ(plan.fanLabels[3], "");
    EXPECT_EQ(plan.tempLabels[0], "CPU: core");
    EXPECT_EQ(plan.tempLabels[1], "\tInlet");
    EXPECT_EQ(plan.tempLabels[2], "Exhaust");
    EXPECT_TRUE(plan.writes.empty());
    EXPECT_TRUE(plan.refused.empty());
}

// A write that fails is reported and the next line still goes to the chip.
TEST_F(RegisterFileTest, FailedWriteIsReportedAndTheRestGoesOn)
{
    chip.keep = [](uint8_t reg, uint8_t data) -> uint8_t {
        if (reg == 0x4E) throw AutomationError(ErrorCode::Overflow);
        return data;
    };
    const RecallPlan plan =
        parseRegisterFile(withRegisterLines("\t\t0x40,0x1,\t // a\r\n\t\t0x4E,0xA,\t // b\r\n\t\t0x2A,0x1,\t // c\r\n"
                                            "\t\t0x51,0x50 \t // d\r\n"));
    const std::vector<RecallProblem> problems = applyRecall(plan, s, chip);
    EXPECT_EQ(chip.writes(), (std::vector<BusOp>{{'W', 0x40, 0x01}, {'W', 0x4E, 0x0A}, {'W', 0x51, 0x50}}));
    EXPECT_EQ(recallReport(problems),
              "These lines of the register file were not recalled:\n"
              "Line 21: the write failed (Error: 6, Overflow)\n"
              "Line 22: the address 0x2A is not a register of the set-up");
}

// The recall through the file dialog: a cancel does nothing; a file that is not a register file
// gives "Invalid File Selected" and changes nothing; bad lines give one box that names them.
TEST_F(RegisterFileTest, RecallThroughTheFileDialog)
{
    const fs::path good = dir / "good.sav";
    const fs::path bad = dir / "bad.sav";
    writeBytes(good, withRegisterLines("\t\t0x40,0x1,\t // a\r\n\t\t0x40,0x100 \t // b\r\n"));
    writeBytes(bad, "Register file\r\n" + withRegisterLines("\t\t0x40,0x1 \t // a\r\n"));

    s.File_Path = "before";
    host.dialogs.answerCancel();
    recallRegisterFile(s, chip);
    EXPECT_EQ(s.File_Path, "before");
    EXPECT_TRUE(chip.ops.empty());
    ASSERT_EQ(host.dialogs.requests.size(), 1u);
    EXPECT_EQ(host.dialogs.requests[0],
              (host::FileDialogRequest{host::FileDialogRequest::Kind::Open, "", "Text Files (*.sav)|*.sav", ""}));

    s.Fan_Label[0] = "CPU Fan";
    for (const fs::path& p : {bad, dir / "missing.sav"}) {
        host.dialogs.answer(p.string());
        recallRegisterFile(s, chip);
        EXPECT_TRUE(chip.ops.empty());
        EXPECT_EQ(s.Fan_Label[0], "CPU Fan");
        ASSERT_EQ(host.boxes.shown.size(), 1u);
        EXPECT_EQ(host.boxes.shown[0],
                  (host::RecordedBox{"Invalid File Selected", "QX3350 Evaluation Software", host::MsgIcon::Critical}));
        host.boxes.shown.clear();
    }

    host.dialogs.answer(good.string());
    recallRegisterFile(s, chip);
    EXPECT_EQ(s.File_Path, good.string());
    EXPECT_EQ(chip.writes(), (std::vector<BusOp>{{'W', 0x40, 0x01}}));
    EXPECT_EQ(s.Fan_Label[0], "Fan1");
    EXPECT_EQ(host.boxes.shown,
              (std::vector<host::RecordedBox>{{"These lines of the register file were not recalled:\n"
                                               "Line 21: the value 0x100 is above 0xFF",
                                               "QX3350 Evaluation Software", host::MsgIcon::Exclamation}}));

    // Files that end before their closing "}" (21 and 20 lines): the writes made stay, and the one
    // box says so without naming a line past the end.
    const fs::path cut = dir / "cut.sav";
    const struct {
        std::string registerLines;
        std::vector<BusOp> writes;
        const char* box;
    } endedEarly[] = {
        {"\t\t0x40,0x1,\t // a\r\n\t\t0x4E,0x100,\t // b\r\n",
         {{'W', 0x40, 0x01}},
         "These lines of the register file were not recalled:\n"
         "Line 21: the value 0x100 is above 0xFF\n"
         "The register file ends before its closing \"}\"."},
        {"\t\t0x4E,0xA,\t // a\r\n", {{'W', 0x4E, 0x0A}}, "The register file ends before its closing \"}\"."},
    };
    for (const auto& c : endedEarly) {
        SCOPED_TRACE(c.box);
        chip.ops.clear();
        host.boxes.shown.clear();
        writeBytes(cut, kHeaderTo19 + c.registerLines);
        host.dialogs.answer(cut.string());
        recallRegisterFile(s, chip);
        EXPECT_EQ(chip.writes(), c.writes);
        ASSERT_EQ(host.boxes.shown.size(), 1u);
        EXPECT_EQ(host.boxes.shown[0].text, c.box);
        EXPECT_EQ(host.boxes.shown[0].icon, host::MsgIcon::Exclamation);
    }
}

// The save asks for a path (a cancel leaves Save unavailable), replaces the whole file in one
// step, and reports a file it cannot write, leaving nothing behind.
TEST_F(RegisterFileTest, SaveReplacesTheFileOrReportsAndLeavesNothing)
{
    chipHolds({{0x40, 0x01}});
    host.clock.setNow(kSaved);
    RegisterFileSave save(s, chip);
    host.dialogs.answerCancel();
    EXPECT_FALSE(save.choosePath());
    EXPECT_FALSE(save.pathChosen());
    EXPECT_FALSE(save.save());
    ASSERT_EQ(host.dialogs.requests.size(), 1u);
    EXPECT_EQ(host.dialogs.requests[0].kind, host::FileDialogRequest::Kind::Save);
    EXPECT_EQ(host.dialogs.requests[0].filter, "Text Files (*.sav)|*.sav");
    EXPECT_EQ(fs::path(host.dialogs.requests[0].fileName).filename(), "QX3350_Registers");

    const fs::path target = dir / "setup.sav";
    writeBytes(target, std::string(2000, 'x'));  // longer than the new content
    host.dialogs.answer(target.string());
    ASSERT_TRUE(save.choosePath());
    EXPECT_EQ(s.File_Path, target.string());
    EXPECT_TRUE(save.save());
    EXPECT_EQ(fileBytes(target), withRegisterLines("\t\t0x40,0x1 \t // Configuration 1           \r\n"));
    EXPECT_EQ(dirEntries(), std::vector<std::string>{"setup.sav"});
    EXPECT_TRUE(host.boxes.shown.empty());

    // Targets that cannot be written: a missing folder, a name too long for the system, a folder.
    fs::create_directory(dir / "a folder");
    for (const fs::path& unwritable :
         {dir / "no such folder" / "setup.sav", dir / (std::string(300, 'a') + ".sav"), dir / "a folder"}) {
        SCOPED_TRACE(unwritable.filename().string().substr(0, 20));
        host.boxes.shown.clear();
        host.dialogs.answer(unwritable.string());
        ASSERT_TRUE(save.choosePath());
        EXPECT_FALSE(save.save());
        ASSERT_EQ(host.boxes.shown.size(), 1u);
        EXPECT_EQ(host.boxes.shown[0].icon, host::MsgIcon::Critical);
        EXPECT_EQ(host.boxes.shown[0].text, "The register values could not be saved to " + unwritable.string() + ".");
        EXPECT_EQ(dirEntries(), (std::vector<std::string>{"a folder", "setup.sav"}));  // nothing left behind
    }
}

// A character the code page lacks is "?"; so is each invalid UTF-8 sequence (a byte that starts
// none, an overlong form, a surrogate, a code point above U+10FFFF, a sequence cut short), which
// never becomes a control character or the start of the next character.
TEST(TextFileTest, Windows1252BothWays)
{
    const struct {
        std::string utf8;
        std::string bytes;
    } cases[] = {
        {"Int(°C) € \xE2\x80\x9C"
         "a\xE2\x80\x9D ☃",
         "Int(\xB0"
         "C) \x80 \x93"
         "a\x94 ?"},
        {"\xC1\x80", "??"},
        {"a\xC0\x8D"
         "b",
         "a??b"},
        {"\xE0\x80\x8A", "???"},
        {"\xF0\x80\x80\x8D", "????"},
        {"\xED\xA0\x80", "???"},
        {"\xF4\x90\x80\x80", "????"},
        {"\xF8\x88\x80\x80\x80", "?????"},
        {"\xE2\x82", "?"},
        {"\xE2\x82x\xF0\x9F\x98", "?x?"},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xC2\xA0", "\x80??\xA0"},
        {"\x80\xBF\xFE\xFF", "????"},
        {std::string("\0\t\r\n", 4), std::string("\0\t\r\n", 4)},
    };
    for (const auto& c : cases) EXPECT_EQ(toWindows1252(c.utf8), c.bytes) << c.utf8;
    EXPECT_EQ(fromWindows1252("\xB0\x80\x81"), "°€\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qx::app
