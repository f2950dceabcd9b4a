#include "evalapp/wizard/init_form.h"

#include <cmath>

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/bool16.h"
#include "common/errors.h"
#include "comport/include/kvncomport06.h"
#include "evalapp/link/init_form_rows.h"
#include "evalapp/link/program.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/ui/program_end.h"
#include "platform/controls/progress_bar.h"
#include "platform/host/host.h"

namespace qx::app {

namespace {

constexpr double kMediumShare = 33;  // the progress bar's share of each medium

// Runs one step; a failure is skipped and the caller goes on with its next step.
template <class F>
void skipOnError(F&& step)
{
    try {
        step();
    } catch (...) {
    }
}

// The hourglass pointer for as long as it lives.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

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

// The picture of the welcome page: a chip on its board.
QPixmap welcomePicture()
{
    QPixmap pixmap(120, 150);
    pixmap.fill(QColor(0, 90, 60));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 170, 60), 2));
    for (int y = 20; y < 150; y += 22) p.drawLine(0, y, 120, y);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    p.drawRect(30, 45, 60, 60);
    p.setBrush(QColor(190, 190, 190));
    for (int i = 0; i < 5; ++i) {
        p.drawRect(22, 50 + i * 11, 8, 4);
        p.drawRect(90, 50 + i * 11, 8, 4);
    }
    p.setPen(QColor(230, 230, 230));
    QFont f = p.font();
    f.setPointSize(8);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(30, 45, 60, 60), Qt::AlignCenter, "QX3350");
    return pixmap;
}

}  // namespace

InitForm::InitForm(Program& program) : program_(program)
{
    buildControls();
}

InitForm::~InitForm() = default;

void InitForm::buildControls()
{
    setObjectName(kName);
    setWindowTitle(host::kProgramTitle);
    resize(600, 380);

    auto* pages = new QWidget(this);
    auto* pageGrid = new QGridLayout(pages);
    pageGrid->setContentsMargins(0, 0, 0, 0);

    QFont heading = font();
    heading.setPointSize(heading.pointSize() + 4);
    heading.setBold(true);

    // Page 1: welcome.
    WelcomePanel = makePage(pages, "WelcomePanel");
    {
        auto* row = new QHBoxLayout(WelcomePanel);
        Image2 = makeLabel(WelcomePanel, "Image2");
        Image2->setPixmap(welcomePicture());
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
        PPCheck->Value(1);
        PPSearchDescLBL = makeLabel(SeclectComsMediumPanel, "PPSearchDescLBL");
        SMBusCheck = new CheckBox("On-Board SMBus", SeclectComsMediumPanel);
        SMBusCheck->setObjectName("SMBusCheck");
        SMBusSearchDescLBL = makeLabel(SeclectComsMediumPanel, "SMBusSearchDescLBL",
                                       "Connect the evaluation board to the printer port");
        USBCheck = new CheckBox("USB", SeclectComsMediumPanel);
        USBCheck->setObjectName("USBCheck");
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
        SearchInsLBL = makeLabel(SearchResultsPanel, "SearchInsLBL");
        col->addWidget(SearchResultsDescLBL);
        col->addWidget(SearchResultsLIST, 1);
        col->addWidget(SearchResultsLBL);
        col->addWidget(SearchInsLBL);
    }

    for (QFrame* f : {WelcomePanel, SeclectComsMediumPanel, SearchingPanel, SearchResultsPanel})
        pageGrid->addWidget(f, 0, 0);

    auto makeButton = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    BackCMD = makeButton("BackCMD", "< Back");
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

    connect(NextCMD, &QPushButton::clicked, this, handler([this] { NextCMD_Click(); }));
    connect(BackCMD, &QPushButton::clicked, this, handler([this] { BackCMD_Click(); }));
    connect(CancelCMD, &QPushButton::clicked, this, handler([this] { CancelCMD_Click(); }));
    connect(FinishCMD, &QPushButton::clicked, this, handler([this] { FinishCMD_Click(); }));
}

// ---- The window in the program -----------------------------------------------------------------

void InitForm::showModeless()
{
    show();
    raise();
    activateWindow();
}

void InitForm::hideWindow() { hide(); }

void InitForm::disposeLater() { deleteLater(); }

void InitForm::closeEvent(QCloseEvent* event)
{
    // The search runs the message loop while it waits on the bus; the window stays until it ends.
    if (searching_) {
        event->ignore();
        return;
    }
    event->accept();
    runHandler([this] { program_.windows.unload(kName); });
}

KVNComPort06::_KVNComPort& InitForm::comLink()
{
    return *program_.link.Com_Link();
}

// The communications object's children; an empty one fails as an object that is not set.
using com::present;

std::shared_ptr<KVNComPort06::_PrinterPort> InitForm::printerPort()
{
    return present(comLink().PrinterPort(), "PrinterPort");
}

std::shared_ptr<KVNComPort06::_SMBusProtocall> InitForm::printerProtocol()
{
    return present(printerPort()->SMBusProtocall(), "SMBusProtocall");
}

std::shared_ptr<KVNComPort06::_SMBus> InitForm::motherboardSMBus()
{
    return present(comLink().SMBus(), "SMBus");
}

