/*
 * Builds and drives a four-page device-search wizard whose pages share one grid cell and whose
 * buttons all run through handler(). Form_Load sets the texts and the page map, and Next and Back
 * act on Wizard_Page through Go_To_Page. Start_Search runs the search behind a wait cursor while a
 * listener moves the progress bar, then fills the results list. Finish hands the chosen row to the
 * search and runs the start-up steps that show the main window. Form_Unload ends the program
 * unless Finish has set Wizard_Finished.
 */
#include "evalapp/wizard/init_form.h"

#include <utility>

#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "comport/include/kvncomport06.h"
#include "evalapp/link/program.h"
#include "evalapp/link/skip_on_error.h"
#include "evalapp/ui/chip_picture.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"
#include "evalapp/ui/program_end.h"
#include "evalapp/ui/row_columns.h"
#include "evalapp/ui/wait_cursor.h"
#include "platform/controls/progress_bar.h"
#include "platform/host/host.h"

namespace qx::app {

namespace {

// Parallel-port data lines 4 to 7, held high from the load on.
constexpr uint8_t kLinesHeldHigh = 240;

// Labels wrap by default, and the picture label turns wrapping back off.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

QFrame* makePage(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::NoFrame);
    return frame;
}

}  // namespace

// All controls are built here, so every control pointer is set before Form_Load or any handler
// reads it.
InitForm::InitForm(Program& program, StartUpWindowSource startUpWindow)
    : QtProgramWindow(program.calls), program_(program), startUpWindow_(std::move(startUpWindow)), search_(program.link)
{
    buildControls();
}

InitForm::~InitForm() = default;

