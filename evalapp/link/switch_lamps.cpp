/*
 * Turns device bytes into lamp states through the kSwitchLamps table, and lets SwitchAccess copy
 * states between the four switch objects and its lamps. RefreshSwitches reads every device before
 * setting any lamp, WriteSwitches pushes the lamps back device by device, and ToggleSwitch runs
 * read, flip, write in that order.
 */
#include "evalapp/link/switch_lamps.h"

#include "common/errors.h"

namespace qx::app {

namespace {

// The devices in the order the window reads and writes them.
constexpr std::array<SwitchDevice, 4> kWindowOrder = {SwitchDevice::U3, SwitchDevice::U4, SwitchDevice::U5,
                                                      SwitchDevice::U6};

size_t lampIndex(int index)
{
    // Any index outside 0..31 throws SubscriptOutOfRange.
    if (index < 0 || index >= kSwitchLampCount) throw AutomationError(ErrorCode::SubscriptOutOfRange);
    return static_cast<size_t>(index);
}

}  // namespace

SwitchLamps lampsFromDeviceBytes(const std::array<int16_t, 4>& bytes)
{
    SwitchLamps lamps{};
    for (size_t i = 0; i < kSwitchLamps.size(); ++i) {
        const SwitchLampRow& row = kSwitchLamps[i];
        // The device's number indexes the byte array. For example, lamp "U5F" reads bit 5, so a
        // byte of 0x20 there shows it closed.
        lamps[i] = ((bytes[static_cast<size_t>(row.device)] >> row.bit) & 1) != 0;
    }
    return lamps;
}

SwitchLamps Set_Up_Switch_Display_Local(Switches& devices, ProgramState& state)
{
    for (int16_t n = 0; n < 4; ++n) state.Switch_Bytes[static_cast<size_t>(n)] = devices.ReadSwitchDevice(n);
    return lampsFromDeviceBytes(state.Switch_Bytes);
}

Switch& SwitchAccess::device(SwitchDevice device) { return switchOf(device, u3_, u4_, u5_, u6_); }

void SwitchAccess::RefreshSwitches()
{
    for (SwitchDevice d : kWindowOrder) device(d).ReadSwitch();
    for (size_t i = 0; i < kSwitchLamps.size(); ++i)
        SetSwitchLamp(static_cast<int>(i), device(kSwitchLamps[i].device).Status(kSwitchLamps[i].bit));
}

void SwitchAccess::WriteSwitches()
{
    for (SwitchDevice d : kWindowOrder) {
        Switch& s = device(d);
        // Scans all 32 rows and keeps only this device's, setting each of its bits before the
        // single write.
        for (size_t i = 0; i < kSwitchLamps.size(); ++i)
            if (kSwitchLamps[i].device == d) s.Status(kSwitchLamps[i].bit, lamps_[i]);
        s.WriteSwitch();
    }
}

void SwitchAccess::ToggleSwitch(uint8_t index)
{
    // Checks the index first, so a bad index throws before any device is read or written.
    lampIndex(index);
    RefreshSwitches();
    SetSwitchLamp(index, !GetSwitchLamp(index));
    WriteSwitches();
}

bool SwitchAccess::GetSwitchLamp(int index) const { return lamps_[lampIndex(index)]; }

void SwitchAccess::SetSwitchLamp(int index, bool closed) { lamps_[lampIndex(index)] = closed; }

}  // namespace qx::app