// ---- Load --------------------------------------------------------------------------------------

void InitForm::Form_Load()
{
    // Each step that fails is noted and the load goes on, so the wizard opens as usual; one box
    // tells of the failure.
    bool failed = false;
    auto trap = [&failed](auto&& step) {
        try {
            step();
        } catch (...) {
            failed = true;
        }
    };
    trap([this] { printerProtocol()->BitsToStayHigh(240); });
    Set_Search_Addresses();
    Init_Wizard_Pages();
    trap([this] { chipsetCheck(); });
    PP_Found_Count = 0;
    if (failed) host::messageBox("Error in Init Form Load", host::MsgIcon::Critical, "Error");
    NextCMD->setFocus();
}

void InitForm::Set_Search_Addresses() { Candidate_Addresses = {0x58, 0x5C, 0x5A}; }

void InitForm::Init_Wizard_Pages()
{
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
    for (int i = 0; i < 4; ++i) {
        for (QFrame* frame : findChildren<QFrame*>()) {
            if (frame->objectName() == names[i]) Panel_List[std::to_string(i + 1)] = frame;
        }
    }
}

void InitForm::Hide_All_Panels()
{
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
    const ChipsetVerdict v = chipsetVerdict(motherboardSMBus()->GetChipsetINFO());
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
    default:
        break;
    }
    if (Wizard_Page == 1) NextCMD->setFocus();
}

void InitForm::showPage(uint8_t n)
{
    Wizard_Page = n;
    Hide_All_Panels();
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
    SearchResultsLIST->clear();
    ppFinds_.clear();
    PP_Found_Count = 0;
    SMBus_Found_Address.clear();
    SMBus_Found_Count = 0;
    Row_Address.clear();
    showPage(2);
    NextCMD->setEnabled(true);
    FinishCMD->setEnabled(false);
}

// ---- Search ------------------------------------------------------------------------------------