void InitForm::buildControls()
{
    // kName is also the name that closeEvent unloads from the registry.
    setObjectName(kName);
    setWindowTitle(host::kProgramTitle);
    resize(600, 380);

    auto* pages = new QWidget(this);
    auto* pageGrid = new QGridLayout(pages);
    pageGrid->setContentsMargins(0, 0, 0, 0);

    QFont heading = font();
    // Headings on pages 1, 3 and 4 are bold and 4 points larger than the window's font.
    heading.setPointSize(heading.pointSize() + 4);
    heading.setBold(true);

    // Page 1: welcome.
    WelcomePanel = makePage(pages, "WelcomePanel");
    {
        auto* row = new QHBoxLayout(WelcomePanel);
        Image2 = makeLabel(WelcomePanel, "Image2");
        Image2->setPixmap(chipPicture(ChipPicture::Welcome));
        Image2->setWordWrap(false);
        Image2->setAlignment(Qt::AlignTop);
        row->addWidget(Image2);
        auto* texts = new QVBoxLayout;
        WelcomeLBL = makeLabel(WelcomePanel, "WelcomeLBL");
        WelcomeLBL->setFont(heading);
        WelcomeInstructionsLBL = makeLabel(WelcomePanel, "WelcomeInstructionsLBL");
        texts->addWidget(WelcomeLBL);
        texts->addSpacing(20);
        texts->addWidget(WelcomeInstructionsLBL);
        texts->addStretch();
        row->addLayout(texts, 1);
    }

    // Page 2: the medium.
    SeclectComsMediumPanel = makePage(pages, "SeclectComsMediumPanel");
    {
        auto* col = new QVBoxLayout(SeclectComsMediumPanel);
        PPCheck = new CheckBox("Parallel Printer Port", SeclectComsMediumPanel);
        PPCheck->setObjectName("PPCheck");
        // The printer port starts ticked, so a search can begin without ticking anything.
        PPCheck->Value(1);
        PPSearchDescLBL = makeLabel(SeclectComsMediumPanel, "PPSearchDescLBL");
        SMBusCheck = new CheckBox("On-Board SMBus", SeclectComsMediumPanel);
        SMBusCheck->setObjectName("SMBusCheck");
        SMBusSearchDescLBL =
            makeLabel(SeclectComsMediumPanel, "SMBusSearchDescLBL", "Connect the evaluation board to the printer port");
        USBCheck = new CheckBox("USB", SeclectComsMediumPanel);
        USBCheck->setObjectName("USBCheck");
        // USB is both disabled and hidden, and Search_Devices never reads it.
        USBCheck->setEnabled(false);
        USBCheck->hide();
        USBSearchDescLBL = makeLabel(SeclectComsMediumPanel, "USBSearchDescLBL");
        USBSearchDescLBL->hide();
        SearchMediumInstLBL = makeLabel(SeclectComsMediumPanel, "SearchMediumInstLBL");
        col->addWidget(PPCheck);
        col->addWidget(PPSearchDescLBL);
        col->addSpacing(12);
        col->addWidget(SMBusCheck);
        col->addWidget(SMBusSearchDescLBL);
        col->addWidget(USBCheck);
        col->addWidget(USBSearchDescLBL);
        col->addStretch();
        col->addWidget(SearchMediumInstLBL);
    }

    // Page 3: searching.
    SearchingPanel = makePage(pages, "SearchingPanel");
    {
        auto* col = new QVBoxLayout(SearchingPanel);
        SearchingLBL = makeLabel(SearchingPanel, "SearchingLBL", "Searching");
        SearchingLBL->setFont(heading);
        SearchingDetailsLBL = makeLabel(SearchingPanel, "SearchingDetailsLBL");
        SearchProgress = new controls::ProgressBar(SearchingPanel);
        SearchProgress->setObjectName("SearchProgress");
        col->addWidget(SearchingLBL);
        col->addSpacing(12);
        col->addWidget(SearchingDetailsLBL);
        col->addSpacing(12);
        col->addWidget(SearchProgress);
        col->addStretch();
    }

    // Page 4: results.
    SearchResultsPanel = makePage(pages, "SearchResultsPanel");
    {
        auto* col = new QVBoxLayout(SearchResultsPanel);
        SearchResultsDescLBL = makeLabel(SearchResultsPanel, "SearchResultsDescLBL", "Search Results");
        SearchResultsDescLBL->setFont(heading);
        SearchResultsLBL = makeLabel(SearchResultsPanel, "SearchResultsLBL");
        SearchResultsLIST = new QListWidget(SearchResultsPanel);
        SearchResultsLIST->setObjectName("SearchResultsLIST");
        SearchResultsLIST->setSelectionMode(QAbstractItemView::SingleSelection);
        // A row's tag (after its long run of blanks) is for Finish, not for the eye.
        SearchResultsLIST->setItemDelegate(new RowColumnsDelegate(SearchResultsLIST, -1));
        SearchResultsLIST->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        SearchInsLBL = makeLabel(SearchResultsPanel, "SearchInsLBL");
        col->addWidget(SearchResultsDescLBL);
        col->addWidget(SearchResultsLIST, 1);
        col->addWidget(SearchResultsLBL);
        col->addWidget(SearchInsLBL);
    }

    // All four pages share grid cell (0,0), so showing one page after hiding all of them switches
    // pages.
    for (QFrame* f : {WelcomePanel, SeclectComsMediumPanel, SearchingPanel, SearchResultsPanel})
        pageGrid->addWidget(f, 0, 0);

    auto makeButton = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Without autoDefault, a focused button does not become the window's default button.
        b->setAutoDefault(false);
        return b;
    };
    BackCMD = makeButton("BackCMD", "< Back");
    // There is no page before the welcome page, and nothing to finish until a search has results.
    BackCMD->setEnabled(false);
    NextCMD = makeButton("NextCMD", "Next >");
    CancelCMD = makeButton("CancelCMD", "Cancel");
    FinishCMD = makeButton("FinishCMD", "Finish");
    FinishCMD->setEnabled(false);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BackCMD, NextCMD, CancelCMD, FinishCMD}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addWidget(line);
    layout->addLayout(buttons);

    // Each click goes through handler(). An error thrown in it is shown in a box and the wizard
    // goes on, and a click made during a link call waits its turn.
    connect(NextCMD, &QPushButton::clicked, this, handler([this] { NextCMD_Click(); }));
    connect(BackCMD, &QPushButton::clicked, this, handler([this] { BackCMD_Click(); }));
    connect(CancelCMD, &QPushButton::clicked, this, handler([this] { CancelCMD_Click(); }));
    connect(FinishCMD, &QPushButton::clicked, this, handler([this] { FinishCMD_Click(); }));
}

// ---- The window in the program -----------------------------------------------------------------

