// The PWM panel beside the gauge on the simulated board: the duty texts kept by the poll, the
// panel of the selected fan's output, and the manual slider that writes the duty register.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <QLabel>

#include "common/number_text.h"
#include "evalapp/link/tests/program_on_board.h"
#include "evalapp/tests/monitor_fixture.h"
#include "platform/controls/panel.h"
#include "platform/controls/slider.h"
#include "platform/controls/tests/mouse.h"

namespace qx::app {
namespace {

using Writes = std::vector<std::string>;

// The duty text of a duty, worked out here: a blank, duty / 2.55 in whole percent with halves
// away from zero, "%".
std::string percentText(int duty) { return " " + std::to_string(std::lround(duty / 2.55)) + "%"; }

class PwmPanelTest : public testing::MonitorTest {
protected:
    controls::Slider& slider() { return *tab().analog_output_slider; }
    QString dutyLabel() { return tab().lblDutyCycle1->text(); }
    QString pwmLabel() { return tab().lblPWM->text(); }
    // Puts a PWM output (0..2) in manual mode through the link, as the fan tools do.
    void makeManual(int output)
    {
        program().link.write(static_cast<uint8_t>(0x5C + output), 0xE2);
    }
};

// The duty text: a blank, the register value / 2.55 in whole percent (halves away from zero) and
// "%"; the text panel shows it trimmed, the slider at the percentage times 2.55.
TEST_F(PwmPanelTest, DutyTextOfTheRegisterValue)
{
    const struct {
        uint8_t duty;
        const char* text;
    } cases[] = {{0, " 0%"},    {1, " 0%"},    {2, " 1%"},    {64, " 25%"},   {0x66, " 40%"},
                 {127, " 50%"}, {128, " 50%"}, {253, " 99%"}, {254, " 100%"}, {255, " 100%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        chip().poke(0x30, c.duty);
        for (int i = 0; i < 3; ++i) tab().Get_PWM_Values();  // each output once
        EXPECT_EQ(state().PWM_Duty_Text[0], c.text);
        EXPECT_EQ(dutyLabel(), c.text);
        EXPECT_EQ(pwmLabel(), QString(c.text).trimmed());
        EXPECT_NEAR(slider().Value(), numberOf(c.text) * 2.55, 1e-9);
    }
}

// One output per call, from PWM2 on; the panel shows its own output's text as last read, empty
// until that output was read.
TEST_F(PwmPanelTest, DutiesAreReadInRotation)
{
    chip().poke(0x30, 0x66);
    chip().poke(0x31, 0xFF);
    tab().Get_PWM_Values();
    EXPECT_EQ(registersRead(), (std::vector<int>{0x31}));
    EXPECT_EQ(state().PWM_Duty_Text, (std::array<std::string, 3>{"", " 100%", ""}));
    EXPECT_EQ(dutyLabel(), "");
    EXPECT_EQ(slider().Value(), 0);

    clearBus();
    for (int i = 1; i < 99; ++i) tab().Get_PWM_Values();
    const std::vector<int> reads = registersRead();
    for (int reg : {0x30, 0x31, 0x32})
        EXPECT_EQ(std::count(reads.begin(), reads.end(), reg), reg == 0x31 ? 32 : 33) << reg;
    EXPECT_EQ(dutyLabel(), " 40%");
}

// A fan item shows its output's panel: the slider in manual mode (at the raw duty), else the
// duty as text. Fans 3 and 4 share PWM3.
TEST_F(PwmPanelTest, FanItemsShowTheirOutputsPanel)
{
    const struct {
        int item;
        bool manual;
        uint8_t duty;
        int16_t output;
        const char* caption;
        const char* panel;
        const char* text;
    } cases[] = {
        {3, false, 0x66, 1, "Fan1", "Fan 1 PWM", "40%"},
        {4, true, 0x80, 2, "Fan2", "Fan 2 PWM", " 50%"},
        {5, false, 0xFF, 3, "Fan3", "Fan 3 PWM", "100%"},
        {6, true, 0x40, 3, "Fan3", "Fan 3 PWM", " 25%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const uint8_t reg = static_cast<uint8_t>(0x30 + c.output - 1);
        state().PWM_Manual[static_cast<size_t>(c.output - 1)] = c.manual;
        chip().poke(reg, c.duty);
        clearBus();
        select(c.item);
        EXPECT_EQ(registersRead().back(), reg);
        EXPECT_EQ(state().Slider_PWM, c.output);
        EXPECT_EQ(slider().Caption(), c.caption);
        EXPECT_EQ(tab().pnlPWM->Caption(), c.panel);
        EXPECT_EQ(tab().pnlSlider->isHidden(), !c.manual);
        EXPECT_EQ(tab().pnlPWM->isHidden(), c.manual);
        if (c.manual) {
            EXPECT_EQ(slider().Value(), c.duty);
            EXPECT_EQ(dutyLabel(), c.text);
        } else {
            EXPECT_EQ(pwmLabel(), c.text);
        }
    }
    // Entering the tab shows the panel of the last output again.
    state().PWM_Manual[2] = false;
    enterVisualDisplay();
    EXPECT_EQ(tab().pnlPWM->Caption(), "Fan 3 PWM");
    EXPECT_FALSE(tab().pnlPWM->isHidden());
    EXPECT_TRUE(tab().pnlSlider->isHidden());
}

// The user drags the slider of a manual output: the poll stops while the slider is held, the
// duty register gets the new value on release and the duty text follows it.
TEST_F(PwmPanelTest, DraggingTheSliderWritesTheDutyOfAManualOutput)
{
    using namespace controls::testing;
    makeManual(0);
    ASSERT_TRUE(state().PWM_Manual[0]);
    chip().poke(0x30, 0x40);
    main().Main_Form_Tab->Tab(MainForm::kVisualDisplayTab);
    select(3);
    ASSERT_FALSE(tab().pnlSlider->isHidden());
    ASSERT_GT(slider().height(), 60);
    ASSERT_TRUE(main().visual_timer->Enabled());

    clearBus();
    const int x = slider().width() / 2;
    press(&slider(), {x, slider().positionOf(64)});
    EXPECT_FALSE(main().visual_timer->Enabled());
    moveTo(&slider(), {x, slider().positionOf(150)});
    moveTo(&slider(), {x, slider().positionOf(204)});
    EXPECT_TRUE(chipWrites().empty());  // the parallel-port link writes on release
    release(&slider(), {x, slider().positionOf(204)});

    // The slider's value, halves to even.
    const auto duty = static_cast<uint8_t>(std::nearbyint(slider().Value()));
    EXPECT_NEAR(duty, 204, 2);
    EXPECT_EQ(chipWrites(), (Writes{"30<-" + testing::hexByte(duty)}));
    EXPECT_EQ(chip().peek(0x30), duty);
    EXPECT_EQ(state().PWM_Duty_Text[0], percentText(duty));
    EXPECT_EQ(dutyLabel().toStdString(), percentText(duty));
    EXPECT_TRUE(main().visual_timer->Enabled());
}

// The slider's value, halves to even, goes to the duty register of the output of the fan item
// last selected, whatever the slider's caption says, on the change notification with the
// parallel-port link and on scroll with the motherboard link; the duty text is set before the
// write. Before a fan item was selected the slider writes nothing.
TEST_F(PwmPanelTest, SliderValueGoesToTheDutyRegisterOfItsFanItemsOutput)
{
    std::string textAtWrite;
    chip().afterWrite = [&](uint8_t reg, uint8_t) {
        textAtWrite = state().PWM_Duty_Text[static_cast<size_t>(reg - 0x30)];
    };
    const struct {
        double value;
        int item;  // the fan item selected before, or none
        const char* caption;
        int16_t medium;
        bool scroll;
        Writes writes;
        const char* text;  // the duty text of the value written
    } cases[] = {
        {100, -1, "Fan1", 1, false, {}, ""},
        {127.5, 3, "Fan1", 1, false, {"30<-80"}, " 50%"},
        {128.5, 3, "Fan1", 1, false, {"30<-80"}, " 50%"},
        {64.2, 4, "Fan2", 1, false, {"31<-40"}, " 25%"},
        {200, 5, "Fan3", 1, false, {"32<-C8"}, " 78%"},
        {200, 6, "Fan3", 1, false, {"32<-C8"}, " 78%"},
        {64.2, 3, "Fan2", 1, false, {"30<-40"}, " 25%"},
        {100, 4, "", 1, false, {"31<-64"}, " 39%"},
        {100, 5, "Fan4", 1, false, {"32<-64"}, " 39%"},
        {100, 3, "Fan1", 1, true, {}, ""},
        {100, 3, "Fan1", 0, true, {"30<-64"}, " 39%"},
        {100, 3, "Fan1", 0, false, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " item " + std::to_string(c.item) + " " + c.caption +
                     (c.scroll ? " scroll" : " change"));
        if (c.item >= 0) select(c.item);
        state().Link_Medium = c.medium;
        slider().Caption(c.caption);
        slider().Value(c.value);
        textAtWrite.clear();
        clearBus();
        if (c.scroll) emit slider().Scroll();
        else emit slider().Change();
        EXPECT_EQ(chipWrites(), c.writes);
        if (!c.writes.empty()) {
            EXPECT_EQ(textAtWrite, c.text);
            EXPECT_EQ(dutyLabel().toStdString(), c.text);
        }
    }
    chip().afterWrite = nullptr;
}

// Pressing the slider stops the poll; letting it go starts it, whether or not it ran before.
TEST_F(PwmPanelTest, HoldingTheSliderStopsThePoll)
{
    for (bool before : {true, false}) {
        main().visual_timer->Enabled(before);
        emit slider().MouseDown();
        EXPECT_FALSE(main().visual_timer->Enabled());
        emit slider().MouseUp();
        EXPECT_TRUE(main().visual_timer->Enabled());
    }
}

// The poll moves the slider to the duty it reads but writes nothing: a duty of 100 reads as 39 %,
// which would come back as 99.
TEST_F(PwmPanelTest, ThePollMovesTheSliderWithoutWriting)
{
    makeManual(0);
    chip().poke(0x30, 100);
    select(3);
    clearBus();
    ticks(6);
    EXPECT_NEAR(slider().Value(), 39 * 2.55, 1e-9);
    EXPECT_TRUE(chipWrites().empty());
    EXPECT_EQ(chip().peek(0x30), 100);
}

}  // namespace
}  // namespace qx::app