void InitForm::Start_Search()
{
    if (PPCheck->Value() != 1 && SMBusCheck->Value() != 1) {
        host::messageBox("Please select a search medium", host::MsgIcon::None, "A problem was detected");
        return;
    }
    {
        showPage(3);
        redrawSearchingPage();
        for (QPushButton* b : {CancelCMD, BackCMD, NextCMD, FinishCMD}) b->setEnabled(false);
        WaitCursor hourglass;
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
    FinishCMD->setEnabled(true);
    Fill_Search_Results();
    showPage(4);
    SearchProgress->Value(0);
    if (FinishCMD->isEnabled()) FinishCMD->setFocus();
    else if (NextCMD->isEnabled()) NextCMD->setFocus();
    else BackCMD->setFocus();
}

void InitForm::Search_Devices()
{
    double max = 0;
    if (PPCheck->Value() == 1) {
        // A port kit that cannot be asked counts as no port here; the port search reports it.
        uint8_t ports = 0;
        skipOnError([&] { ports = printerPort()->PrinterPortsDetected(); });
        if (ports != 0) max += kMediumShare;
    }
    if (SMBusCheck->Value() == 1) max += kMediumShare;
    SearchProgress->Max(max);
    if (PPCheck->Value() == 1) Search_Printer_Ports();
    if (SMBusCheck->Value() == 1) Search_SMBus();
}

void InitForm::progressStep(double amount)
{
    const double next = SearchProgress->Value() + amount;
    SearchProgress->Value(next > SearchProgress->Max() ? SearchProgress->Max() : next);
}

void InitForm::redrawSearchingPage()
{
    SearchingPanel->repaint();
}

namespace {
void showSearchError(const std::exception_ptr& error) { showHandlerError(error, "InitFrm, PPort Search"); }
}  // namespace

void InitForm::Search_Printer_Ports()
{
    try {
        auto port = printerPort();
        auto protocol = printerProtocol();
        const uint8_t n = port->PrinterPortsDetected();
        if (n == 0) return;
        for (uint8_t p = 0; p < n; ++p) {
            progressStep(std::floor(kMediumShare / 4));
            redrawSearchingPage();
            port->PortAddressIndex(p);
            for (Bool16 inverted : {kFalse, kTrue}) {
                protocol->DataInverted(inverted);
                for (uint8_t a : Candidate_Addresses) {
                    const uint8_t first = protocol->PortRead(a, reg::CompanyId);
                    const uint8_t second = protocol->PortRead(a, reg::CompanyId);
                    if (first == reg::kCompanyIdValue || second == reg::kCompanyIdValue) {
                        ppFinds_.push_back({a, p, protocol->DataInverted().raw});
                        ++PP_Found_Count;
                    }
                }
            }
        }
    } catch (...) {
        showSearchError(std::current_exception());
    }
}

void InitForm::Search_SMBus()
{
    try {
        const double step = std::floor(kMediumShare / static_cast<double>(Candidate_Addresses.size() - 1));
        for (uint8_t a : Candidate_Addresses) {
            progressStep(step);
            redrawSearchingPage();
            const uint8_t address7 = a / 2;
            if (motherboardSMBus()->PortRead(address7, reg::CompanyId) == reg::kCompanyIdValue) {
                SMBus_Found_Address.push_back(address7);
                ++SMBus_Found_Count;
            }
        }
    } catch (...) {
        showSearchError(std::current_exception());
    }
}

void InitForm::Fill_Search_Results()
{
    int i = 0;
    int k = 0;
    auto addRow = [&](const std::string& text, RowKind kind, int find, uint8_t address) {
        auto* item = new QListWidgetItem(QString::fromStdString(text));
        item->setData(kKindRole, static_cast<int>(kind));
        item->setData(kFindRole, find);
        item->setData(kAddressRole, static_cast<int>(address));
        SearchResultsLIST->insertItem(i, item);
        SearchResultsLIST->setCurrentRow(0);
        if (Row_Address.size() <= static_cast<size_t>(i)) Row_Address.resize(static_cast<size_t>(i) + 1);
        Row_Address[static_cast<size_t>(i)] = address;
        ++i;
    };
    for (size_t f = 0; f < ppFinds_.size(); ++f) {
        const PrinterFind& find = ppFinds_[f];
        ++k;
        skipOnError([&] { printerPort()->PortAddressIndex(find.port); });
        std::string row;
        skipOnError([&] {
            row = printerPortRowText(find.address / 2, printerPort()->PortAddress(), k);
        });
        addRow(row, kPrinterRow, static_cast<int>(f), find.address);
    }
    for (size_t f = 0; f < SMBus_Found_Address.size(); ++f) {
        const uint8_t a7 = SMBus_Found_Address[f];
        addRow(smbusRowText(a7), kSmbusRow, static_cast<int>(f), a7);
    }
    if (i == 0) {
        SearchResultsLBL->setText("Sorry, no QX3350s were found. Please check all connections and try again");
        SearchInsLBL->setText("Click Back to continue...");
        FinishCMD->setEnabled(false);
        SearchResultsLIST->clear();
    } else {
        SearchResultsLBL->setText("Please select one of the QX3350s found above.");
        SearchInsLBL->setText("Click 'Finish' to Continue");
    }
}

// ---- Finish and close --------------------------------------------------------------------------

void InitForm::FinishCMD_Click()
{
    const int row = SearchResultsLIST->currentRow();
    const QListWidgetItem* item = row >= 0 ? SearchResultsLIST->item(row) : nullptr;
    ProgramState& s = program_.state;
    const int kind = item ? item->data(kKindRole).toInt() : -1;
    if (item && kind == kPrinterRow) {
        const PrinterFind find = ppFinds_.at(static_cast<size_t>(item->data(kFindRole).toInt()));
        const auto address = static_cast<uint8_t>(item->data(kAddressRole).toInt());
        skipOnError([&] { printerPort()->PortAddressIndex(find.port); });
        skipOnError([&] { printerProtocol()->DataInverted(Bool16(find.inverted)); });
        skipOnError([&] { printerProtocol()->DeviceAddress(address); });
        skipOnError([&] { comLink().PortType(1); });
        s.Link_Is_Printer_Port = 1;
        s.Link_Medium = 1;
    } else if (item && kind == kSmbusRow) {
        const auto address7 = static_cast<uint8_t>(item->data(kAddressRole).toInt());
        skipOnError([&] { motherboardSMBus()->DeviceAddress(address7); });
        skipOnError([&] { comLink().PortType(0); });
        s.Link_Is_Printer_Port = 0;
        s.Link_Medium = 0;
    } else {
        endProgram(program_);
        return;
    }
    Wizard_Finished = true;
    s.Dev_Address = Row_Address.at(static_cast<size_t>(row));
    Finish_Start_Up();
    close();
}

void InitForm::CancelCMD_Click() { close(); }

void InitForm::Form_Unload()
{
    if (!Wizard_Finished) endProgram(program_);
}

// The start-up continuation: the register table and the cached configuration from the chip,
// the main window with its board objects, the board switches in step with the chip, and the
// main window shown. A step that fails is skipped; the main window is shown in any case.
void InitForm::Finish_Start_Up()
{
    RegisterModel& registers = program_.registers;
    WindowRegistry& windows = program_.windows;
    skipOnError([&] { registers.Init_Register_Table(); });
    skipOnError([&] { registers.Read_PWM_Behaviour(); });
    skipOnError([&] { registers.Read_Hyst_Flags(); });
    // The main window loads first (board objects addressed, heaters off, defaults), then the
    // board switches take their defaults.
    skipOnError([&] { windows.get<MainForm>().Set_Up_Board_Switches(); });
    skipOnError([&] { program_.switches.FollowRegisterWrite(0x78); });
    skipOnError([&] { program_.switches.FollowRegisterWrite(0x73); });
    skipOnError([&] { registers.Read_Current_Mode(); });
    skipOnError([&] { registers.Read_OpPoint_Settings(); });
    skipOnError([&] { windows.get<MainForm>().SetUp_TH5V_Bit(); });
    skipOnError([&] { registers.Set_Config4_Bit2(); });
    skipOnError([&] { windows.open<MainForm>(); });
}

}  // namespace qx::app