void InitForm::closeEvent(QCloseEvent* event)
{
    // The search runs the message loop while it waits on the bus; the window stays until it ends.
    // Once Finish has begun, only its own close ends the wizard.
    if (searching_ || (finishBegun_ && !finishDone_)) {
        event->ignore();
        return;
    }
    event->accept();
    // The unload goes through runUrgently, which, like the other handler paths, waits out a link
    // call in progress.
    runUrgently([this] { program_.windows.unload(kName); });
}

// ---- Load --------------------------------------------------------------------------------------

void InitForm::Form_Load()
{
    // Each step that fails is noted and the load goes on, so the wizard opens as usual; one box
    // tells of the failure.
    bool failed = false;
    // trap swallows any exception from a step and only records that one happened.
    // Set_Search_Addresses and Init_Wizard_Pages are not trapped, so their exceptions leave
    // Form_Load.
    auto trap = [&failed](auto&& step) {
        try {
            step();
        } catch (...) {
            failed = true;
        }
    };
    trap([this] { program_.link.PrinterProtocol()->BitsToStayHigh(kLinesHeldHigh); });
    Set_Search_Addresses();
    Init_Wizard_Pages();
    trap([this] { chipsetCheck(); });
    // Finish can then pick no row found before this load.
    found_.clear();
    if (failed) host::messageBox("Error in Init Form Load", host::MsgIcon::Critical, "Error");
    NextCMD->setFocus();
}

// assign replaces the candidates, so a second load does not duplicate them.
void InitForm::Set_Search_Addresses() { Candidate_Addresses.assign(kChipAddresses.begin(), kChipAddresses.end()); }

void InitForm::Init_Wizard_Pages()
{
    // Page numbers 1 to 4 are, as strings, the keys of Panel_List.
    Wizard_Page = 1;
    Build_Panel_List();
    Hide_All_Panels();
    WelcomePanel->show();
    Set_Welcome_Text();
    Set_Medium_Text();
    Set_Searching_Text();
    Set_Results_Text();
}

void InitForm::Build_Panel_List()
{
    Panel_List.clear();
    const char* names[] = {"WelcomePanel", "SeclectComsMediumPanel", "SearchingPanel", "SearchResultsPanel"};
    // Pages are found by object name among all QFrame descendants, so the map depends on the names
    // set in buildControls. A name with no frame leaves its key absent, and showPage then shows no
    // page. The separator line is a QFrame too, but its name is not in the list.
    for (int i = 0; i < 4; ++i) {
        for (QFrame* frame : findChildren<QFrame*>()) {
            if (frame->objectName() == names[i]) Panel_List[std::to_string(i + 1)] = frame;
        }
    }
}

void InitForm::Hide_All_Panels()
{
    // Only mapped pages are hidden; other frames are left as they are.
    for (auto& [key, frame] : Panel_List) frame->hide();
}

void InitForm::Set_Welcome_Text()
{
    setWindowTitle("QX3350 Search Wizard");
    WelcomeLBL->setText("This QX3350 Search Wizard will find any QX3350s that can be controlled by this software");
    WelcomeInstructionsLBL->setText("Click 'Next' to start.");
}

void InitForm::Set_Medium_Text()
{
    PPSearchDescLBL->setText("Remember to connect the QX3350 evaluation board to the printer port");
    SearchMediumInstLBL->setText("Click 'Next' to search for the QX3350.");
}

// What the communications library says of the motherboard's SMBus controller decides the
// motherboard choice.
void InitForm::chipsetCheck()
{
    const ChipsetVerdict v = search_.motherboardVerdict();
    // A verdict that changes nothing leaves the motherboard box's default caption, tick and
    // enabled state as they are.
    if (!v.changes) return;
    SMBusSearchDescLBL->setText(QString::fromStdString(v.caption));
    setTextColour(*SMBusSearchDescLBL, v.colour);
    SMBusCheck->Value(v.ticked ? 1 : 0);
    SMBusCheck->setEnabled(v.enabled);
}

void InitForm::Set_Searching_Text()
{
    SearchingDetailsLBL->setText("Please wait while searching for available QX3350s.");
}

void InitForm::Set_Results_Text()
{
    SearchResultsLBL->setText("Please select one of the QX3350s found above.");
    SearchInsLBL->setText("Click 'Next' to Continue");
}

// ---- Navigation --------------------------------------------------------------------------------

