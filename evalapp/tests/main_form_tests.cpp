// The main window: its tabs and controls, its load (board objects, defaults, the chip reads and
// the board writes), the windows beside it, and the close that ends the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include "common/errors.h"
#include "evalapp/link/register_catalogue.h"
#include "evalapp/mainwindow/control_tab.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/read_write_tab.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/wizard/init_form.h"
#include "platform/controls/lamp.h"
#include "platform/controls/panel.h"
#include "platform/controls/ribbon_button.h"
#include "platform/controls/tab_control.h"

namespace qx::app {
namespace {

using Transfers = std::vector<std::string>;
using testing::AppTest;

// The text a control shows: a label's or a button's text, a box's text, a panel's caption.
QString captionOf(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* p = qobject_cast<controls::Panel*>(w)) return p->Caption();
    ADD_FAILURE() << "no caption for " << w->objectName().toStdString();
    return {};
}

class MainFormTest : public AppTest {
protected:
    MainForm& loadMainForm()
    {
        linkAsFinishLeavesIt();
        return program().windows.get<MainForm>();
    }
    // The group boxes' titles under a widget.
    static QStringList frameTitles(QWidget& w)
    {
        QStringList titles;
        for (QGroupBox* g : w.findChildren<QGroupBox*>()) titles << g->title();
        return titles;
    }
};

TEST_F(MainFormTest, EveryTabAndControlHasItsCaptionAndTooltip)
{
    MainForm& main = startUp();
    EXPECT_EQ(main.windowTitle(), "QX3350 Evaluation Software");
    controls::TabControl* tabs = control<controls::TabControl>(main, "Main_Form_Tab");
    ASSERT_EQ(tabs->count(), 4);
    const char* tabCaptions[] = {"Main", "Read/Write", "Visual Display", "Control "};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tabs->TabCaption(i), tabCaptions[i]);
    EXPECT_EQ(tabs->Tab(), 0);

