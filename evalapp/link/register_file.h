// Register files: one set-up of the chip (every tracked register whose value differs from its
// power-on default, with the fan and temperature labels) as a text file, and its recall.
//
// The file, Windows-1252 with CR LF line ends, line by line:
//    1 "Korvane Inc."            2 "QX3350 Evaluation Software"    3 empty
//    4 "Only registers that differ from their default values are saved"   5 empty
//    6 "Saved: YYYY-MM-DD at hh:mm:ss"                                    7 empty
//    8 "// Fan Labels "          9-12 "Fan1: " .. "Fan4: " and the fan's long label   13 empty
//   14 "// Temperature Labels "  15 "Local:   ", 16 "Remote1: ", 17 "Remote2: " and the label
//   18 empty                    19 "QX3350_Reg()" TAB "{"
//   20.. TAB TAB "0x4E,0xA," TAB " // " name (26 characters): one line per changed register, in
//        the register table's order; the last one has " " TAB in place of "," TAB
//   then TAB TAB "}" and an empty line.
// Labels are written with their commas and double quotes turned into blanks: the reader splits
// lines into items at commas. A label is the rest of its line's first item after the first
// colon, so a label with colons of its own comes back whole. Blanks and TABs around the closing
// "}" are skipped.
//
// The recall takes the labels back and writes each listed register through the register link
// (after-write hooks included). It writes only registers of the register table (never Extended
// Resolution 1 and 2) with values 0..255; every line it refuses, and every write that fails, is
// reported by its line number. A file that ends before its closing "}" keeps the writes of the
// lines it has, and the report says it ended early.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "evalapp/link/program_state.h"
#include "evalapp/link/register_access.h"
#include "platform/host/host.h"

namespace qx::app {

inline constexpr int kRegisterNameWidth = 26;

// A fan label's long form in the file ("Fr. Chas." gives "Front Chassis Fan"; any label but the
// five short forms gives "Not Labelled").
std::string Proper_Fan_Label(std::string_view label);
// The short form of a long form; "" for any other text.
std::string Short_Fan_Label(std::string_view label);
// The register's file name padded with blanks to 26 characters; "" for an address outside the
// register table.
std::string Get_Reg_Label(int address);

// Reads every tracked register but Extended Resolution 1 and 2 and sets its row's change flag:
// 1 with the value read when it differs from the power-on default, else 0.
void Refresh_Change_Flags(ProgramState& state, RegisterAccess& link);

// The dialog's list line of a register: the name, TABs, the address and the value in hex with
// "h" ("Configuration 1           \t\t40h\t\t1h").
std::string registerListLine(int address, int value);
// The flag refresh, then a list line for every changed row with the register read again.
std::vector<std::string> changedRegisterList(ProgramState& state, RegisterAccess& link);

// The file's bytes for the state's labels and changed rows, saved at the given time.
std::string registerFileBytes(const ProgramState& state, const host::DateTime& saved);

struct RecallLine {
    int line;  // 1-based line of the file
    int address;
    int value;
    friend bool operator==(const RecallLine&, const RecallLine&) = default;
};

struct RecallProblem {
    int line;
    std::string reason;
    friend bool operator==(const RecallProblem&, const RecallProblem&) = default;
};

// What a file holds for the recall. A file that does not begin with "Korvane Inc." is not
// accepted. A label whose line is missing or has no ":" stays as it is (nullopt).
struct RecallPlan {
    bool accepted = false;
    std::array<std::optional<std::string>, kFans> fanLabels;
    std::array<std::optional<std::string>, kZones> tempLabels;
    std::vector<RecallLine> writes;
    std::vector<RecallProblem> refused;
    bool endsEarly = false;  // the file ends before its closing "}"
};

RecallPlan parseRegisterFile(std::string_view bytes);

// Sets the labels and writes the plan's registers in file order; a write that fails is
// reported and the next one goes on. Returns the refused and failed lines in line order.
std::vector<RecallProblem> applyRecall(const RecallPlan& plan, ProgramState& state, RegisterAccess& link);

// The message that lists the problems and says when the file ended early ("" when neither).
std::string recallReport(const std::vector<RecallProblem>& problems, bool endsEarly = false);

// The file dialog filter, the preset name of the save dialog and the box texts.
inline constexpr const char* kRegisterFileFilter = "Text Files (*.sav)|*.sav";
inline constexpr const char* kInvalidFileSelected = "Invalid File Selected";
std::string defaultRegisterFilePath();

// The main window's recall: asks for the file (a cancel does nothing), refuses a file that is
// not a register file with "Invalid File Selected", else restores the labels and writes the
// registers, and ends with one box listing the lines it did not recall.
void recallRegisterFile(ProgramState& state, RegisterAccess& link);

// The logic of the "Register Contents" dialog: the list, the path (Save is offered once one is
// chosen) and the save.
class RegisterFileSave {
public:
    RegisterFileSave(ProgramState& state, RegisterAccess& link) : s_(state), link_(link) {}

    // The list lines (the flags refreshed first).
    std::vector<std::string> load() { return changedRegisterList(s_, link_); }
    // Asks for the path; true when one was chosen (a cancel changes nothing).
    bool choosePath();
    bool pathChosen() const { return pathChosen_; }
    const std::string& path() const { return path_; }
    // Writes the file in one step; false (after a box saying so) when it could not be written.
    bool save();

private:
    ProgramState& s_;
    RegisterAccess& link_;
    std::string path_;
    bool pathChosen_ = false;
};

}  // namespace qx::app
