// Register files on the simulated board: a set-up made through the register view, saved from the
// "Register Contents" dialog, and recalled from the "Control " tab onto a chip back at its
// power-on values.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "evalapp/link/register_catalogue.h"
#include "evalapp/mainwindow/control_tab.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/read_write_tab.h"
#include "evalapp/mainwindow/save_registers_form.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/ui/form_controls.h"
#include "platform/controls/tab_control.h"

namespace qx::app {
namespace {

namespace fs = std::filesystem;

// Each test starts the main window and gets its own empty scratch folder for register files, which
// is removed again after the test.
class RegisterFileAppTest : public testing::AppTest {
protected:
    void SetUp() override
    {
        main = &startUp();
        // The process id in the folder name keeps parallel runs of the test binary from sharing a
        // folder. The remove_all first clears anything left by a run that ended before TearDown.
        dir = fs::temp_directory_path() / ("qx_regfile_app_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    sim::Qx3350& chip() { return board().chip(); }
    ControlTab& controlTab() { return main->controlTab(); }

    // The user selects the register's entry on the "Read/Write" tab, types the value in hex and
    // presses the write button.
    void writeThroughView(uint8_t reg, const char* hex)
    {
        // Position stays 0 until the first shown, writable entry for the address is found, and
        // later entries for the same address are ignored. A 0 left after the loop therefore means
        // the register has no entry on the tab.
        int position = 0;
        for (const CatalogueEntry& e : registerCatalogue())
            if (e.address == reg && e.writable() && e.shown() && position == 0) position = e.position;
        ASSERT_NE(position, 0);
        ReadWriteTab& rw = main->readWriteTab();
        // The Read/Write tab is made current first, as it would be when the user works on it.
        main->Main_Form_Tab->setCurrentIndex(MainForm::kReadWriteTab);
        // The entry is hovered and then clicked, the same order a real pointer gives.
        emit rw.read_writedisplaytext[static_cast<size_t>(position)]->MouseMove();
        emit rw.read_writedisplaytext[static_cast<size_t>(position)]->Click();
        // The value is typed as bare hex with no prefix, so "A" stands for 0x0A.
        rw.Text6->setText(hex);
        rw.Command4->click();
    }
    // Binary mode keeps the bytes exactly as written, so the "\r\n" line ends and the single 0xB0
    // byte reach the comparison unchanged.
    std::string fileBytes(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    MainForm* main = nullptr;
    fs::path dir;
};

TEST_F(RegisterFileAppTest, SavedSetUpComesBackOnAResetChip)
{
    // These four writes change registers away from their power-on values. Only such registers
    // appear in the dialog and in the saved file.
    writeThroughView(0x4E, "A");
    writeThroughView(0x5C, "E2");
    writeThroughView(0x6D, "45");
    writeThroughView(0x7A, "3C");
    // The labels differ from the defaults, so the file must carry them. In the file "Fr. Chas."
    // and "Unused" appear as "Front Chassis Fan" and "Not Used", yet the recall must give back the
    // labels exactly as set here.
    state().Fan_Label = {"CPU Fan", "Fr. Chas.", "Fan3", "Unused"};
    state().Temp_Label = {"CPU", "Inlet °C", "Remote2"};
    std::map<uint8_t, uint8_t> setUp;
    // Snapshot of every implemented, writable register from 0x30 to 0x7D after the writes,
    // including 0x7D, which the start-up changed. Each one is compared after the recall.
    for (uint8_t reg = 0x30; reg <= 0x7D; ++reg)
        if (!sim::Qx3350::isReadOnly(reg) && sim::Qx3350::isImplemented(reg)) setUp[reg] = chip().peek(reg);

    click(*main, "cmdSaveRegisters");
    auto* dialog = program().windows.find<frmSaveReg>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Register Contents");
    EXPECT_EQ(dialog->txtHeading->text(), "    Register                            Address              Value");
    std::vector<std::string> list;
    for (int i = 0; i < dialog->lstRegisters->count(); ++i)
        list.push_back(dialog->lstRegisters->item(i)->text().toStdString());
    // The list is in address order, and each value is uppercase hex with no leading zero plus "h",
    // so 0x0A shows as "Ah".
    EXPECT_EQ(list, (std::vector<std::string>{
                        "Remote1 Low Limit         \t\t4Eh\t\tAh", "PWM1 Configuration        \t\t5Ch\t\tE2h",
                        "Remote1/Local Hysteresis  \t\t6Dh\t\t45h", "PROCHOT Mask              \t\t7Ah\t\t3Ch",
                        "Configuration 4           \t\t7Dh\t\t4h",  // the start-up sets bit 2
                    }));
    // Save stays hidden until a path has been chosen with cmdSetPath.
    EXPECT_TRUE(dialog->cmdSave->isHidden());

    const fs::path file = dir / "bench.sav";
    // The host's file dialog returns this path when cmdSetPath asks for one.
    host.dialogs.answer(file.string());
    click(*dialog, "cmdSetPath");
    EXPECT_FALSE(dialog->cmdSave->isHidden());
    // The fixed clock sets the "Saved:" line of the file.
    host.clock.setNow({2026, 3, 4, 9, 5, 7});
    click(*dialog, "cmdSave");
    EXPECT_EQ(program().windows.find<frmSaveReg>(), nullptr);
    // The register lines end in a comma, except the last, which has a space. The degree sign of
    // the Remote1 label is written as the single byte 0xB0.
    EXPECT_EQ(fileBytes(file),
              "Korvane Inc.\r\n"
              "QX3350 Evaluation Software\r\n"
              "\r\n"
              "Only registers that differ from their default values are saved\r\n"
              "\r\n"
              "Saved: 2026-03-04 at 09:05:07\r\n"
              "\r\n"
              "// Fan Labels \r\n"
              "Fan1: CPU Fan\r\n"
              "Fan2: Front Chassis Fan\r\n"
              "Fan3: Not Labelled\r\n"
              "Fan4: Not Used\r\n"
              "\r\n"
              "// Temperature Labels \r\n"
              "Local:   CPU\r\n"
              "Remote1: Inlet \xB0"
              "C\r\n"
              "Remote2: Remote2\r\n"
              "\r\n"
              "QX3350_Reg()\t{\r\n"
              "\t\t0x4E,0xA,\t // Remote1 Low Limit         \r\n"
              "\t\t0x5C,0xE2,\t // PWM1 Configuration        \r\n"
              "\t\t0x6D,0x45,\t // Remote1/Local Hysteresis  \r\n"
              "\t\t0x7A,0x3C,\t // PROCHOT Mask              \r\n"
              "\t\t0x7D,0x4 \t // Configuration 4           \r\n"
              "\t\t}\r\n"
              "\r\n");

    // The chip goes back to its power-on values and the labels to their defaults, so only the
    // recall can restore the set-up.
    chip().powerOn();
    state().Fan_Label = {"Fan1", "Fan2", "Fan3", "Fan4"};
    state().Temp_Label = {"Local", "Remote1", "Remote2"};
    // Earlier transfers are dropped from the record.
    clearBus();
    host.dialogs.answer(file.string());
    click(*main, "cmdRecall");

    // No message box appears, so the recall refused no line.
    EXPECT_TRUE(takeBoxes().empty());
    // The register address is printed in hex when a value does not match.
    for (auto [reg, value] : setUp) EXPECT_EQ(chip().peek(reg), value) << std::hex << int(reg);
    EXPECT_EQ(state().Fan_Label, (std::array<std::string, 4>{"CPU Fan", "Fr. Chas.", "Fan3", "Unused"}));
    EXPECT_EQ(state().Temp_Label, (std::array<std::string, 3>{"CPU", "Inlet °C", "Remote2"}));
    EXPECT_TRUE(state().PWM_Manual[0]);  // the recall's writes run the after-write hooks
}

// Refused lines are named in one box and never reach the chip; the good lines do.
TEST_F(RegisterFileAppTest, RecallReportsRefusedLinesAndWritesOnlyTheGoodOnes)
{
    const fs::path file = dir / "edited.sav";
    {
        std::ofstream out(file, std::ios::binary);
        out << "Korvane Inc.\r\n\r\n\r\n\r\n\r\n\r\n\r\n// Fan Labels \r\n"
               "Fan1: CPU Fan\r\nFan2: Not Labelled\r\nFan3: Not Labelled\r\nFan4: Not Labelled\r\n\r\n"
               "// Temperature Labels \r\nLocal:   Local\r\nRemote1: Remote1\r\nRemote2: Remote2\r\n\r\n"
               "QX3350_Reg()\t{\r\n"
               "\t\t0x4E,0x14,\t // Remote1 Low Limit\r\n"
               "\t\tRemote1 High Limit = 0x50\r\n"
               "\t\t0x3D,0x12,\t // Device ID\r\n"
               "\t\t0x51,0x150,\t // Local High Limit\r\n"
               "\t\t0x53,0x46 \t // Remote2 High Limit\r\n"
               "\t\t}\r\n\r\n";
    }
    // Kept so the test can show that the refused 0x150 line left register 0x51 untouched.
    const uint8_t before51 = chip().peek(0x51);
    clearBus();
    host.dialogs.answer(file.string());
    click(*main, "cmdRecall");

    std::vector<std::string> writes;
    // Only writes to device 5C are kept. The rfind at position 0 is a prefix test.
    for (const std::string& t : busTransfers())
        if (t.rfind("5C[", 0) == 0 && t.find("]<-") != std::string::npos) writes.push_back(t);
    // Only the two good lines are written, in the order they appear in the file.
    EXPECT_EQ(writes, (std::vector<std::string>{"5C[4E]<-14", "5C[53]<-46"}));
    EXPECT_EQ(chip().peek(0x51), before51);
    // The labels are still recalled, even though some register lines were refused.
    EXPECT_EQ(state().Fan_Label[0], "CPU Fan");
    EXPECT_EQ(takeBoxes(), (std::vector<host::RecordedBox>{
                               {"These lines of the register file were not recalled:\n"
                                "Line 21: not a register line\n"
                                "Line 22: the address 0x3D is not a register of the set-up\n"
                                "Line 23: the value 0x150 is above 0xFF",
                                "QX3350 Evaluation Software", host::MsgIcon::Exclamation},
                           }));
}

}  // namespace
}  // namespace qx::app