    struct Control {
        const char* name;
        const char* caption;
        const char* tooltip;
    };
    const Control controls[] = {
        // "Main"
        {"Label7", "Evaluation ", ""},
        {"Label8", "Software", ""},
        {"Label9", "QX3350", ""},
        {"Label10", "Version:", ""},
        {"Label11", "1.03", ""},
        {"Label12", "Press F1 for Help.", ""},
        {"Command3", "About", ""},
        // "Read/Write"
        {"SSPanel4", "Read/Write", ""},
        {"SSPanel5", "Register Information", ""},
        {"SSPanel8", "Write", ""},
        {"SSPanel7", "", "Press any of these Digits to write to the QX2290"},
        {"continuous_reading_label", "Continuous Reading is Off", ""},
        {"bit0", "0", "Click to change"},
        {"bit7", "0", "Click to change"},
        {"bitname(0)", "Bit 0", ""},
        {"bitname(7)", "Bit 7", ""},
        {"current_reg_type_label", "", ""},
        {"current_reg_address_label", "", ""},
        {"lblRegValHex", "", ""},
        {"lblRegValDec", "", ""},
        {"Text6", "00", ""},
        {"Command4", "", "Press to update"},
        {"Text7", "00", ""},
        {"Command5", "", "Press to update"},
        {"read_writedisplaytext(1)", "Company ID", "Click to set as default "},
        {"read_writedisplaytext(2)", "Revision", "Click to set as default"},
        {"read_writedisplaytext(20)", "Local Temp. Low", "Click to set as default"},
        {"read_writedisplaytext(21)", "Device ID", ""},
        // "Visual Display"
        {"visualdisplaytext(0)", "Local", "Clicking will cause the bargraph to measure details of this parameter"},
        {"visualdisplaytext(6)", "Fan4", "Clicking will cause the bargraph to measure details of this parameter"},
        {"visualdisplaytext(10)", "Vcc", "Clicking will cause the bargraph to measure details of this parameter"},
        {"visualdisplaytext(11)", "2.5V", "Clicking will cause the bargraph to measure details of this parameter"},
        {"pnlPWM", " FanX  PWM", ""},
        {"lblPWM", "100%", ""},
        {"lblDutyCycle1", "(%)", ""},
        {"lblTminName(0)", "Top", ""},
        {"lblTminName(1)", "Tmin", ""},
        {"Command1", "Easy Setup", "Click for EasySetup"},
        {"cmdViewEasy", "Setup Log...", ""},
        // "Control "
        {"cmdPowerVariables", "Power Conversion Variables", ""},
        {"txtProcTime", "1", ""},
        {"Label17", "sec", ""},
        {"cmdOpPoint", "Operating Point Demo", ""},
        {"cmdAuto", "Configure Temps...", ""},
        {"cmdManual", "Switch Access...", ""},
        {"cmdConfigFans", "Configure Fans...", ""},
        {"optSMBAlert", "SMBAlert Enabled", ""},
        {"optPWM2", "PWM2 Enabled", ""},
        {"chkSensor1", "Diode1 Enabled", ""},
        {"chkSensor2", "Diode2 Enabled", ""},
        {"chkHeat1", "Heater1 Enabled", ""},
        {"chkHeat2", "Heater2 Enabled", ""},
        {"optPROCHOT", "SMBAlert Enabled", ""},
        {"optTach4", "2.5V Enabled", ""},
        {"chkVID(0)", "", ""},
        {"chkVID(4)", "", ""},
        {"cmdSaveRegisters", "Save Register Values...", ""},
        {"cmdRecall", "Recall Previous Setup...", ""},
        {"cmdLogStart", "Make New Log", ""},
        {"MakeLog_CMD", "Make New Log", ""},
        {"Check3", "Not Logging to File", ""},
        {"Label15", "Delay(Sec):", ""},
        {"Text1", ".1", ""},
        {"Label1", "Logged:", ""},
        {"Label14", "0", ""},
        {"Label13", "Lines", ""},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget* w = control<QWidget>(main, c.name);
        if (!w) continue;
        EXPECT_EQ(captionOf(w), c.caption);
        EXPECT_EQ(w->toolTip(), c.tooltip);
    }
    // The control arrays, whole.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(control<QWidget>(main, QString("SSPanel11(%1)").arg(i))->toolTip(),
                  "Interrupt Status: Green=OK, Red=Bad, Invisible=Disabled");
        // The design hides 5V, 12V and Vccp.
        EXPECT_EQ(control<QWidget>(main, QString("visualdisplaytext(%1)").arg(i))->isHidden(), i >= 7 && i <= 9) << i;
    }
    for (int i = 0; i < 5; ++i) EXPECT_NE(control<CheckBox>(main, QString("chkVID(%1)").arg(i)), nullptr);
    for (const CatalogueEntry& e : registerCatalogue()) {
        QWidget* entry = control<QWidget>(main, QString("read_writedisplaytext(%1)").arg(e.position));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(captionOf(entry).toStdString(), std::string(e.caption));
        // Hidden entries stay hidden; the operating points were shown by the load.
        EXPECT_EQ(entry->isHidden(), !e.shown()) << e.position;
    }
    for (const char* name : {"limits_gauge", "Strip2", "Strip3"}) {
        const QString tip = control<QWidget>(main, name)->toolTip();
        EXPECT_FALSE(tip.isEmpty()) << name;
    }
    EXPECT_EQ(control<QWidget>(main, "limits_gauge")->toolTip(), "Drag the sliders to change the limits");
    EXPECT_EQ(control<QWidget>(main, "Strip2")->toolTip(),
              "Drag the arrows at the edges of this graph to zoom in and out");
    for (const char* name : {"SSRibbon5", "analog_output_slider", "pnlSlider", "SSPanel1", "SSPanel2", "SSPanel6",
                             "SSPanel9", "SSPanel10", "SSPanel13", "SSPanel37", "SSPanel38", "Picture1"})
        EXPECT_NE(control<QWidget>(main, name), nullptr);

    const QStringList frames = frameTitles(main);
    for (const char* title :
         {"Select Graph", "Set THERM# Read Time", "Fan Configuration", "Board Control", "SMBAlert/PWM2", "Sensors",
          "Heaters", "SMBAlert/2.5V", "VID Bits", "File Access", "Save/Recall", "Log Data To File"})
        EXPECT_TRUE(frames.contains(title)) << title;

    // Design states: the log idle, the entry boxes' lengths, the board controls unset.
    EXPECT_EQ(control<CheckBox>(main, "Check3")->Value(), 2);
    EXPECT_FALSE(control<CheckBox>(main, "Check3")->isEnabled());
    EXPECT_FALSE(control<QWidget>(main, "Label1")->isEnabled());
    EXPECT_FALSE(control<QWidget>(main, "Label13")->isEnabled());
    EXPECT_TRUE(control<QWidget>(main, "MakeLog_CMD")->isHidden());
    EXPECT_EQ(entryLengthLimit(*control<QLineEdit>(main, "Text6")), 2);
    EXPECT_EQ(entryLengthLimit(*control<QLineEdit>(main, "Text7")), 3);
    EXPECT_EQ(buttonColour(*control<QPushButton>(main, "Command4")), kColourGreen);
    EXPECT_FALSE(control<controls::RibbonButton>(main, "SSRibbon5")->Value());
    for (const char* name : {"optSMBAlert", "optPWM2", "optPROCHOT", "optTach4"})
        EXPECT_FALSE(control<OptionButton>(main, name)->Value()) << name;
    for (const char* name : {"chkSensor1", "chkSensor2", "chkHeat1", "chkHeat2"})
        EXPECT_EQ(control<CheckBox>(main, name)->Value(), 0) << name;
}

