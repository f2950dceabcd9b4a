/*
 * Simulates the chip's analog side and its conversion logic directly on the shared register array.
 * update() advances a continuous thermal and fan model in sub-steps up to the host clock and, at
 * each conversion-round boundary, runs a round that measures temperatures, rails and tachs, writes
 * value registers, evaluates THERM#, adjusts dynamic Tmin, computes automatic fan duties and sets
 * status, in that order. Pin duties derived from the duty registers feed back into fan speed,
 * airflow and diode temperatures, closing the control loop. Reads of some registers briefly freeze
 * value registers so multi-register reads come from one round. Board-input setters catch the model
 * up first, so a change takes effect from the present.
 */
#include "sim/qx3350_physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/rounding.h"
#include "platform/host/host.h"

namespace qx::sim {

namespace {

// Thermal model. A heater lifts its diode by kHeaterRise in still air; airflow a (0..1) divides
// the thermal resistance by 1 + kAirflowCooling * a, which also shortens the time constant.
constexpr double kHeaterRise = 100.0;
// Example: with airflow 0.4 the thermal resistance is divided by 2, halving both the heater rise
// and the diode's time constant.
constexpr double kAirflowCooling = 2.5;
// Time constants here are in seconds and feed approach().
constexpr double kDiodeTau = 40.0;
constexpr double kLocalSelfHeat = 4.0;
constexpr double kLocalTau = 60.0;
constexpr double kOwnFanShare = 0.85;    // diode n sits in the stream of fan n
constexpr double kCaseFanShare = 0.075;  // fans 3 and 4 each add this much to both diodes

// Fan model.
constexpr double kFanSpinUpTau = 0.4;
constexpr double kFanCoastTau = 0.7;
// A fan that is not running is set to zero once it coasts below this speed instead of decaying
// without end.
constexpr double kFanStopRpm = 60.0;

// Longest physics step; longer intervals are split so the fan start and stall thresholds are
// checked at least this often.
constexpr double kStepSeconds = 0.05;
// A gap longer than this is not simulated; the model rebases to this long before now, bounding the
// work after a long pause.
constexpr double kMaxCatchUpSeconds = 3600.0;
// How long a read of an extended-resolution register or of a tach low byte holds the matching
// registers.
constexpr double kReadHoldSeconds = 0.25;
// Marks a hold or spin-up deadline as expired, since every time compares as later.
constexpr double kNever = -std::numeric_limits<double>::infinity();

// Registers.
constexpr uint8_t kDuty = 0x30;
constexpr uint8_t kDynTmin1 = 0x36;
constexpr uint8_t kDynTmin2 = 0x37;
constexpr uint8_t kConfig1 = 0x40;
constexpr uint8_t kStatus1 = 0x41;
constexpr uint8_t kStatus2 = 0x42;
constexpr uint8_t kPwmConfig = 0x5C;
constexpr uint8_t kAcoustics1 = 0x62;
constexpr uint8_t kAcoustics2 = 0x63;
constexpr uint8_t kMinDuty = 0x64;
constexpr uint8_t kHyst1 = 0x6D;
constexpr uint8_t kHyst2 = 0x6E;
constexpr uint8_t kConfig2 = 0x73;
constexpr uint8_t kMask1 = 0x74;
constexpr uint8_t kMask2 = 0x75;
constexpr uint8_t kExtRes1 = 0x76;
constexpr uint8_t kExtRes2 = 0x77;
constexpr uint8_t kConfig3 = 0x78;
constexpr uint8_t kThermCount = 0x79;
constexpr uint8_t kProchotLimit = 0x7A;
constexpr uint8_t kPulses = 0x7B;
constexpr uint8_t kConfig4 = 0x7D;

// Configuration bits.
constexpr uint8_t kStrt = 0x01;      // 0x40
constexpr uint8_t kFspd = 0x08;      // 0x40
constexpr uint8_t kCurrent = 0x10;   // 0x40 V*I
constexpr uint8_t kNoSpinUp = 0x20;  // 0x40
constexpr uint8_t kShdn = 0x80;      // 0x73
constexpr uint8_t kPhot = 0x02;      // 0x78
constexpr uint8_t kAl25 = 0x01;      // 0x7D
constexpr uint8_t kInv = 0x10;       // 0x5C-0x5E

// Zones 0 Local, 1 Remote1, 2 Remote2.
constexpr std::array<uint8_t, 3> kTempReg{0x26, 0x25, 0x27};
constexpr std::array<int, 3> kTempExtShift{4, 2, 6};
constexpr std::array<uint8_t, 3> kOffsetReg{0x71, 0x70, 0x72};
constexpr std::array<uint8_t, 3> kTempLowReg{0x50, 0x4E, 0x52};
constexpr std::array<uint8_t, 3> kTminReg{0x68, 0x67, 0x69};
constexpr std::array<uint8_t, 3> kTrangeReg{0x60, 0x5F, 0x61};
constexpr std::array<uint8_t, 3> kThermReg{0x6B, 0x6A, 0x6C};
constexpr std::array<uint8_t, 3> kOpPointReg{0x34, 0x33, 0x35};
constexpr std::array<uint8_t, 3> kDynEnableBit{0x40, 0x20, 0x80};   // in 0x36
constexpr std::array<uint8_t, 3> kProchotBit{0x08, 0x04, 0x10};     // in 0x36
constexpr std::array<uint8_t, 3> kTempStatusBit{0x20, 0x10, 0x40};  // in 0x41

// Rails 0 5V, 1 12V, 2 Vccp, 3 Vcc, 4 2.5V.
constexpr std::array<double, 5> kVoltsPerCount{0.0065, 0.0156, 0.00293, 0.0042, 0.0032};
constexpr std::array<uint8_t, 5> kRailReg{0x23, 0x24, 0x21, 0x22, 0x20};
constexpr std::array<uint8_t, 5> kRailExtReg{kExtRes1, kExtRes2, kExtRes1, kExtRes1, kExtRes1};
constexpr std::array<int, 5> kRailExtShift{6, 0, 2, 4, 0};
constexpr std::array<uint8_t, 5> kRailLowReg{0x4A, 0x4C, 0x46, 0x48, 0x44};
constexpr std::array<uint8_t, 5> kRailStatusReg{kStatus1, kStatus2, kStatus1, kStatus1, kStatus1};
constexpr std::array<uint8_t, 5> kRailStatusBit{0x08, 0x01, 0x02, 0x04, 0x01};
constexpr int kRail25 = 4;
constexpr double kAmpsOffsetCounts = 310.0;
// Used when the current bit in 0x40 makes the 2.5V input measure current: the code is 310 counts
// plus this many per ampere.
constexpr double kCountsPerAmp = 12.8 / 3.3;

// Fans.
constexpr std::array<uint8_t, 4> kTachReg{0x28, 0x2A, 0x2C, 0x2E};
constexpr std::array<uint8_t, 4> kTachMinReg{0x54, 0x56, 0x58, 0x5A};
// Fans 3 and 4 (indices 2 and 3) share the third PWM output.
constexpr std::array<int, 4> kFanOutput{0, 1, 2, 2};
// The tach count is this clock times the pulses counted, divided by pulses per revolution times
// rpm.
constexpr double kTachClock = 5400000.0;

// Automatic control.
constexpr std::array<double, 16> kTrangeStep{33.5, 26.8, 20.12, 16.75, 13.4, 10.04, 8.38, 6.7,
                                             5.03, 4.19, 3.35,  2.51,  2.09, 1.68,  1.26, 0.84};
// Largest duty change per round, indexed by a 3-bit rate field of the acoustics registers.
constexpr std::array<int, 8> kRampCounts{1, 2, 3, 5, 8, 12, 24, 48};
// Indexed by the low three bits of each PWM configuration register; code 0 gives no spin-up.
constexpr std::array<double, 8> kSpinUpSeconds{0.0, 0.1, 0.25, 0.4, 0.667, 1.0, 2.0, 4.0};
// The decrease period is this many rounds shifted left by the zone's cycle code, e.g. code 2 gives
// 20 rounds.
constexpr int kCycleBaseRounds = 5;  // code 0: decrease every 0.5 s, increase every 1 s

// The top three bits of each PWM configuration register: codes 0-2 follow one zone, 5 the hotter
// remote zone, 6 the hottest of all three, 7 leaves the duty register to software.
enum Behaviour {
    kRemote1 = 0,
    kLocal = 1,
    kRemote2 = 2,
    kAlwaysOn = 3,
    kAlwaysOff = 4,
    kFastestRemote = 5,
    kFastestAll = 6,
    kManual = 7
};

// Reads a register byte as two's complement: 0x81 gives -127 and 0xFF gives -1.
int signedByte(uint8_t v) { return v < 128 ? v : v - 256; }

// The THERM hysteresis of each zone, in degrees.
std::array<int, 3> thermHysteresis(const Qx3350Physics::Registers& r)
{
    // In zone order: local from the low nibble of 0x6D, remote 1 from its high nibble, remote 2
    // from the high nibble of 0x6E.
    return {r[kHyst1] & 0x0F, r[kHyst1] >> 4, r[kHyst2] >> 4};
}

double approach(double value, double target, double dt, double tau)
{
    // An exact first-order step, so one large dt ends where many small ones would; dt equal to tau
    // closes about 63% of the gap.
    return value + (target - value) * (1.0 - std::exp(-dt / tau));
}

}  // namespace

// Starts from the host's current time, drives the pins from the registers as given, decides which
// fans start out running by their stall duty, and then settles speeds and temperatures straight to
// steady state so early measurements show no warm-up transient.
Qx3350Physics::Qx3350Physics(Registers& registers, const PhysicsSettings& settings)
    : r_(registers), settings_(settings), rng_(settings.seed)
{
    t_ = host::hostClock().monotonicSeconds();
    spinUpUntil_.fill(kNever);
    valueHoldUntil_ = kNever;
    tachHoldUntil_.fill(kNever);
    driveOutputs();
    for (int f = 0; f < 4; ++f)
        running_[f] = settings_.fans[f].present && pinDuty_[kFanOutput[f]] >= settings_.fans[f].stallDuty;
    settle();
}

double Qx3350Physics::noise()
{
    // Two draws, each shifted right by 8 and scaled down, are summed and moved down by one, giving
    // noise centred on zero that favours small values.
    const double a = (rng_() >> 8) * (1.0 / 16777216.0);
    const double b = (rng_() >> 8) * (1.0 / 16777216.0);
    return a + b - 1.0;
}

void Qx3350Physics::rebase(double now)
{
    // The round schedule and every hold and spin-up deadline are times on the old timeline, so
    // they are dropped; temperatures and fan speeds are kept.
    t_ = now;
    roundOrigin_ = now;
    roundsDone_ = 0;
    valueHoldUntil_ = kNever;
    tachHoldUntil_.fill(kNever);
    spinUpUntil_.fill(kNever);
}

void Qx3350Physics::update()
{
    const double now = host::hostClock().monotonicSeconds();
    // No time is simulated across a backwards jump; the model just moves to the new time.
    if (now < t_) {  // another clock was installed: carry on from its present
        rebase(now);
        return;
    }
    if (now - t_ > kMaxCatchUpSeconds) rebase(now - kMaxCatchUpSeconds);

    // Conversion runs only with STRT set and SHDN clear; when it turns on, rounds are scheduled
    // from the current model time, so the first is one conversion period later.
    const bool started = (r_[kConfig1] & kStrt) && !(r_[kConfig2] & kShdn);
    if (started && !converting_) {
        roundOrigin_ = t_;
        roundsDone_ = 0;
    }
    converting_ = started;

    // Simulates up to the next due round or to now, runs a due round at its exact time, and
    // repeats; with rounds every period p and 2.5 p elapsed, two rounds run and the last half
    // period is simulated without one.
    for (;;) {
        // A round is due at its time; a clock that lands a hair before it (sums of 0.1) counts.
        const double next = roundOrigin_ + static_cast<double>(roundsDone_ + 1) * kConversionSeconds;
        const bool due = converting_ && next <= now + 1e-9;
        const double end = due ? std::min(next, now) : now;
        while (t_ < end) {
            const double dt = std::min(kStepSeconds, end - t_);
            advancePhysics(dt);
            // The min keeps rounding from carrying t_ past end, so the inner loop stops exactly at
            // the round time.
            t_ = std::min(t_ + dt, end);
        }
        if (!due) break;
        ++roundsDone_;
        conversionRound();
    }
}

void Qx3350Physics::beforeRead(uint8_t reg)
{
    update();
    // Reading either extended-resolution register holds all value registers until a value register
    // 0x20-0x27 is read or the hold runs out, so the extension bits and the value they extend come
    // from one round.
    if (reg == kExtRes1 || reg == kExtRes2) {
        valueHoldUntil_ = t_ + kReadHoldSeconds;
    } else if (reg >= 0x20 && reg <= 0x27) {
        valueHoldUntil_ = kNever;
    } else if (reg >= 0x28 && reg <= 0x2F) {
        // Each fan has its low byte at an even and its high byte at an odd address; reading the
        // low byte holds the high byte until the high byte is read or the hold runs out.
        const int fan = (reg - 0x28) / 2;
        tachHoldUntil_[fan] = (reg & 1) ? kNever : t_ + kReadHoldSeconds;
    }
}

void Qx3350Physics::afterRead(uint8_t reg)
{
    // The THERM count clears on read; this runs after the master already has the value.
    if (reg == kThermCount) {
        thermSeconds_ = 0.0;
        r_[kThermCount] = 0;
    }
}

void Qx3350Physics::beforeWrite(uint8_t) { update(); }

void Qx3350Physics::chipReset()
{
    // Conversion restarts when update() next sees STRT, with rounds scheduled from that point.
    converting_ = false;
    roundOrigin_ = t_;
    roundsDone_ = 0;
    for (auto& zones : zoneOn_) zones.fill(false);
    thermZone_.fill(false);
    thermPin_ = false;
    thermSeconds_ = 0.0;
    cycleRounds_.fill(0);
    valueHoldUntil_ = kNever;
    tachHoldUntil_.fill(kNever);
    spinUpUntil_.fill(kNever);
    // Recorded so an automatic output that starts from zero duty after reset still gets its
    // spin-up.
    for (int n = 0; n < 3; ++n) dutyWasZero_[n] = r_[kDuty + n] == 0;
}

void Qx3350Physics::setHeater(int heater, bool on)
{
    // Heaters and diodes are numbered from 1. A setting equal to the current one returns without
    // catching the model up.
    if (heater_.at(heater - 1) == on) return;
    update();
    heater_[heater - 1] = on;
}

void Qx3350Physics::setDiodeConnected(int diode, bool connected)
{
    if (diode_.at(diode - 1) == connected) return;
    update();
    diode_[diode - 1] = connected;
}

void Qx3350Physics::setAmbient(double celsius)
{
    update();
    settings_.ambient = celsius;
}

void Qx3350Physics::setSenseCurrent(double amperes)
{
    update();
    settings_.senseCurrent = amperes;
}

void Qx3350Physics::setFanPresent(int fan, bool present)
{
    update();
    // Removing a fan stops it at once instead of letting it coast; a fan added back stays stopped
    // until advancePhysics sees at least its start duty.
    settings_.fans.at(fan).present = present;
    if (!present) {
        rpm_[fan] = 0.0;
        running_[fan] = false;
    }
}

bool Qx3350Physics::heater(int heater) const { return heater_.at(heater - 1); }
bool Qx3350Physics::diodeConnected(int diode) const { return diode_.at(diode - 1); }

// ALERT follows any status bit not masked in 0x74 or 0x75.
bool Qx3350Physics::alertAsserted() const { return ((r_[kStatus1] & ~r_[kMask1]) | (r_[kStatus2] & ~r_[kMask2])) != 0; }

// The duty each output pin drives now: the duty register (full speed under FSPD), full duty for
// the spin-up time when automatic control starts a stopped output, inverted when INV is set.
void Qx3350Physics::driveOutputs()
{
    for (int n = 0; n < 3; ++n) {
        const uint8_t cfg = r_[kPwmConfig + n];
        // FSPD overrides the register for every output; duty is a fraction 0..1 of full scale.
        double duty = (r_[kConfig1] & kFspd) ? 1.0 : r_[kDuty + n] / 255.0;
        const bool zero = duty <= 0.0;
        const bool automatic = (cfg >> 5) != kManual;
        const double spinUp = kSpinUpSeconds[cfg & 7];
        // Spin-up starts only when an automatically controlled output goes from zero to nonzero
        // duty, and only if the no-spin-up bit is clear and the configured time is nonzero.
        if (automatic && dutyWasZero_[n] && !zero && !(r_[kConfig1] & kNoSpinUp) && spinUp > 0.0)
            spinUpUntil_[n] = t_ + spinUp;
        dutyWasZero_[n] = zero;
        // During spin-up the pin drives full duty; INV is applied afterwards, so an inverted pin
        // then drives 0.
        if (!zero && t_ < spinUpUntil_[n]) duty = 1.0;
        pinDuty_[n] = (cfg & kInv) ? 1.0 - duty : duty;
    }
}

void Qx3350Physics::settle()
{
    update();
    advancePhysics(0.0, true);
}

void Qx3350Physics::advancePhysics(double dt, bool toSteadyState)
{
    driveOutputs();

    std::array<double, 4> airflow{};
    double meanAirflow = 0.0;
    for (int f = 0; f < 4; ++f) {
        const SimFan& fan = settings_.fans[f];
        const double drive = pinDuty_[kFanOutput[f]];
        if (!fan.present) {
            rpm_[f] = 0.0;
            running_[f] = false;
            continue;
        }
        // A running fan keeps running down to stallDuty, a stopped one needs startDuty to start;
        // between the two its state does not change.
        if (running_[f] && drive < fan.stallDuty) running_[f] = false;
        if (!running_[f] && drive >= fan.startDuty) running_[f] = true;
        const double target = running_[f] ? fan.maxRpm * drive : 0.0;
        rpm_[f] =
            toSteadyState ? target : approach(rpm_[f], target, dt, target > rpm_[f] ? kFanSpinUpTau : kFanCoastTau);
        if (!running_[f] && rpm_[f] < kFanStopRpm) rpm_[f] = 0.0;
        // Airflow is speed as a fraction of maximum; absent fans add nothing but still count in
        // the divisor of four.
        airflow[f] = std::clamp(rpm_[f] / fan.maxRpm, 0.0, 1.0);
        meanAirflow += airflow[f] / 4.0;
    }

    const double ambient = settings_.ambient;
    // The local sensor warms itself by up to kLocalSelfHeat, half that with every fan at full
    // speed.
    const double localTarget = ambient + kLocalSelfHeat * (1.0 - 0.5 * meanAirflow);
    temp_[0] = toSteadyState ? localTarget : approach(temp_[0], localTarget, dt, kLocalTau);
    for (int d = 0; d < 2; ++d) {
        // Each remote diode is cooled mostly by its own fan plus a share of fans 3 and 4: own fan
        // at full speed and case fans stopped gives a = 0.85, resistance 1/3.125 = 0.32 and a
        // heater rise of 32 degrees.
        const double a = kOwnFanShare * airflow[d] + kCaseFanShare * (airflow[2] + airflow[3]);
        const double resistance = 1.0 / (1.0 + kAirflowCooling * a);
        // With its heater off a diode settles at ambient.
        const double target = ambient + (heater_[d] ? kHeaterRise * resistance : 0.0);
        temp_[d + 1] = toSteadyState ? target : approach(temp_[d + 1], target, dt, kDiodeTau * resistance);
    }
}

void Qx3350Physics::conversionRound()
{
    measure();
    // While a read hold is active the value registers keep their old contents, but the new
    // measurements still drive THERM, fan control and status.
    if (t_ >= valueHoldUntil_) writeValueRegisters();
    writeTachRegisters();
    updateTherm();
    dynamicTmin();
    fanControl();
    writeStatus();
}

void Qx3350Physics::measure()
{
    for (int z = 0; z < 3; ++z) {
        // Only the remote zones can fault; a disconnected diode reads -128 with no quarters.
        diodeFault_[z] = z > 0 && !diode_[z - 1];
        if (diodeFault_[z]) {
            tempByte_[z] = 0x80;
            tempQuarter_[z] = 0;
            tempValue_[z] = -128;
            continue;
        }
        // Adds the zone's signed offset register and noise, then rounds half-to-even to quarter
        // degrees and clamps to the register range.
        const double x = temp_[z] + signedByte(r_[kOffsetReg[z]]) + noise() * settings_.temperatureNoise;
        const double q = std::clamp(roundHalfEven(x * 4.0) / 4.0, -128.0, 127.75);
        // The whole degrees go into the value register in two's complement, the quarters of the
        // magnitude into the extension bits (-2.25 is 0xFE with one quarter).
        const double magnitude = std::fabs(q);
        const int whole = static_cast<int>(std::floor(magnitude));
        // Example: -2.3 rounds to -2.25, whose magnitude gives whole 2 and one quarter, and the
        // byte is 256 - 2 = 0xFE. tempValue_ keeps only the whole degrees, and all the comparisons
        // below use it.
        const int quarters = static_cast<int>((magnitude - whole) * 4.0);
        tempByte_[z] = static_cast<uint8_t>(q < 0 && whole > 0 ? 256 - whole : whole);
        tempQuarter_[z] = static_cast<uint8_t>(quarters);
        tempValue_[z] = signedByte(tempByte_[z]);
    }

    for (int k = 0; k < 5; ++k) {
        // A rail's code is its voltage divided by the volts per count; 5.0 V on the 5V rail gives
        // about 769.
        double counts = settings_.railVolts[k] / kVoltsPerCount[k];
        railMeasured_[k] = true;
        if (k == kRail25 && (r_[kConfig4] & kAl25)) {
            railMeasured_[k] = false;  // the pin is the SMBALERT output
            railCode_[k] = 0;
            continue;
        }
        // With the current bit set the 2.5V input measures the sense current instead: 1 A gives
        // 310 + 3.88, rounded to 314.
        if (k == kRail25 && (r_[kConfig1] & kCurrent))
            counts = kAmpsOffsetCounts + settings_.senseCurrent * kCountsPerAmp;
        const double code = roundHalfEven(counts + noise() * settings_.voltageNoise);
        // Clamped to the 10-bit range, so a rail above full scale reads 1023 rather than wrapping.
        railCode_[k] = static_cast<int>(std::clamp(code, 0.0, 1023.0));
    }

    for (int f = 0; f < 4; ++f) {
        const SimFan& fan = settings_.fans[f];
        const double jitter = 1.0 + noise() * settings_.tachNoise;
        // Stays 0xFFFF when the fan cannot be measured: absent, pin used as PROCHOT, its wiring
        // bit in 0x73 not matching the fan's two-wire setting, stopped, or no pulses per
        // revolution.
        tachCount_[f] = 0xFFFF;
        const bool pinIsTach = !(f == 3 && (r_[kConfig3] & kPhot));
        const bool wiringMatches = ((r_[kConfig2] >> f) & 1) == (fan.twoWire ? 1 : 0);
        if (!fan.present || !pinIsTach || !wiringMatches || rpm_[f] <= 0.0 || fan.pulsesPerRev <= 0) continue;
        // Pulses counted is this fan's 2-bit field of 0x7B plus one. Field 1 on a 2-pulse fan at
        // 3000 rpm gives 5400000 x 2 / (2 x 3000) = 1800.
        const int counted = ((r_[kPulses] >> (2 * f)) & 3) + 1;
        const double count = roundHalfEven(kTachClock * counted / (fan.pulsesPerRev * rpm_[f]) * jitter);
        // A count above 65535 leaves 0xFFFF, and the smallest stored count is 1.
        if (count <= 65535.0) tachCount_[f] = static_cast<uint16_t>(std::max(1.0, count));
    }
}

void Qx3350Physics::writeValueRegisters()
{
    uint8_t ext1 = 0, ext2 = 0;
    for (int z = 0; z < 3; ++z) {
        r_[kTempReg[z]] = tempByte_[z];
        // Temperature quarters go into 0x77 at bit 4 for local, 2 for remote 1 and 6 for remote 2.
        ext2 |= static_cast<uint8_t>(tempQuarter_[z] << kTempExtShift[z]);
    }
    for (int k = 0; k < 5; ++k) {
        // The value register takes the top 8 of the 10 bits and the low two go to 0x76 or 0x77;
        // code 769 writes 192 and an extension of 1.
        r_[kRailReg[k]] = static_cast<uint8_t>(railCode_[k] >> 2);
        const uint8_t bits = static_cast<uint8_t>((railCode_[k] & 3) << kRailExtShift[k]);
        (kRailExtReg[k] == kExtRes1 ? ext1 : ext2) |= bits;
    }
    r_[kExtRes1] = ext1;
    r_[kExtRes2] = ext2;
}

void Qx3350Physics::writeTachRegisters()
{
    for (int f = 0; f < 4; ++f) {
        r_[kTachReg[f]] = static_cast<uint8_t>(tachCount_[f] & 0xFF);
        // The high byte is left alone while a low-byte read holds it.
        if (t_ >= tachHoldUntil_[f]) r_[kTachReg[f] + 1] = static_cast<uint8_t>(tachCount_[f] >> 8);
    }
}

// THERM# per zone: asserted at or above the zone's THERM limit (0x80 = none), released below the
// limit minus the zone's hysteresis. Register 0x79 counts the asserted time since it was last
// read, 22.76 ms per count, up to 255.
void Qx3350Physics::updateTherm()
{
    const std::array<int, 3> hyst = thermHysteresis(r_);
    thermPin_ = false;
    for (int z = 0; z < 3; ++z) {
        const uint8_t limitByte = r_[kThermReg[z]];
        if (limitByte == 0x80 || diodeFault_[z]) {
            thermZone_[z] = false;
        } else {
            // Example: limit 100 with hysteresis 4 asserts at 100 and releases only below 96.
            const int limit = signedByte(limitByte);
            if (tempValue_[z] >= limit) thermZone_[z] = true;
            else if (tempValue_[z] < limit - hyst[z]) thermZone_[z] = false;
        }
        thermPin_ = thermPin_ || thermZone_[z];
    }
    if (thermPin_) {
        thermSeconds_ += kConversionSeconds;
        // The count is whole kThermCountSeconds periods of asserted time, capped at 255; the
        // epsilon keeps an exact multiple from rounding down one count.
        r_[kThermCount] = static_cast<uint8_t>(std::min(255.0, roundDown(thermSeconds_ / kThermCountSeconds + 1e-9)));
    }
}

// Dynamic Tmin: every decrease cycle of an enabled zone, Tmin drops one degree while the zone is
// above its operating point (or while THERM# is asserted and the zone's PROCHOT bit is set);
// every increase cycle (twice as long) it rises one degree while the zone is below its low limit.
void Qx3350Physics::dynamicTmin()
{
    const uint8_t ctl = r_[kDynTmin1];
    // Per-zone 3-bit cycle codes: local from bits 5:3 of 0x37, remote 1 from bits 7:6 of 0x37 with
    // bit 0 of 0x36 on top, remote 2 from bits 2:0.
    const std::array<int, 3> cycleCode{(r_[kDynTmin2] >> 3) & 7, ((r_[kDynTmin2] >> 6) & 3) | ((ctl & 1) << 2),
                                       r_[kDynTmin2] & 7};
    for (int z = 0; z < 3; ++z) {
        if (!(ctl & kDynEnableBit[z]) || diodeFault_[z]) {
            cycleRounds_[z] = 0;
            continue;
        }
        // Code 1 checks for a decrease every 10 rounds and for an increase every 20; a disabled or
        // faulted zone restarts its count.
        const int64_t decrease = static_cast<int64_t>(kCycleBaseRounds) << cycleCode[z];
        const int64_t count = ++cycleRounds_[z];
        int tmin = signedByte(r_[kTminReg[z]]);
        const int t = tempValue_[z];
        if (count % decrease == 0 && (t > signedByte(r_[kOpPointReg[z]]) || (thermPin_ && (ctl & kProchotBit[z]))))
            tmin = std::max(-127, tmin - 1);
        // Tmin moves by one degree per check and stays within -127..127; both checks can run in
        // the same round.
        if (count % (2 * decrease) == 0 && t < signedByte(r_[kTempLowReg[z]])) tmin = std::min(127, tmin + 1);
        r_[kTminReg[z]] = static_cast<uint8_t>(tmin & 0xFF);
    }
}

// The duty one zone asks of an output, as a duty register value. `forced` is set when the zone
// demands full speed (THERM limit reached, diode fault).
int Qx3350Physics::zoneDuty(int output, int zone, bool& forced)
{
    // A forced zone asks for full duty, and forced also stops enhanced acoustics from slowing the
    // change.
    if (diodeFault_[zone] || thermZone_[zone]) {
        forced = true;
        return 255;
    }
    const std::array<int, 3> hyst = thermHysteresis(r_);
    const int t = tempValue_[zone];
    const int tmin = signedByte(r_[kTminReg[zone]]);
    const int minDuty = r_[kMinDuty + output];
    bool& on = zoneOn_[output][zone];
    if (t >= tmin) {
        on = true;
        const double step = kTrangeStep[r_[kTrangeReg[zone]] >> 4];
        // Above Tmin the duty rises linearly from the minimum duty: Trange's upper nibble picks
        // percent per degree, times 2.55 for duty counts. Step 6.7, 5 degrees above Tmin and
        // minimum 128 give 128 + 85.4, rounded to 213.
        return static_cast<int>(std::min(255.0, roundHalfEven(minDuty + (t - tmin) * step * 2.55)));
    }
    if (r_[kAcoustics1] & (0x20 << output)) return minDuty;  // Min bit: minimum duty below Tmin
    // Below Tmin an output that was on stays at minimum duty until the temperature falls below
    // Tmin minus the THERM hysteresis, then turns off; the on flag is kept per output and zone.
    if (t < tmin - hyst[zone]) on = false;
    return on ? minDuty : 0;
}

void Qx3350Physics::fanControl()
{
    for (int n = 0; n < 3; ++n) {
        const int code = r_[kPwmConfig + n] >> 5;
        if (code == kManual) continue;
        // Starts as FSPD and is raised by any zone at its THERM limit or with a diode fault; it
        // turns off ramp limiting.
        bool forced = (r_[kConfig1] & kFspd) != 0;
        int duty = 0;
        switch (code) {
        case kRemote1: duty = zoneDuty(n, 1, forced); break;
        case kLocal: duty = zoneDuty(n, 0, forced); break;
        case kRemote2: duty = zoneDuty(n, 2, forced); break;
        case kAlwaysOn: duty = 255; break;
        case kAlwaysOff: duty = 0; break;
        case kFastestRemote: duty = std::max(zoneDuty(n, 1, forced), zoneDuty(n, 2, forced)); break;
        default: duty = std::max({zoneDuty(n, 0, forced), zoneDuty(n, 1, forced), zoneDuty(n, 2, forced)}); break;
        }
        // FSPD wins over every behaviour, always-off included.
        if (r_[kConfig1] & kFspd) duty = 255;

        // Enhanced acoustics: temperature-driven changes move at most the ramp rate per round.
        const bool temperatureDriven = code != kAlwaysOn && code != kAlwaysOff;
        const uint8_t a1 = r_[kAcoustics1], a2 = r_[kAcoustics2];
        const std::array<bool, 3> enabled{(a1 & 0x08) != 0, (a2 & 0x80) != 0, (a2 & 0x08) != 0};
        const std::array<int, 3> rate{a1 & 7, (a2 >> 4) & 7, a2 & 7};
        if (enabled[n] && temperatureDriven && !forced) {
            const int current = r_[kDuty + n];
            // Limits the change per round to the ramp step: rate 3 (5 counts) moving from 100
            // towards 255 writes 105.
            duty = std::clamp(duty, current - kRampCounts[rate[n]], current + kRampCounts[rate[n]]);
        }
        r_[kDuty + n] = static_cast<uint8_t>(duty);
    }
}

void Qx3350Physics::writeStatus()
{
    uint8_t s1 = 0, s2 = 0;
    for (int k = 0; k < 5; ++k) {
        if (!railMeasured_[k]) continue;
        // Rails compare their 8-bit value against the low and high limit pair; the 2.5V rail is
        // skipped while its pin is SMBALERT.
        const int value = railCode_[k] >> 2;
        if (value < r_[kRailLowReg[k]] || value > r_[kRailLowReg[k] + 1])
            (kRailStatusReg[k] == kStatus1 ? s1 : s2) |= kRailStatusBit[k];
    }
    for (int z = 0; z < 3; ++z) {
        const int t = tempValue_[z];
        if (t < signedByte(r_[kTempLowReg[z]]) || t > signedByte(r_[kTempLowReg[z] + 1])) s1 |= kTempStatusBit[z];
    }
    for (int f = 0; f < 4; ++f) {
        if (f == 3 && (r_[kConfig3] & kPhot)) {
            // With the fourth tach pin used as PROCHOT, its tach check is replaced by comparing
            // the THERM count with the limit in 0x7A.
            if (r_[kThermCount] > r_[kProchotLimit]) s2 |= 0x20;  // PROCHOT: THERM# time over its limit
            continue;
        }
        const int limit = r_[kTachMinReg[f]] | (r_[kTachMinReg[f] + 1] << 8);
        // The count grows as speed falls, so a count above the limit means the fan is too slow or
        // stopped.
        if (tachCount_[f] > limit) s2 |= static_cast<uint8_t>(0x04 << f);
    }
    if (thermPin_) s2 |= 0x02;
    if (diodeFault_[1]) s2 |= 0x40;
    if (diodeFault_[2]) s2 |= 0x80;
    // Bit 7 of status 1 reports an unmasked bit in status 2.
    if (s2 & ~r_[kMask2]) s1 |= 0x80;
    r_[kStatus1] = s1;
    r_[kStatus2] = s2;
}

}  // namespace qx::sim
