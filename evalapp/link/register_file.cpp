#include "evalapp/link/register_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/errors.h"
#include "common/hex_text.h"
#include "evalapp/link/fan_labels.h"
#include "evalapp/link/register_table.h"
#include "evalapp/link/text_file.h"
#include "platform/host/common_dialog.h"

namespace qx::app {

namespace {

// The registers' names in the file and the dialog's list, in the register table's row order
// (kTrackedRegisterDefaults).
// clang-format off
constexpr std::array<const char*, kTrackedRegisters> kFileNames = {
    "PWM1 Current Duty Cycle", "PWM2 Current Duty Cycle", "PWM3 Current Duty Cycle", "Configuration 1",
    "2.5V Low Limit",    "2.5V High Limit",    "Vccp Low Limit",    "Vccp High Limit",
    "Vcc Low Limit",     "Vcc High Limit",     "5V Low Limit",      "5V High Limit",
    "12V Low Limit",     "12V High Limit",     "Remote1 Low Limit", "Remote1 High Limit",
    "Local Low Limit",   "Local High Limit",   "Remote2 Low Limit", "Remote2 High Limit",
    "Tach1 Min Low",     "Tach1 Min High",     "Tach2 Min Low",     "Tach2 Min High",
    "Tach3 Min Low",     "Tach3 Min High",     "Tach4 Min Low",     "Tach4 Min High",
    "PWM1 Configuration", "PWM2 Configuration", "PWM3 Configuration",
    "Remote1 Trange/PWM1 Freq", "Local Trange/PWM2 Freq", "Remote2 Trange/PWM3 Freq",
    "Enhance Acoustics 1", "Enhance Acoustics 2",
    "PWM1 Min Duty",     "PWM2 Min Duty",     "PWM3 Min Duty",
    "Remote1 Tmin",      "Local Tmin",        "Remote2 Tmin",
    "Remote1 THERM",     "Local THERM",       "Remote2 THERM",
    "Remote1/Local Hysteresis", "Remote2 Hysteresis", "XOR Test",
    "Remote1 Offset",    "Local Offset",      "Remote2 Offset",
    "Configuration 2",   "Int. Mask 1",       "Int. Mask 2",
    "Extended Resolution 1", "Extended Resolution 2", "Configuration 3",
    "PROCHOT Mask",      "Fan Pulses per Rev",
    "Remote1 Op-Point",  "Local Op-Point",    "Remote2 Op-Point",
    "Dynamic Tmin Control1", "Dynamic Tmin Control2", "Configuration 4",
};
// clang-format on

constexpr const char* kNotLabelled = "Not Labelled";
constexpr const char* kFirstLine = "Korvane Inc.";
// The blanks after each colon line the labels up in the saved file. Recall takes the text after
// the first colon and trims it, so the padding is not read back into the label.
constexpr std::array<const char*, kZones> kTempLinePrefix = {"Local:   ", "Remote1: ", "Remote2: "};

// File lines (1-based) of the fixed parts.
constexpr int kFirstFanLine = 9;
constexpr int kFirstTempLine = 15;
constexpr int kFirstRegisterLine = 20;

// The two extended-resolution registers have rows in the register table but are left out of recall
// and of refreshing. Refresh_Change_Flags skips them, and a recall line naming either one is
// refused.
bool neverSaved(int address) { return address == reg::ExtendedResolution1 || address == reg::ExtendedResolution2; }

// Searches kTrackedRegisterDefaults in row order and returns -1 for an untracked address. That -1
// empties Get_Reg_Label's result and makes recall refuse the line.
int rowOf(int address)
{
    for (int row = 0; row < kTrackedRegisters; ++row)
        if (kTrackedRegisterDefaults[static_cast<size_t>(row)].address == address) return row;
    return -1;
}

// Zero-pads the saved time stamp's parts to two digits, so 7 becomes 07.
std::string twoDigits(int n)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// Commas and double quotes would split or quote the line's item when it is read back.
std::string fileSafe(std::string label)
{
    // A label such as A,B is saved as A B, because recall reads only a line's first item and a
    // comma would cut the label short. Fan labels do not come through here; Proper_Fan_Label
    // writes them in a form taken from the label table.
    std::replace(label.begin(), label.end(), ',', ' ');
    std::replace(label.begin(), label.end(), '"', ' ');
    return label;
}

// Each CR, LF or CR LF pair ends one line, so files with either kind of line end split alike. a CR
// LF b LF gives the lines a and b; a LF LF b gives a, an empty line, and b. The views point into
// bytes, which must outlive the result.
std::vector<std::string_view> splitLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        lines.push_back(bytes.substr(start, i - start));
        // Skips the LF of a CR LF pair so that it does not close a second, empty line.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A last line without a line end is kept, while a trailing line end adds no empty line.
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

std::string_view skipBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// A line's items: each ends at a comma or at the line's end; blanks and TABs before it are
// skipped.
std::vector<std::string_view> itemsOf(std::string_view line)
{
    // A line without a comma still gives one item, and an empty line gives one empty item, which
    // parseRegisterFile uses to skip it. Only leading blanks are removed and trailing ones stay:
    // 0x40 ,0x12 gives the items 0x40 with its trailing blank, and 0x12.
    std::vector<std::string_view> items;
    for (;;) {
        const size_t comma = line.find(',');
        items.push_back(skipBlanks(line.substr(0, comma)));
        if (comma == std::string_view::npos) return items;
        line.remove_prefix(comma + 1);
    }
}

// Unlike skipBlanks, this removes blanks from both ends, and it leaves TABs in place.
std::string trimBlanks(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// The label of a "Name: label" line: the rest of its first item after the first colon (a label
// may hold colons of its own: "Local:   CPU: core 0" is "CPU: core 0"), without surrounding
// blanks; nullopt when the line has no colon.
std::optional<std::string> labelOf(std::string_view line)
{
    // Only the first item is read, so anything from the line's first comma onward is dropped. The
    // item is converted from Windows-1252 before the colon is sought.
    const std::string item = fromWindows1252(itemsOf(line).front());
    const size_t colon = item.find(':');
    if (colon == std::string::npos) return std::nullopt;
    return trimBlanks(std::string_view(item).substr(colon + 1));
}

// The closing line: its first item is "}", with blanks and TABs before and after it.
bool isClosingLine(std::string_view line)
{
    // The item's leading blanks and TABs are already gone, and trailing ones are stripped here, so
    // a line of two TABs and a brace closes the block, and so does a brace followed by a blank and
    // a comma.
    std::string_view item = itemsOf(line).front();
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    return item == "}";
}

// The number of the hexadecimal digits after the item's first "x" (blanks and TABs before them
// skipped, ending at the first other character); nullopt when there is no "x" or no digit.
std::optional<int> hexAfterX(std::string_view item)
{
    // The first x anywhere in the item counts, so 0x40 and x40 both give 0x40. Digits run until
    // the first non-hexadecimal character, which is how the blank before the last register line's
    // comment ends its value.
    const size_t x = item.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    std::string_view digits = skipBlanks(item.substr(x + 1));
    int value = 0;
    int count = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else break;
        // The cap keeps long digit strings from overflowing. Digits 12345 build 0x1, 0x12, 0x123
        // and 0x1234, then stop at 0x10000, where every further digit leaves the value.
        value = std::min(value * 16 + d, 0x10000);  // anything above a byte is refused alike
        ++count;
    }
    // An x followed by no digit counts as no number, so its line is refused as not a register
    // line.
    if (count == 0) return std::nullopt;
    return value;
}

// A value held at the cap is reported as 10000 or more rather than as the cap itself, since its
// true size is unknown.
std::string hexOf(int value) { return "0x" + (value >= 0x10000 ? std::string("10000 or more") : hexText(value)); }

}  // namespace

std::string Proper_Fan_Label(std::string_view label)
{
    // Looks up the state's short label in the fan-label table and returns its file form. A label
    // not in the table is saved as Not Labelled.
    const FanLabelForms* f = findFanLabel(&FanLabelForms::label, label);
    return f ? std::string(f->fileForm) : kNotLabelled;
}

std::string Short_Fan_Label(std::string_view label)
{
    // The reverse lookup of Proper_Fan_Label: a file form found in the table gives its short
    // label, and an unknown one gives an empty label.
    const FanLabelForms* f = findFanLabel(&FanLabelForms::fileForm, label);
    return f ? std::string(f->label) : std::string();
}

std::string Get_Reg_Label(int address)
{
    // An untracked address gives an empty name. A tracked one is padded with blanks, or cut, to
    // exactly kRegisterNameWidth characters.
    const int row = rowOf(address);
    if (row < 0) return {};
    std::string name = kFileNames[static_cast<size_t>(row)];
    name.resize(kRegisterNameWidth, ' ');
    return name;
}

void Refresh_Change_Flags(ProgramState& state, RegisterAccess& link)
{
    // Reads each tracked register through the link and compares it with the default. A differing
    // value sets the changed flag and is kept as the last value; an equal one clears the flag but
    // leaves the old last value in place. Extended-resolution rows are skipped and keep the flags
    // they had. A failing read propagates out, with the rows before it already updated.
    for (int row = 0; row < kTrackedRegisters; ++row) {
        auto& r = state.Register_Table[static_cast<size_t>(row)];
        const int address = r[kColAddress];
        if (neverSaved(address)) continue;
        const int16_t value = link.read(static_cast<uint8_t>(address));
        if (value != r[kColDefault]) {
            r[kColChanged] = 1;
            r[kColLastValue] = value;
        } else {
            r[kColChanged] = 0;
        }
    }
}

std::string registerListLine(int address, int value)
{
    // The first and third Trange/PWM frequency registers get one TAB after the name instead of
    // two.
    const bool longName = address == reg::TrangePwmFrequency[0] || address == reg::TrangePwmFrequency[2];
    return Get_Reg_Label(address) + (longName ? "\t" : "\t\t") + hexText(address) + "h\t\t" + hexText(value) + "h";
}

std::vector<std::string> changedRegisterList(ProgramState& state, RegisterAccess& link)
{
    // Refreshes the flags first, then reads each flagged register a second time, so the listed
    // value is the chip's value at listing time rather than the table's last value.
    Refresh_Change_Flags(state, link);
    std::vector<std::string> lines;
    for (int row = 0; row < kTrackedRegisters; ++row) {
        const auto& r = state.Register_Table[static_cast<size_t>(row)];
        if (r[kColChanged] != 1) continue;
        const int address = r[kColAddress];
        lines.push_back(registerListLine(address, link.read(static_cast<uint8_t>(address))));
    }
    return lines;
}

std::string registerFileBytes(const ProgramState& state, const host::DateTime& saved)
{
    // Finds the last flagged row so that its line can end without a comma. With no row flagged
    // this stays 0, but no register line is written, which leaves an empty block between the
    // braces.
    int lastChanged = 0;
    for (int row = 0; row < kTrackedRegisters; ++row)
        if (state.Register_Table[static_cast<size_t>(row)][kColChanged] == 1) lastChanged = row;

    std::string text;
    auto line = [&text](const std::string& s) { text += s + kLineEnd; };
    line(kFirstLine);
    line("QX3350 Evaluation Software");
    line("");
    line("Only registers that differ from their default values are saved");
    line("");
    // The time stamp comes from the caller; save passes the host clock's time at the moment of
    // saving.
    line("Saved: " + std::to_string(saved.year) + "-" + twoDigits(saved.month) + "-" + twoDigits(saved.day) + " at " +
         twoDigits(saved.hour) + ":" + twoDigits(saved.minute) + ":" + twoDigits(saved.second));
    line("");
    line("// Fan Labels ");
    for (int fan = 0; fan < kFans; ++fan)
        line("Fan" + std::to_string(fan + 1) + ": " + Proper_Fan_Label(state.Fan_Label[static_cast<size_t>(fan)]));
    line("");
    line("// Temperature Labels ");
    for (int zone = 0; zone < kZones; ++zone)
        line(kTempLinePrefix[static_cast<size_t>(zone)] + fileSafe(state.Temp_Label[static_cast<size_t>(zone)]));
    line("");
    line("QX3350_Reg()\t{");
    for (int row = 0; row < kTrackedRegisters; ++row) {
        const auto& r = state.Register_Table[static_cast<size_t>(row)];
        if (r[kColChanged] != 1) continue;
        // Writes the address and value as 0x items joined by a comma, the form parseRegisterFile
        // reads back. The trailing comment is ignored on recall because the value's digits stop at
        // the TAB or blank before it.
        line("\t\t0x" + hexText(r[kColAddress]) + ",0x" + hexText(r[kColLastValue]) +
             (row == lastChanged ? " \t" : ",\t") + " // " + Get_Reg_Label(r[kColAddress]));
    }
    line("\t\t}");
    line("");
    // The whole text is converted to Windows-1252, the encoding labelOf converts back from on
    // recall.
    return toWindows1252(text);
}

RecallPlan parseRegisterFile(std::string_view bytes)
{
    RecallPlan plan;
    const std::vector<std::string_view> lines = splitLines(bytes);
    auto lineAt = [&lines](int number) -> std::optional<std::string_view> {
        if (number < 1 || number > static_cast<int>(lines.size())) return std::nullopt;
        return lines[static_cast<size_t>(number - 1)];
    };
    if (lines.empty() || itemsOf(lines.front()).front() != kFirstLine) return plan;
    plan.accepted = true;

    for (int fan = 0; fan < kFans; ++fan) {
        const auto line = lineAt(kFirstFanLine + fan);
        if (!line) continue;
        const auto label = labelOf(*line);
        if (!label) continue;
        // A fan line without a colon leaves that fan's label unchanged. Not Labelled restores the
        // default name, such as Fan2 for the second fan. Any other file form is mapped back
        // through the label table, and an unknown form gives an empty label.
        plan.fanLabels[static_cast<size_t>(fan)] =
            *label == kNotLabelled ? "Fan" + std::to_string(fan + 1) : Short_Fan_Label(*label);
    }
    for (int zone = 0; zone < kZones; ++zone) {
        const auto line = lineAt(kFirstTempLine + zone);
        // A temperature line without a colon gives nullopt and keeps the current label. Any other
        // text is taken as it stands, trimmed of blanks.
        if (line) plan.tempLabels[static_cast<size_t>(zone)] = labelOf(*line);
    }

    for (int number = kFirstRegisterLine;; ++number) {
        const auto line = lineAt(number);
        if (!line) {
            plan.endsEarly = true;
            break;
        }
        if (isClosingLine(*line)) break;
        const std::vector<std::string_view> items = itemsOf(*line);
        if (items.size() == 1 && items.front().empty()) continue;  // an empty line sets nothing
        // Checks run in order, and each line gets at most one outcome: first whether it has two
        // hexadecimal items, then whether the address is tracked and not an extended-resolution
        // one, then whether the value fits in a byte. A line with address 0x40 and value 0x1FF is
        // refused for its value. If the same address appears twice, both lines are written in file
        // order, so the later line's write comes last.
        const std::optional<int> address = hexAfterX(items.front());
        const std::optional<int> value = items.size() > 1 ? hexAfterX(items[1]) : std::nullopt;
        if (!address || !value) {
            plan.refused.push_back({number, "not a register line"});
        } else if (rowOf(*address) < 0 || neverSaved(*address)) {
            plan.refused.push_back({number, "the address " + hexOf(*address) + " is not a register of the set-up"});
        } else if (*value > 0xFF) {
            plan.refused.push_back({number, "the value " + hexOf(*value) + " is above 0xFF"});
        } else {
            plan.writes.push_back({number, *address, *value});
        }
    }
    return plan;
}

std::vector<RecallProblem> applyRecall(const RecallPlan& plan, ProgramState& state, RegisterAccess& link)
{
    // Parse refusals come first; write failures are added below, and the whole list is sorted at
    // the end.
    std::vector<RecallProblem> problems = plan.refused;
    if (!plan.accepted) return problems;
    // Labels are set before any register is written, and only where the plan holds one, so a
    // missing or colon-less line keeps the current label.
    for (int fan = 0; fan < kFans; ++fan)
        if (const auto& label = plan.fanLabels[static_cast<size_t>(fan)])
            state.Fan_Label[static_cast<size_t>(fan)] = *label;
    for (int zone = 0; zone < kZones; ++zone)
        if (const auto& label = plan.tempLabels[static_cast<size_t>(zone)])
            state.Temp_Label[static_cast<size_t>(zone)] = *label;
    for (const RecallLine& w : plan.writes) {
        // A failing write is recorded against its file line and the remaining writes still run, so
        // one bad register does not stop the rest of the recall.
        try {
            link.write(static_cast<uint8_t>(w.address), static_cast<int16_t>(w.value));
        } catch (const AutomationError& e) {
            problems.push_back({w.line, "the write failed (" + errorBoxText(e) + ")"});
        }
    }
    // Sorting by line number puts parse refusals and write failures into file order for the
    // report. stable_sort keeps problems with equal line numbers in the order they were added.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const RecallProblem& a, const RecallProblem& b) { return a.line < b.line; });
    return problems;
}

std::string recallReport(const std::vector<RecallProblem>& problems, bool endsEarly)
{
    std::string text;
    // Returns an empty string when nothing went wrong and the file reached its closing line; the
    // caller then shows no message.
    if (!problems.empty()) text = "These lines of the register file were not recalled:";
    for (const RecallProblem& p : problems) text += "\nLine " + std::to_string(p.line) + ": " + p.reason;
    // The early end is noted on its own line after any problem lines, or stands alone when there
    // are none.
    if (endsEarly) text += (text.empty() ? "" : "\n") + std::string("The register file ends before its closing \"}\".");
    return text;
}

std::string defaultRegisterFilePath()
{
    // With HOME unset or empty, the bare file name is offered, relative to the current directory.
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/QX3350_Registers" : std::string("QX3350_Registers");
}

void recallRegisterFile(ProgramState& state, RegisterAccess& link)
{
    host::CommonDialog dialog;
    dialog.Filter = kRegisterFileFilter;
    // Cancelling, or confirming without a name, returns with nothing changed.
    if (!dialog.ShowOpen() || dialog.FileName.empty()) return;
    // The path is stored before the file is read, so it stays set even when the file proves not to
    // be a register file.
    state.File_Path = dialog.FileName;
    RecallPlan plan;
    try {
        plan = parseRegisterFile(readWholeFile(state.File_Path));
    } catch (const AutomationError&) {
        // A file that cannot be read is no register file.
    }
    if (!plan.accepted) {
        host::messageBox(kInvalidFileSelected, host::MsgIcon::Critical);
        return;
    }
    // Labels and writes happen only after the file is accepted, and any problems and an early end
    // are reported together in one box.
    const std::string report = recallReport(applyRecall(plan, state, link), plan.endsEarly);
    if (!report.empty()) host::messageBox(report, host::MsgIcon::Exclamation);
}

bool RegisterFileSave::choosePath()
{
    // Offers the default path. On cancel or an empty name it returns false and keeps any path
    // chosen earlier. A chosen path goes both to the shared state, as the last file used, and to
    // this object for save.
    host::CommonDialog dialog;
    dialog.Filter = kRegisterFileFilter;
    dialog.FileName = defaultRegisterFilePath();
    if (!dialog.ShowSave() || dialog.FileName.empty()) return false;
    s_.File_Path = dialog.FileName;
    path_ = dialog.FileName;
    pathChosen_ = true;
    return true;
}

bool RegisterFileSave::save()
{
    // save does nothing until choosePath has succeeded once; after that, each call writes a fresh
    // copy with the current time stamp.
    if (!pathChosen_) return false;
    // The file is built from the register table's flags as they stand, with no reads. A failure to
    // write is shown in a message box and reported as false.
    try {
        replaceFile(path_, registerFileBytes(s_, host::hostClock().now()));
    } catch (const AutomationError&) {
        host::messageBox("The register values could not be saved to " + path_ + ".", host::MsgIcon::Critical);
        return false;
    }
    return true;
}

}  // namespace qx::app