// The load writes to the board (heaters off, U6 in step) and reads the chip, but writes no chip
// register; it leaves the defaults every other window reads.
TEST_F(MainFormTest, LoadAddressesTheBoardSetsTheDefaultsAndWritesNoChipRegister)
{
    linkAsFinishLeavesIt();
    program().link.PrinterProtocol()->BitsToStayHigh(0xF0);  // as the wizard's load leaves it
    clearBus();
    MainForm& main = program().windows.get<MainForm>();

    // Two STOPs (one per heater), the fan pulses, the configuration of U6's pin, U6 in step.
    EXPECT_EQ(busTransfers(), (Transfers{"P", "P", "5C[7B]->55", "5C[78]->00", "5C[73]->00", "92->00", "92<-40"}));
    EXPECT_FALSE(board().heaterOn(1));
    EXPECT_FALSE(board().heaterOn(2));
    EXPECT_EQ(board().data() & 0xF0, 0xC0);

    const ProgramState& s = state();
    EXPECT_EQ(program().Switch_U3.DeviceAddress(), 0x96);
    EXPECT_EQ(program().Switch_U4.DeviceAddress(), 0x94);
    EXPECT_EQ(program().Switch_U5.DeviceAddress(), 0x90);
    EXPECT_EQ(program().Switch_U6.DeviceAddress(), 0x92);
    EXPECT_EQ(program().Heater_1.HeaterNumber(), 1);
    EXPECT_EQ(program().Heater_2.HeaterNumber(), 2);
    EXPECT_EQ(s.Hover_Reg_Index, 1);
    EXPECT_EQ(s.Slider_PWM, 1);
    EXPECT_EQ(s.Prochot_Mode, 1);
    EXPECT_EQ(s.Therm_Read_Time, 1.0f);
    EXPECT_TRUE(s.Show_Op_Point);
    EXPECT_EQ(s.Dyn_Tmin_On, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(s.Cycle_Code, (std::array<int16_t, 3>{1, 1, 1}));
    EXPECT_EQ(s.Pulses_Actual, (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(s.Pulses_Measured, (std::array<float, 4>{2, 2, 2, 2}));  // 0x7B at power-on: 0x55
    EXPECT_EQ(s.Fan_Label, (std::array<std::string, 4>{"Fan1", "Fan2", "Fan3", "Fan4"}));
    EXPECT_EQ(s.Temp_Label, (std::array<std::string, 3>{"Local", "Remote1", "Remote2"}));
    EXPECT_EQ(s.VID_Enable, (std::array<bool, 3>{}));
    EXPECT_EQ(s.Wiz_Min_Temp, (std::array<int16_t, 3>{30, 30, 30}));
    EXPECT_EQ(s.Wiz_Mid_Temp, (std::array<int16_t, 3>{60, 60, 60}));
    EXPECT_EQ(s.Wiz_Max_Temp, (std::array<int16_t, 3>{90, 90, 90}));
    EXPECT_EQ(s.Wiz_PWM_Mid, (std::array<int16_t, 3>{60, 60, 60}));
    EXPECT_EQ(s.Wiz_Fix_Mode, (std::array<int16_t, 3>{0, 0, 0}));
    EXPECT_EQ(s.Wiz_Use_Mode, (std::array<int16_t, 3>{2, 2, 2}));
    EXPECT_EQ(s.Power_Scale, 0.0125f);
    EXPECT_EQ(s.Power_Offset, 1.0f);
    const std::array<std::string, 10> columns = {"Int(°C)", "Ext1(°C)", "Ext2(°C)", "PWM1(%)",  "PWM2(%)",
                                                 "PWM3(%)", "Fan1 RPM", "Fan2 RPM", "Fan3 RPM", "Fan4 RPM"};
    for (size_t i = 0; i < s.Log_Column.size(); ++i)
        EXPECT_EQ(s.Log_Column[i], i < columns.size() ? columns[i] : "") << i;

    // The operating-point display is on.
    for (int position : {85, 86, 87})
        EXPECT_FALSE(control<QWidget>(main, QString("read_writedisplaytext(%1)").arg(position))->isHidden());
    for (const char* name : {"lblChannel(0)", "lblChannel(2)", "lblTminName(0)", "lblTminName(1)", "lblTmin1(0)",
                             "lblTmin1(2)", "lblTop(0)", "lblTop(2)"})
        EXPECT_FALSE(control<QWidget>(main, name)->isHidden()) << name;

    // No timer runs; Timer3 is enabled with interval 0 and so never ticks.
    EXPECT_FALSE(main.visual_timer->Enabled());
    EXPECT_EQ(main.visual_timer->Interval(), 50);
    EXPECT_TRUE(main.Timer3->Enabled());
    EXPECT_EQ(main.Timer3->Interval(), 0);
    EXPECT_FALSE(main.Timer3->running());
    EXPECT_EQ(main.Main_Form_Tab->Tab(), MainForm::kMainTab);
}

TEST_F(MainFormTest, FanPulsesComeFromTheirTwoBitsOfRegister7B)
{
    MainForm& main = loadMainForm();
    struct Case {
        uint8_t value;
        std::array<float, 4> pulses;
    } cases[] = {
        {0x00, {1, 1, 1, 1}}, {0xFF, {4, 4, 4, 4}}, {0xE4, {1, 2, 3, 4}}, {0x1B, {4, 3, 2, 1}}, {0x55, {2, 2, 2, 2}}};
    for (const Case& c : cases) {
        board().chip().poke(0x7B, c.value);
        main.Read_Fan_Pulses();
        EXPECT_EQ(state().Pulses_Measured, c.pulses) << int(c.value);
    }
}

// A load that fails at its chip read leaves the window in place with the defaults set so far;
// the error reaches whoever caused the load.
TEST_F(MainFormTest, LoadFailureReachesTheCallerAndLeavesTheWindow)
{
    linkAsFinishLeavesIt();
    state().Dev_Address = 0x1FF;  // no byte: the link fails before it sends
    EXPECT_THROW(program().windows.get<MainForm>(), AutomationError);
    ASSERT_NE(program().windows.find<MainForm>(), nullptr);
    EXPECT_EQ(state().Fan_Label[0], "Fan1");
    EXPECT_EQ(state().Log_Column[9], "Fan4 RPM");
    EXPECT_TRUE(switchTransfers().empty());  // U6 was not brought in step
    EXPECT_FALSE(board().heaterOn(1));
}

// Windows beside the main window, standing in for the program's other windows.
struct WindowLog {
    std::vector<std::string> events;
};

template <const char* Name>
class SideWindow final : public ProgramWindow {
public:
    static constexpr const char* kName = Name;
    static WindowLog* log;
    static bool failOnClose;
    explicit SideWindow(Program&) {}
    void Form_Load() override { log->events.push_back(std::string("load ") + Name); }
    void Form_Unload() override
    {
        log->events.push_back(std::string("close ") + Name);
        if (failOnClose) throw AutomationError(ErrorCode::Overflow);
    }
    void showModeless() override { log->events.push_back(std::string("show ") + Name); }
    void hideWindow() override { hidden = true; }
    bool hidden = false;
};
template <const char* Name>
WindowLog* SideWindow<Name>::log = nullptr;
template <const char* Name>
bool SideWindow<Name>::failOnClose = false;

constexpr char kEasySetup[] = "frmEasySetup";
constexpr char kSaveReg[] = "frmSaveReg";
constexpr char kSwitchAccess[] = "frmSwitchAccess";
constexpr char kOpPoint[] = "frmOpPoint";
constexpr char kFanConfig[] = "frmFanConfig";

TEST_F(MainFormTest, OpeningAnOpenWindowBringsTheSameOneForward)
{
    WindowLog log;
    SideWindow<kOpPoint>::log = &log;
    auto& first = program().windows.open<SideWindow<kOpPoint>>();
    auto& again = program().windows.open<SideWindow<kOpPoint>>();
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(log.events, (std::vector<std::string>{"load frmOpPoint", "show frmOpPoint", "show frmOpPoint"}));
}

// Closing the main window closes the easy-setup log, the register contents, the switch control,
// the minimum-PWM detection and the operating-point demo in this order, each with its close
// action (one that fails does not stop the others); then the program ends at once, heaters off,
// and every other window goes without its close action.
TEST_F(MainFormTest, ClosingTheMainWindowClosesItsWindowsInOrderAndEndsTheProgram)
{
    MainForm& main = startUp();
    WindowLog log;
    SideWindow<kEasySetup>::log = &log;
    SideWindow<kSaveReg>::log = &log;
    SideWindow<kSwitchAccess>::log = &log;
    SideWindow<kOpPoint>::log = &log;
    SideWindow<kFanConfig>::log = &log;
    SideWindow<kSwitchAccess>::failOnClose = true;
    program().windows.open<SideWindow<kOpPoint>>();
    program().windows.open<SideWindow<kFanConfig>>();
    program().windows.open<SideWindow<kSwitchAccess>>();
    program().windows.open<SideWindow<kEasySetup>>();
    auto& fanConfig = *program().windows.find<SideWindow<kFanConfig>>();
    log.events.clear();
    control<CheckBox>(main, "chkHeat1")->Value(1);
    control<CheckBox>(main, "chkHeat2")->Value(1);
    ASSERT_TRUE(board().heaterOn(1) && board().heaterOn(2));

    main.close();
    SideWindow<kSwitchAccess>::failOnClose = false;

    EXPECT_EQ(log.events,
              (std::vector<std::string>{"close frmEasySetup", "close frmSwitchAccess", "close frmOpPoint"}));
    EXPECT_EQ(takeBoxes(), (std::vector<host::RecordedBox>{{"Error: 6, Overflow", "QX3350 Evaluation Software"}}));
    EXPECT_TRUE(program().windows.ended());
    EXPECT_FALSE(board().heaterOn(1));
    EXPECT_FALSE(board().heaterOn(2));
    EXPECT_TRUE(fanConfig.hidden);
    EXPECT_EQ(program().windows.find<SideWindow<kOpPoint>>(), nullptr);
    // No chip register was written by the close.
    for (const std::string& t : busTransfers()) EXPECT_EQ(t.find("]<-"), std::string::npos) << t;
}

// The part of a window's image where one of its controls lies.
QImage partOf(const QImage& image, QWidget& window, const QWidget& control)
{
    return image.copy(QRect(control.mapTo(&window, QPoint(0, 0)), control.size()));
}

// Pixels of text: much darker than the light grey and white the windows are made of.
int textPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 100) ++count;
    return count;
}

// The text of a captioned button, a box or a label written in a dark colour; empty for other
// controls.
QString shownText(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().trimmed();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().trimmed();
    if (auto* l = qobject_cast<QLabel*>(w); l && l->palette().color(l->foregroundRole()).lightness() < 100)
        return l->text().trimmed();
    return {};
}

// Every enabled, shown button, box and label with a text under a widget shows that text in the window's
// image where it lies; returns how many there were.
int expectTextsShown(const QImage& image, QWidget& window, QWidget& under)
{
    int shown = 0;
    for (QWidget* w : under.findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || shownText(w).isEmpty()) continue;
        ++shown;
        EXPECT_GT(textPixels(partOf(image, window, *w)), 3)
            << w->objectName().toStdString() << " \"" << shownText(w).toStdString() << "\"";
    }
    return shown;
}

