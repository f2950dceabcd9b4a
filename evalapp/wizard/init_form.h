// The device-search wizard, the program's first window: four pages (welcome, choice of medium,
// searching, results). It runs the device search (evalapp/link/device_search.h) on the media
// ticked, shows its progress and the rows found, and on Finish has the link fixed for the run on
// the chosen row and runs the start-up continuation that brings the main window up. Closing it
// any other way ends the program; while it searches it cannot be closed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <QWidget>

#include "evalapp/link/device_search.h"
#include "evalapp/link/window_registry.h"
#include "evalapp/ui/program_window.h"
#include "evalapp/ui/start_up_window.h"

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

namespace qx::controls {
class ProgressBar;
}

namespace qx::app {

class CheckBox;
class Program;

class InitForm : public QtProgramWindow<QWidget> {
    Q_OBJECT
public:
    static constexpr const char* kName = "InitForm";

    // The start-up window is the one Finish brings up.
    InitForm(Program& program, StartUpWindowSource startUpWindow);
    ~InitForm() override;

    // ProgramWindow
    void Form_Load() override;
    void Form_Unload() override;

    // Events.
    void NextCMD_Click();
    void BackCMD_Click();
    void CancelCMD_Click();
    void FinishCMD_Click();

    // The page shown (1..4); 0 before the load has placed the first one.
    uint8_t page() const { return Wizard_Page; }
    bool searching() const { return searching_; }

    // From the rows of the found-device list: the printer-port finds, the motherboard finds
    // (7-bit form), every row's address.
    std::vector<FoundDevice> printerFinds() const;
    std::vector<uint8_t> smbusFinds() const;
    std::vector<uint8_t> rowAddresses() const;
    const std::vector<uint8_t>& candidateAddresses() const { return Candidate_Addresses; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class SearchPage;

    void buildControls();

    void Set_Search_Addresses();
    void Init_Wizard_Pages();
    void Build_Panel_List();
    void Hide_All_Panels();
    void Set_Welcome_Text();
    void Set_Medium_Text();
    void Set_Searching_Text();
    void Set_Results_Text();
    void Go_To_Page();
    void showPage(uint8_t n);
    void Show_Medium_Page();
    void Show_Welcome_Page();
    void Start_Search();
    void Search_Devices();
    void Fill_Search_Results();
    void Back_To_Medium_Page();
    void Finish_Start_Up();

    void redrawSearchingPage();
    void chipsetCheck();

    Program& program_;
    StartUpWindowSource startUpWindow_;
    DeviceSearch search_;

    // Wizard state.
    uint8_t Wizard_Page = 0;
    bool Going_Forward = false;
    bool Wizard_Finished = false;
    std::map<std::string, QFrame*> Panel_List;
    std::vector<uint8_t> Candidate_Addresses;
    std::vector<FoundDevice> found_;
    bool searching_ = false;
    // Finish has begun (Finish and Cancel do nothing more) and has ended.
    bool finishBegun_ = false;
    bool finishDone_ = false;

public:
    // Controls (named as the window's controls).
    QFrame* WelcomePanel = nullptr;
    QLabel* WelcomeLBL = nullptr;
    QLabel* WelcomeInstructionsLBL = nullptr;
    QLabel* Image2 = nullptr;
    QFrame* SeclectComsMediumPanel = nullptr;
    CheckBox* PPCheck = nullptr;
    CheckBox* SMBusCheck = nullptr;
    CheckBox* USBCheck = nullptr;
    QLabel* PPSearchDescLBL = nullptr;
    QLabel* SMBusSearchDescLBL = nullptr;
    QLabel* USBSearchDescLBL = nullptr;
    QLabel* SearchMediumInstLBL = nullptr;
    QFrame* SearchingPanel = nullptr;
    QLabel* SearchingLBL = nullptr;
    QLabel* SearchingDetailsLBL = nullptr;
    controls::ProgressBar* SearchProgress = nullptr;
    QFrame* SearchResultsPanel = nullptr;
    QLabel* SearchResultsDescLBL = nullptr;
    QLabel* SearchResultsLBL = nullptr;
    QListWidget* SearchResultsLIST = nullptr;
    QLabel* SearchInsLBL = nullptr;
    QPushButton* BackCMD = nullptr;
    QPushButton* NextCMD = nullptr;
    QPushButton* CancelCMD = nullptr;
    QPushButton* FinishCMD = nullptr;
};

}  // namespace qx::app