void InitForm::NextCMD_Click()
{
    Going_Forward = true;
    Go_To_Page();
}

void InitForm::BackCMD_Click()
{
    Going_Forward = false;
    Go_To_Page();
}

void InitForm::Go_To_Page()
{
    // Page 3 and forward from page 4 fall to default and do nothing; Start_Search itself moves
    // from page 3 to page 4.
    switch (Wizard_Page) {
    case 1:
        if (Going_Forward) Show_Medium_Page();
        break;
    case 2:
        if (Going_Forward) Start_Search();
        else Show_Welcome_Page();
        break;
    case 4:
        if (!Going_Forward) Back_To_Medium_Page();
        break;
    default: break;
    }
    // Focus returns to Next only on the welcome page, for example after Back from page 2.
    if (Wizard_Page == 1) NextCMD->setFocus();
}

void InitForm::showPage(uint8_t n)
{
    Wizard_Page = n;
    Hide_All_Panels();
    // A missing key leaves every page hidden, though Wizard_Page is still set to n.
    const auto it = Panel_List.find(std::to_string(n));
    if (it != Panel_List.end()) it->second->show();
}

void InitForm::Show_Medium_Page()
{
    showPage(2);
    BackCMD->setEnabled(true);
}

void InitForm::Show_Welcome_Page()
{
    showPage(1);
    BackCMD->setEnabled(false);
}

void InitForm::Back_To_Medium_Page()
{
    // The old rows and finds go, so a new search starts empty, and Finish stays off until there
    // are results again.
    SearchResultsLIST->clear();
    found_.clear();
    showPage(2);
    NextCMD->setEnabled(true);
    FinishCMD->setEnabled(false);
}

// ---- Search ------------------------------------------------------------------------------------

void InitForm::Start_Search()
{
    // A search needs at least one medium ticked; with neither ticked the page does not change.
    if (PPCheck->Value() != 1 && SMBusCheck->Value() != 1) {
        host::messageBox("Please select a search medium", host::MsgIcon::None, "A problem was detected");
        return;
    }
    {
        showPage(3);
        redrawSearchingPage();
        for (QPushButton* b : {CancelCMD, BackCMD, NextCMD, FinishCMD}) b->setEnabled(false);
        WaitCursor hourglass;
        // The braces bound the hourglass and the searching flag: both end when Search_Devices
        // returns or throws, before the buttons come back. closeEvent therefore refuses a close
        // only while the search itself runs.
        searching_ = true;
        struct SearchEnds {
            bool& searching;
            ~SearchEnds() { searching = false; }
        } ends{searching_};
        Search_Devices();
    }
    CancelCMD->setEnabled(true);
    BackCMD->setEnabled(true);
    NextCMD->setEnabled(false);
    // Finish is enabled here and Fill_Search_Results turns it off again when nothing was found;
    // the focus choice below reads the result.
    FinishCMD->setEnabled(true);
    Fill_Search_Results();
    showPage(4);
    // The bar is reset once the results page shows, ready for a later search.
    SearchProgress->Value(0);
    if (FinishCMD->isEnabled()) FinishCMD->setFocus();
    else if (NextCMD->isEnabled()) NextCMD->setFocus();
    else BackCMD->setFocus();
}

// The searching page follows the search: the progress bar, redrawn at each step, and a box for
// a medium whose search failed.
class InitForm::SearchPage final : public DeviceSearchListener {
public:
    explicit SearchPage(InitForm& form) : form_(form) {}
    void progressMaximum(double maximum) override { form_.SearchProgress->Max(maximum); }
    void progressValue(double value) override
    {
        form_.SearchProgress->Value(value);
        // repaint draws at once rather than waiting for a later paint event, so each step shows
        // while the search keeps control.
        form_.redrawSearchingPage();
    }
    // Errors reported here are shown through showHandlerError, with a fixed text naming where they
    // came from.
    void searchFailed(std::exception_ptr error) override { showHandlerError(error, "InitFrm, PPort Search"); }

private:
    InitForm& form_;
};

void InitForm::Search_Devices()
{
    SearchPage page(*this);
    found_ = search_.run({PPCheck->Value() == 1, SMBusCheck->Value() == 1}, page);
}

void InitForm::redrawSearchingPage() { SearchingPanel->repaint(); }