// Every window paints itself offscreen at its own size and shows the controls in front: the
// wizard's and each tab's buttons, boxes and labels with their texts, the boxes white, and on the visual
// display the lamps in their colours. The lamps are not drawn while another tab is in front.
TEST_F(MainFormTest, WindowsRenderTheControlsInFront)
{
    InitForm& wizard = openWizard();
    const QImage wizardImage = wizard.grab().toImage();
    ASSERT_EQ(wizardImage.size(), wizard.size());
    EXPECT_GE(wizard.width(), 400);
    EXPECT_GE(expectTextsShown(wizardImage, wizard, wizard), 2);

    MainForm& main = finishOnFirstRow(searchPrinterPort());
    std::vector<std::pair<QPoint, QColor>> lampCentres;
    for (int tab : {MainForm::kVisualDisplayTab, MainForm::kMainTab, MainForm::kReadWriteTab, MainForm::kControlTab}) {
        SCOPED_TRACE(tab);
        main.Main_Form_Tab->Tab(tab);
        const QImage image = main.grab().toImage();
        ASSERT_EQ(image.size(), main.size());
        EXPECT_GE(main.width(), 800);
        QWidget* page = main.Main_Form_Tab->widget(tab);
        EXPECT_GE(expectTextsShown(image, main, *page), 5);
        for (QLineEdit* box : page->findChildren<QLineEdit*>()) {
            if (!box->isVisible()) continue;
            const QImage part = partOf(image, main, *box);
            EXPECT_EQ(part.pixelColor(2, part.height() / 2), box->palette().color(QPalette::Base))
                << box->objectName().toStdString();
        }
        if (tab == MainForm::kVisualDisplayTab) {
            for (controls::Lamp* lamp : page->findChildren<controls::Lamp*>()) {
                if (!lamp->isVisible()) continue;
                const QPoint centre = lamp->mapTo(&main, lamp->rect().center());
                const QColor colour = lamp->Value() ? controls::Lamp::kOnColour : controls::Lamp::kOffColour;
                EXPECT_EQ(image.pixelColor(centre), colour) << lamp->objectName().toStdString();
                lampCentres.emplace_back(centre, colour);
            }
            EXPECT_GE(lampCentres.size(), 9u);
        } else {
            for (const auto& [centre, colour] : lampCentres) EXPECT_NE(image.pixelColor(centre), colour);
        }
    }
}

// A test that looks up a control by a name the window does not have, or as a type it is not,
// ends with a failure naming it; nothing is handed back for the test to dereference.
TEST_F(MainFormTest, LookingUpAMissingControlThrowsInsteadOfHandingBackNothing)
{
    MainForm& main = loadMainForm();
    EXPECT_NO_THROW(control<QPushButton>(main, "Command4"));
    EXPECT_THROW(control<QWidget>(main, "cmdRenamed"), testing::MissingControl);
    EXPECT_THROW(control<QLineEdit>(main, "Command4"), testing::MissingControl);
    EXPECT_THROW(click(main, "cmdRenamed"), testing::MissingControl);
    try {
        control(main, "cmdRenamed");
    } catch (const testing::MissingControl& e) {
        EXPECT_NE(std::string(e.what()).find("cmdRenamed"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace qx::app
