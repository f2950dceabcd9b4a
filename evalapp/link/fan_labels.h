// The fan types a fan can be labelled as, each in its three forms: the label itself (Fan_Label,
// as the charts show it), the type as the fan configuration lists it, and the label's long form
// in the register file.
#pragma once

#include <array>
#include <string_view>

namespace qx::app {

struct FanLabelForms {
    std::string_view label;
    std::string_view listForm;
    std::string_view fileForm;
};
// clang-format off
inline constexpr std::array<FanLabelForms, 5> kFanLabelForms = {{
    {"CPU Fan",    "CPU",            "CPU Fan"},
    {"Fr. Chas.",  "Front Chassis",  "Front Chassis Fan"},
    {"Rr. Chas.",  "Rear Chassis",   "Rear Chassis Fan"},
    {"Int. Circ.", "Internal Circ.", "Internal Circulation Fan"},
    {"Unused",     "Not Used",       "Not Used"},
}};
// clang-format on

// The fan type whose form (&FanLabelForms::label, ::listForm or ::fileForm) is the text, to the
// letter; none for any other text.
constexpr const FanLabelForms* findFanLabel(std::string_view FanLabelForms::*form, std::string_view text)
{
    for (const FanLabelForms& f : kFanLabelForms)
        if (f.*form == text) return &f;
    return nullptr;
}

}  // namespace qx::app