void InitForm::Fill_Search_Results()
{
    for (const FoundDevice& row : found_) {
        SearchResultsLIST->addItem(QString::fromStdString(row.text));
        // Setting row 0 keeps the first row selected, so Finish has a row even if none is clicked.
        SearchResultsLIST->setCurrentRow(0);
    }
    if (found_.empty()) {
        SearchResultsLBL->setText("Sorry, no QX3350s were found. Please check all connections and try again");
        SearchInsLBL->setText("Click Back to continue...");
        FinishCMD->setEnabled(false);
        SearchResultsLIST->clear();
    } else {
        SearchResultsLBL->setText("Please select one of the QX3350s found above.");
        SearchInsLBL->setText("Click 'Finish' to Continue");
    }
}

// Keeps whole printer-port rows, while smbusFinds keeps only the addresses of motherboard rows.
std::vector<FoundDevice> InitForm::printerFinds() const
{
    std::vector<FoundDevice> finds;
    for (const FoundDevice& row : found_)
        if (row.medium == SearchMedium::PrinterPort) finds.push_back(row);
    return finds;
}

std::vector<uint8_t> InitForm::smbusFinds() const
{
    std::vector<uint8_t> finds;
    for (const FoundDevice& row : found_)
        if (row.medium == SearchMedium::Motherboard) finds.push_back(row.address);
    return finds;
}

// Addresses come in found_ order, so index i matches list row i.
std::vector<uint8_t> InitForm::rowAddresses() const
{
    std::vector<uint8_t> addresses;
    for (const FoundDevice& row : found_) addresses.push_back(row.address);
    return addresses;
}

// ---- Finish and close --------------------------------------------------------------------------

void InitForm::FinishCMD_Click()
{
    // Once Finish has begun, Finish and Cancel do nothing more.
    if (finishBegun_) return;
    // It is set before any work, so a second click or Cancel during Finish_Start_Up returns at
    // once.
    finishBegun_ = true;
    const int row = SearchResultsLIST->currentRow();
    // No selection (currentRow -1) or a row past found_ ends the program instead of starting
    // without a device.
    if (row < 0 || static_cast<size_t>(row) >= found_.size()) {
        finishDone_ = true;
        endProgram(program_);
        return;
    }
    search_.choose(found_[static_cast<size_t>(row)]);
    // Set before start-up, so Form_Unload does not end the program when the wizard closes.
    Wizard_Finished = true;
    Finish_Start_Up();
    // finishDone_ must be true before close(), or closeEvent would ignore this close.
    finishDone_ = true;
    close();
}

void InitForm::CancelCMD_Click()
{
    if (finishBegun_) return;
    close();
}

void InitForm::Form_Unload()
{
    // Unless Finish has set Wizard_Finished, unloading the wizard, whether through Cancel or the
    // title bar, ends the program.
    if (!Wizard_Finished) endProgram(program_);
}

// The start-up continuation: the register table and the cached configuration from the chip,
// the main window with its board objects, the board switches in step with the chip, and the
// main window shown. A step that fails is skipped; the main window is shown in any case.
void InitForm::Finish_Start_Up()
{
    RegisterModel& registers = program_.registers;
    skipOnError([&] { registers.Init_Register_Table(); });
    skipOnError([&] { registers.Read_PWM_Behaviour(); });
    skipOnError([&] { registers.Read_Hyst_Flags(); });
    // The main window loads first (board objects addressed, heaters off, defaults), then the
    // board switches take their defaults.
    skipOnError([&] { startUpWindow_(program_).Set_Up_Board_Switches(); });
    skipOnError([&] { program_.switches.FollowRegisterWrite(reg::Config3); });
    skipOnError([&] { program_.switches.FollowRegisterWrite(reg::Config2); });
    skipOnError([&] { registers.Read_Current_Mode(); });
    skipOnError([&] { registers.Read_OpPoint_Settings(); });
    skipOnError([&] { startUpWindow_(program_).SetUp_TH5V_Bit(); });
    skipOnError([&] { registers.Set_Config4_Bit2(); });
    // It is shown modeless, so the wizard's close in FinishCMD_Click follows with the main window
    // already on the screen.
    skipOnError([&] { startUpWindow_(program_).showModeless(); });
}

}  // namespace qx::app
