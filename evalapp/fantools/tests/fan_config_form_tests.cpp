/*
 * Drives the Qt fan configuration dialog end to end through the app fixture. SetUp starts the
 * program with the chip options from options(), opens the dialog from the main window, and keeps
 * pointers to the dialog and to the main window's cmdAuto button. Tests change controls as a user
 * would, press the dialog's buttons, then check the widgets and the simulated chip's registers,
 * read back through chipRegister. Message boxes the program raised are collected by takeBoxes. The
 * detection tests run the auto detect window until it closes, one of them on the real Qt loop so
 * that a timer can close the window midway.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include "evalapp/fantools/auto_detect_form.h"
#include "evalapp/fantools/fan_config_form.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/ui/form_controls.h"

namespace qx::app {
namespace {

// One turn of the real Qt message loop, in place of the fake one.
class QtMessageLoop final : public host::MessageLoop {
public:
    // Runs Qt's pending events, so a QTimer callback queued by a test fires whenever the program
    // turns its message loop.
    void processEvents() override { QCoreApplication::processEvents(); }
};

class FanConfigForm : public testing::AppTest {
protected:
    void SetUp() override
    {
        // The cmdAuto pointer is taken before the dialog opens, because opening the dialog
        // disables that button and the tests check it is enabled again later.
        main = &startUp(options());
        configureTemps = control<QPushButton>(*main, "cmdAuto");
        click(*main, "cmdConfigFans");
        form = program().windows.find<frmFanConfig>();
        // Every test works on this dialog, so the fixture stops here if the main window's button
        // did not open it.
        ASSERT_NE(form, nullptr);
    }
    // The fixture below overrides this to start with a fan missing.
    virtual std::string_view options() { return "wiring=plain,chip=0x5C"; }
    // A list item chosen by the user.
    void choose(const QString& list, const QString& item)
    {
        auto* box = control<QComboBox>(*form, list);
        // findText needs the exact item text, so a misspelled item fails the assertion instead of
        // choosing row -1.
        const int row = box->findText(item);
        ASSERT_GE(row, 0) << item.toStdString();
        box->setCurrentIndex(row);
        // setCurrentIndex alone does not emit activated, the signal a user's pick raises, so the
        // signal is emitted by hand for the dialog to see the change.
        emit box->activated(row);
    }
    uint8_t chipRegister(uint8_t reg)
    {
        // The simulation is updated first, so a write the dialog just made, or time that has
        // passed, shows in the byte read back.
        board().chip().physics().update();
        return board().chip().peek(reg);
    }
    // Monitoring started and the fans up to speed, as the detection needs.
    void startMonitoring()
    {
        program().link.write(0x40, 0x01);
        host.clock.advance(2.0);
    }
    MainForm* main = nullptr;
    QPushButton* configureTemps = nullptr;
    frmFanConfig* form = nullptr;
};

TEST_F(FanConfigForm, OpensAtTheChipsValuesAndDisablesConfigureTemps)
{
    EXPECT_FALSE(configureTemps->isEnabled());
    EXPECT_EQ(form->windowTitle(), "Fan Configuration");
    EXPECT_EQ(control<QComboBox>(*form, "cmbControl(0)")->currentText(), "Always On");
    EXPECT_EQ(control<QComboBox>(*form, "cmbSpinUp(0)")->currentText(), "250 ms");
    EXPECT_EQ(control<QLineEdit>(*form, "txtMinPWM(0)")->text(), "50");
    EXPECT_EQ(control<QComboBox>(*form, "cmbFreq(0)")->currentText(), "35.3 Hz");
    EXPECT_EQ(control<CheckBox>(*form, "chkHysteresis(0)")->Value(), 1);
    EXPECT_EQ(control<QLineEdit>(*form, "txtTach(0)")->text(), "0");
    EXPECT_TRUE(control<OptionButton>(*form, "optThreeWire(0)")->Value());
    EXPECT_EQ(control<QComboBox>(*form, "cmbPulses(0)")->currentText(), "2");
    EXPECT_FALSE(control<QPushButton>(*form, "cmdApply")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(*form, "cmdAuto(3)")->isEnabled());
    EXPECT_EQ(form->findChild<QComboBox*>("cmbControl(3)"), nullptr);  // fan 4 has no PWM controls

    // Choosing fan 4's tab loads it from the chip, but loading alone raises no change: Apply stays
    // off and fan 4's tach flag stays clear.
    form->SSTab3->setCurrentIndex(3);
    EXPECT_FALSE(control<QPushButton>(*form, "cmdApply")->isEnabled());
    EXPECT_FALSE(state().Chg_Tach_Limit[3]);
}

TEST_F(FanConfigForm, AChosenItemIsWrittenByApplyAndOkClosesTheDialog)
{
    choose("cmbFreq(0)", "88.2 Hz");
    control<CheckBox>(*form, "chkActiveHigh(0)")->click();
    EXPECT_TRUE(control<QPushButton>(*form, "cmdApply")->isEnabled());
    click(*form, "cmdApply");
    // 88.2 Hz sets the frequency field of 0x5F to 0xC7, and active high sets bit 4 of 0x5C, which
    // turns 0x62 into 0x72.
    EXPECT_EQ(chipRegister(0x5F), 0xC7);
    EXPECT_EQ(chipRegister(0x5C), 0x72);
    EXPECT_FALSE(control<QPushButton>(*form, "cmdApply")->isEnabled());

    control<QLineEdit>(*form, "txtTach(0)")->setText("2700");
    EXPECT_TRUE(control<QPushButton>(*form, "cmdApply")->isEnabled());
    click(*form, "cmdOk");
    // 2700 RPM gives 5,400,000 / 2700 x 2 / 1 = 4000 counts, high byte in 0x55.
    EXPECT_EQ(chipRegister(0x55) * 256 + chipRegister(0x54), 4000);  // measured 2, fan gives 1
    // OK writes the pending limit and closes the dialog, after which the main window enables
    // cmdAuto again.
    EXPECT_EQ(program().windows.find<frmFanConfig>(), nullptr);
    EXPECT_TRUE(configureTemps->isEnabled());
}

// A text typed into a box: what the box (and the minimum duty's spinner) shows once another tab
// was visited and the box's tab chosen again, the change it raised, and what Apply makes of it.
TEST_F(FanConfigForm, TypedTextsAreShownFlaggedAndApplied)
{
    struct Register {
        uint8_t reg, before, after;
    };
    struct Case {
        const char* box;
        int index;
        const char* typed;
        const char* shown;
        // The change-flag array the typed text must raise, indexed by fan.
        std::array<bool, kFans> ProgramState::*flag;
        int spinner;  // -1: no spinner
        std::vector<Register> chip;
        bool refused;  // Apply says the text was not written
    };
    // clang-format off
    const Case cases[] = {
        // No number: "0", whose limit (65535 RPM counts, x2 measured) is the largest count.
        {"txtTach(1)", 1, "abc", "0", &ProgramState::Chg_Tach_Limit, -1, {{0x57, 0x07, 0xFF}, {0x56, 0xD0, 0xFF}}, false},
        {"txtMinPWM(0)", 0, "30", "30", &ProgramState::Chg_Min_PWM, 30, {{0x64, 0x80, 76}}, false},
        {"txtMinPWM(2)", 2, "3000000000", "3000000000", &ProgramState::Chg_Min_PWM, 100, {{0x66, 0x80, 0x80}}, true},
        {"txtMinPWM(1)", 1, "-3000000000", "-3000000000", &ProgramState::Chg_Min_PWM, 0, {{0x65, 0x80, 0x80}}, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        // Each case closes the dialog, writes its start bytes straight through the link and
        // reopens the dialog, so the boxes load from those bytes.
        click(*form, "cmdCancel");
        for (const Register& r : c.chip) program().link.write(r.reg, r.before);
        click(*main, "cmdConfigFans");
        form = program().windows.find<frmFanConfig>();
        ASSERT_NE(form, nullptr);

        form->SSTab3->setCurrentIndex(c.index);
        control<QLineEdit>(*form, c.box)->setText(c.typed);
        // (c.index + 1) % 4 is always a different tab from 0 to 3, so the box's tab really is left
        // and then chosen again.
        form->SSTab3->setCurrentIndex((c.index + 1) % 4);
        form->SSTab3->setCurrentIndex(c.index);

        EXPECT_EQ(control<QLineEdit>(*form, c.box)->text().toStdString(), c.shown);
        if (c.spinner >= 0) {
            // The spinner stays within 0 to 100 while the box keeps the out-of-range text: the
            // huge text shows 100 and the huge negative text shows 0.
            EXPECT_EQ(form->UpDownPWM[static_cast<size_t>(c.index)]->value(), c.spinner);
        }
        EXPECT_TRUE((state().*c.flag)[static_cast<size_t>(c.index)]);
        EXPECT_TRUE(control<QPushButton>(*form, "cmdApply")->isEnabled());

        click(*form, "cmdApply");
        // A refused text leaves its register at its start byte; "abc" writes the largest count,
        // 0xFFFF, over 0x07D0, and 30 percent writes 76.
        for (const Register& r : c.chip) EXPECT_EQ(int(chipRegister(r.reg)), int(r.after)) << std::hex << int(r.reg);
        const auto boxes = takeBoxes();
        ASSERT_EQ(boxes.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            // The refusal box quotes the text that was not written.
            EXPECT_NE(boxes[0].text.find(c.typed), std::string::npos);
        }
    }
}

TEST_F(FanConfigForm, ARefusedSettingIsShownAndNotWritten)
{
    control<QLineEdit>(*form, "txtMinPWM(1)")->setText("150");
    click(*form, "cmdApply");
    // 150 is outside 0 to 100, so 0x65 keeps its opening byte.
    EXPECT_EQ(chipRegister(0x65), 0x80);
    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("150"), std::string::npos);
}

TEST_F(FanConfigForm, AutoDetectPutsTheFoundDutyIntoTheBox)
{
    startMonitoring();
    click(*form, "cmdAuto(0)");
    EXPECT_FALSE(form->isEnabled());  // until the detection, which goes on from the loop, ends
    // runUntil drives the host until the detection window is gone; a false result means the window
    // never closed.
    ASSERT_TRUE(host.runUntil([this] { return program().windows.find<frmAutoDetect>() == nullptr; }));
    EXPECT_TRUE(form->isEnabled());
    // The found duty fills the box and raises its flag, but nothing is written until Apply, and
    // 0x5C reads 0x62 once the detection ends.
    EXPECT_EQ(control<QLineEdit>(*form, "txtMinPWM(0)")->text(), "30");
    EXPECT_TRUE(state().Chg_Min_PWM[0]);
    EXPECT_TRUE(control<QPushButton>(*form, "cmdApply")->isEnabled());
    EXPECT_EQ(program().windows.find<frmAutoDetect>(), nullptr);
    EXPECT_EQ(chipRegister(0x5C), 0x62);
}

TEST_F(FanConfigForm, ClosingTheDetectionWindowOnTheRealLoopCancelsIt)
{
    startMonitoring();
    form->SSTab3->setCurrentIndex(1);
    QtMessageLoop loop;
    host::MessageLoop* saved = host::services().messageLoop;
    // The real loop is swapped in so the zero-delay timer below can fire while the detection pumps
    // messages; the check before the restore is an EXPECT, so the saved loop is always put back.
    host::services().messageLoop = &loop;
    // Once the detection runs, a close of its window arrives through the message loop.
    QTimer::singleShot(0, [this] {
        if (auto* w = program().windows.find<frmAutoDetect>()) w->close();
    });
    click(*form, "cmdAuto(1)");
    // The second argument bounds the wait for the window to close.
    EXPECT_TRUE(host.runUntil([this] { return program().windows.find<frmAutoDetect>() == nullptr; }, 5.0));
    host::services().messageLoop = saved;

    // A detection closed midway changes nothing: the box keeps 50, no flag is raised, 0x5D stays
    // at 0x62 and no message box appears.
    EXPECT_EQ(control<QLineEdit>(*form, "txtMinPWM(1)")->text(), "50");
    EXPECT_FALSE(state().Chg_Min_PWM[1]);
    EXPECT_EQ(chipRegister(0x5D), 0x62);
    EXPECT_EQ(program().windows.find<frmAutoDetect>(), nullptr);
    EXPECT_TRUE(takeBoxes().empty());
}

class FanConfigWithoutFan2 : public FanConfigForm {
protected:
    std::string_view options() override { return "wiring=plain,chip=0x5C,nofan=2"; }
};

TEST_F(FanConfigWithoutFan2, AutoDetectOnTheMissingFanSaysSoAndChangesNothing)
{
    startMonitoring();
    form->SSTab3->setCurrentIndex(1);
    // Registers 0x40 to 0x7F are recorded first, so the loop below can show the refused detection
    // wrote none of them.
    std::array<uint8_t, 0x80> before{};
    for (int r = 0x40; r < 0x80; ++r) before[static_cast<size_t>(r)] = chipRegister(static_cast<uint8_t>(r));

    click(*form, "cmdAuto(1)");

    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Fan Not Present!");
    EXPECT_EQ(boxes[0].icon, host::MsgIcon::Critical);
    EXPECT_EQ(control<QLineEdit>(*form, "txtMinPWM(1)")->text(), "50");
    EXPECT_FALSE(control<QPushButton>(*form, "cmdApply")->isEnabled());
    for (int r = 0x40; r < 0x80; ++r) {
        if (r == 0x79) continue;  // THERM# time, cleared by reading
        EXPECT_EQ(chipRegister(static_cast<uint8_t>(r)), before[static_cast<size_t>(r)]) << std::hex << r;
    }
}

}  // namespace
}  // namespace qx::app
