// The operating-point demonstration, widget-free: the chip's dynamic Tmin control shown on the
// Remote1 zone with board heater 1.
//
// Open: ten registers are saved and the demonstration set-up written (kOpPointSetup, in order),
// the 2.5V pin switched to SMBALERT through the main window, and heater 1 switched off through
// the main window's heater-1 box (its state saved). Close: a running test stops, its log closes,
// the saved values go back in the same order (Configuration 4 last, so the 2.5V pin and its
// display follow), then the heater-1 box gets its saved state back.
//
// Start writes the four boxes (Tmin, low limit, operating point rounded halves to even; the
// minimum duty as percent x 2.55 rounded down) after checking them all: a value outside its
// register's range is refused with a message and nothing is written. Each tick plots five
// quantities that the monitoring poll keeps in the program state, reads the Remote1 low limit
// and, while the log is open, writes one tab-separated row.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "evalapp/link/program_state.h"
#include "evalapp/link/register_access.h"
#include "evalapp/link/register_fields.h"

namespace qx::app {

// What the demo asks of the main window.
class OpPointMainWindow {
public:
    virtual ~OpPointMainWindow() = default;
    // The "SMBAlert Enabled" handler of the SMBAlert/2.5V pin.
    virtual void optPROCHOT_Click() = 0;
    // The heater-1 box's value (0, 1, 2); setting it acts as the user's own change, so its
    // handler switches heater 1.
    virtual int chkHeat1() = 0;
    virtual void chkHeat1(int value) = 0;
};

// One register of the set-up: written at open as (old AND keep) OR set, or as value when
// keep is 0 (the old value does not matter).
struct OpPointSetupStep {
    uint8_t reg;
    uint8_t keep;
    uint8_t set;
};
inline constexpr std::array<OpPointSetupStep, 9> kOpPointSetup = {{
    {reg::PwmConfig[0], reg::PwmBehaviour.others(), 0x00},  // behaviour 0: Remote1 control
    {reg::PwmConfig[1], reg::PwmBehaviour.others(), 0x00},
    {reg::PwmConfig[2], reg::PwmBehaviour.others(), 0x00},
    {reg::Tmin[1], 0x00, 60},
    {reg::TemperatureLimit[1].low, 0x00, 50},
    {reg::Config1, 0xFF, reg::Config1Start.mask},  // STRT: monitoring started
    {reg::PwmMinimumDuty[0], 0x00, 51},            // 20 %
    {reg::OperatingPoint[1], 0x00, 70},
    // R1T: dynamic Tmin on Remote1; PHTR1: PROCHOT acts on it.
    {reg::DynamicTmin1, 0x00, reg::DynamicTminEnable[1].mask | reg::DynamicTminProchot[1].mask},
}};

// The boxes' texts.
struct OpPointBoxes {
    std::string opPoint;   // txtOpPoint
    std::string tmin;      // txtTmin
    std::string lowLimit;  // txtLowLimit
    std::string minPwm;    // txtMinPWM
    friend bool operator==(const OpPointBoxes&, const OpPointBoxes&) = default;
};

inline constexpr int kOpPointTraces = 6;  // trace 3 is not used
// "Select Plots to View" box i shows trace kOpPointViewTrace[i]: 0 "Op Point", 1 "Low Limit",
// 2 "Tmin", 3 "Fan Speed", 4 "Current Temp".
inline constexpr std::array<int, 5> kOpPointViewTrace = {1, 5, 4, 2, 0};
// A fan 1 speed above this counts as 0.
inline constexpr float kOpPointMaxRpm = 20000.0f;

struct OpPointLabel {
    std::string text;
    std::optional<double> topFraction;  // none: the position stays
};

// What one tick shows on the chart.
struct OpPointFrame {
    std::vector<std::pair<int, double>> points;  // (trace, value) in the order added
    std::array<bool, kOpPointTraces> traceShown{};
    std::array<OpPointLabel, kOpPointTraces> labels;
};

// The log file's header line (after the start line).
inline constexpr const char* kOpPointLogHeader = "Temp\tOp-Point\tTmin\tFan Speed\tLow Limit";

class OpPointDemo {
public:
    OpPointDemo(const ProgramState& state, RegisterAccess& link, OpPointMainWindow& main)
        : s_(state), link_(link), main_(main)
    {
    }
    OpPointDemo(const OpPointDemo&) = delete;
    OpPointDemo& operator=(const OpPointDemo&) = delete;

    // The set-up written; the boxes' texts it leaves ("70", "60", "50", "20").
    OpPointBoxes Form_Load();
    // The test stopped, the registers written back, the heater-1 box restored.
    void Form_Unload();
    // The heater-1 box of the main window takes the demo's heater box value.
    void chkHeatOn_Click(int value) { main_.chkHeat1(value); }

    // Start: false (a message shown, nothing written) when a box holds a value outside its
    // register's range; else the four writes, then the log asked for when wanted. A close
    // during one of the writes (they run the message loop) ends Start there, false.
    bool start(const OpPointBoxes& boxes, bool log);
    // Stop: the log closed.
    void stop();
    bool running() const { return OpPoint_Running; }
    bool logOpen() const { return OpPoint_Log_Open; }
    const std::string& logPath() const { return OpPoint_Log_Path; }

    // One tick: view[i] is "Select Plots to View" box i; lo and hi the chart's vertical range.
    // Nothing after the close.
    OpPointFrame tick(const std::array<bool, 5>& view, double lo, double hi);

    // A label's height for value v as a fraction of the range from the top; 0.5 for a value at
    // or above the top (and for an empty range).
    static double Trace_Label_Position(float v, double lo, double hi);

private:
    void Open_OpPoint_Log();
    void closeLog();

    const ProgramState& s_;
    RegisterAccess& link_;
    OpPointMainWindow& main_;
    // The values found at open: the set-up's registers, then Configuration 4; the heater-1 box.
    struct Saved {
        std::array<int16_t, kOpPointSetup.size()> setup{};
        int16_t config4 = 0;
        int heater1Box = 0;
    };
    std::optional<Saved> OpPoint_Saved;
    bool closed_ = false;  // Form_Unload has run: nothing more reaches the chip
    bool OpPoint_Running = false;
    bool OpPoint_Log_Open = false;
    std::string OpPoint_Log_Path;
    std::ofstream log_;
};

}  // namespace qx::app
