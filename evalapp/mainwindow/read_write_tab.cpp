#include "evalapp/mainwindow/read_write_tab.h"

#include <initializer_list>
#include <string>
#include <vector>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "evalapp/link/register_catalogue.h"
#include "evalapp/mainwindow/form_controls.h"
#include "evalapp/mainwindow/main_form.h"
#include "platform/controls/panel.h"
#include "platform/controls/ribbon_button.h"
#include "platform/controls/tab_control.h"

namespace qx::app {

namespace {

using Rows = std::vector<std::vector<int>>;

struct ListPanel {
    const char* caption;
    Rows rows;
};

// The register list: each page's captioned panels, entries row by row, left to right.
const std::vector<ListPanel> kGeneralPanels{
    {"Device ", {{1, 21, 2}}},
    {"Configuration and Status", {{3, 4, 37}, {5, 6, 38}, {36, 41, 42}, {90}}},
    {"Test", {{84, 27, 39}}},
};
const std::vector<ListPanel> kTemperaturePanels{
    {"Temperature Limits", {{17, 32}, {18, 33}, {24, 34}, {19, 85}, {20, 86}, {23, 87}}},
    {"Offsets", {{15, 16, 30}}},
    {"Temperature", {{14, 13, 35, 40}}},
};
const std::vector<ListPanel> kTachPanels{
    {"Values", {{12, 44}, {29, 45}, {46, 47}, {48, 49}}},
    {"Tach Limits", {{22, 69}, {31, 70}, {71, 72}, {73, 74}}},
};
const std::vector<ListPanel> kPwmPanels{
    {"PWM Freq.", {{7, 11, 77}}},
    {"PWM Config", {{8, 75, 76}}},
    {"PWM Duty ", {{66, 78}, {67, 79}, {68, 80}}},
};
const std::vector<ListPanel> kFanControlPanels{
    {"Fan Control", {{26, 9, 88}, {81, 10, 89}, {82, 28}, {83, 43}}},
};
const std::vector<ListPanel> kVoltagePanels{
    {"General", {{25, 65}}},
    {"Voltage Limits", {{55, 56}, {59, 60}, {57, 58}, {61, 62}, {63, 64}}},
    {"Voltages", {{50, 52, 51, 53, 54}}},
};

// The entries that offer to be set as the default register.
bool setsDefault(int position)
{
    return (position >= 1 && position <= 20) || position == 32 || position == 33 ||
           (position >= 36 && position <= 39) || position == 76 || position == 77 || position == 90;
}

// The operating-point entries are hidden in the design; the main window's load shows them.
bool hiddenAtDesign(const CatalogueEntry& e)
{
    return !e.shown() || (e.position >= 85 && e.position <= 87);
}

controls::Panel* makePanel(QWidget* parent, const char* name, const QString& caption = {})
{
    auto* p = new controls::Panel(parent);
    if (name) p->setObjectName(name);
    p->Caption(caption);
    return p;
}

QString indexed(const char* name, int index)
{
    return QString("%1(%2)").arg(name).arg(index);
}

}  // namespace

ReadWriteTab::ReadWriteTab(MainForm& form) : form_(form)
{
    setObjectName("ReadWriteTab");

    // "Read/Write": continuous reading and the bit digits.
    SSPanel4 = makePanel(this, "SSPanel4", "Read/Write");
    {
        SSRibbon5 = new controls::RibbonButton(SSPanel4);
        SSRibbon5->setObjectName("SSRibbon5");
        SSRibbon5->setFixedSize(28, 28);
        continuous_reading_label = new QLabel("Continuous Reading is Off", SSPanel4);
        continuous_reading_label->setObjectName("continuous_reading_label");
        auto* top = new QHBoxLayout;
        top->addWidget(SSRibbon5);
        top->addWidget(continuous_reading_label, 1);
        auto* col = new QVBoxLayout(SSPanel4);
        col->addLayout(top);
        col->addWidget(buildBitPanel());
    }

    // "Register Information".
    SSPanel5 = makePanel(this, "SSPanel5", "Register Information");
    {
        auto value = [this](const char* name) {
            auto* l = new QLabel(SSPanel5);
            l->setObjectName(name);
            l->setMinimumWidth(40);
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            return l;
        };
        current_reg_type_label = value("current_reg_type_label");
        current_reg_address_label = value("current_reg_address_label");
        lblRegValHex = value("lblRegValHex");
        lblRegValDec = value("lblRegValDec");
        auto* grid = new QGridLayout(SSPanel5);
        grid->addWidget(new QLabel("Current Reg:", SSPanel5), 0, 0);
        grid->addWidget(current_reg_type_label, 0, 1, 1, 4);
        grid->addWidget(new QLabel("Current Addr:", SSPanel5), 1, 0);
        grid->addWidget(current_reg_address_label, 1, 1);
        grid->addWidget(new QLabel("(Hex)", SSPanel5), 1, 2);
        grid->addWidget(new QLabel("Register Value:", SSPanel5), 2, 0);
        grid->addWidget(lblRegValHex, 2, 1);
        grid->addWidget(new QLabel("(Hex)", SSPanel5), 2, 2);
        grid->addWidget(lblRegValDec, 2, 3);
        grid->addWidget(new QLabel("(Dec)", SSPanel5), 2, 4);
        grid->setColumnStretch(5, 1);
    }

    // "Write".
    SSPanel8 = makePanel(this, "SSPanel8", "Write");
    {
        auto entry = [this](const char* name, int maxLength) {
            auto* e = new QLineEdit("00", SSPanel8);
            e->setObjectName(name);
            e->setMaxLength(maxLength);
            e->setFixedWidth(48);
            return e;
        };
        auto button = [this](const char* name) {
            auto* b = new QPushButton(SSPanel8);
            b->setObjectName(name);
            b->setToolTip("Press to update");
            b->setFixedSize(28, 22);
            setButtonColour(*b, kColourGreen);
            return b;
        };
        Text6 = entry("Text6", 2);
        Command4 = button("Command4");
        Text7 = entry("Text7", 3);
        Command5 = button("Command5");
        auto* grid = new QGridLayout(SSPanel8);
        grid->addWidget(new QLabel("Hex", SSPanel8), 0, 0);
        grid->addWidget(Text6, 0, 1);
        grid->addWidget(Command4, 0, 2);
        grid->addWidget(new QLabel("Dec", SSPanel8), 1, 0);
        grid->addWidget(Text7, 1, 1);
        grid->addWidget(Command5, 1, 2);
        grid->setColumnStretch(3, 1);
    }

    auto* left = new QVBoxLayout;
    left->addWidget(SSPanel4);
    left->addWidget(SSPanel5);
    left->addWidget(SSPanel8);
    left->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 0);
    layout->addWidget(buildRegisterList(), 1);
}

QWidget* ReadWriteTab::buildBitPanel()
{
    SSPanel7 = makePanel(nullptr, "SSPanel7");
    SSPanel7->setToolTip("Press any of these Digits to write to the QX2290");
    auto* grid = new QGridLayout(SSPanel7);
    QFont digitFont = font();
    digitFont.setPointSize(digitFont.pointSize() + 8);
    digitFont.setBold(true);
    QFont nameFont = font();
    nameFont.setPointSize(nameFont.pointSize() - 1);
    for (int n = 7; n >= 0; --n) {
        const int column = 7 - n;
        auto* digit = new ClickLabel("0", SSPanel7);
        digit->setObjectName(QString("bit%1").arg(n));
        digit->setFont(digitFont);
        digit->setAlignment(Qt::AlignCenter);
        digit->setToolTip("Click to change");
        setTextColour(*digit, 0xFF0000);  // blue
        bit[static_cast<size_t>(n)] = digit;
        auto* name = new QLabel(QString("Bit %1").arg(n), SSPanel7);
        name->setObjectName(indexed("bitname", n));
        name->setFont(nameFont);
        name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        name->setWordWrap(true);
        name->setMinimumWidth(44);
        bitname[static_cast<size_t>(n)] = name;
        grid->addWidget(digit, 0, column);
        grid->addWidget(name, 1, column);
    }
    auto* hint = new QLabel("(Click Digits)", SSPanel7);
    hint->setAlignment(Qt::AlignCenter);
    grid->addWidget(hint, 2, 0, 1, 8);
    return SSPanel7;
}

QWidget* ReadWriteTab::buildRegisterList()
{
    SSPanel38 = makePanel(this, "SSPanel38");
    registerListTab = new controls::TabControl(SSPanel38);
    registerListTab->setObjectName("registerListTab");

    auto page = [this](const char* name, const std::vector<ListPanel>& panels) {
        controls::Panel* pagePanel = makePanel(nullptr, name);
        auto* col = new QVBoxLayout(pagePanel);
        for (const ListPanel& lp : panels) {
            controls::Panel* group = makePanel(pagePanel, nullptr, lp.caption);
            auto* grid = new QGridLayout(group);
            for (size_t r = 0; r < lp.rows.size(); ++r) {
                for (size_t c = 0; c < lp.rows[r].size(); ++c) {
                    const int position = lp.rows[r][c];
                    const CatalogueEntry& e = *catalogueEntry(position);
                    auto* entry = new ClickLabel(QString::fromUtf8(e.caption.data(), static_cast<int>(e.caption.size())),
                                                 group);
                    entry->setObjectName(indexed("read_writedisplaytext", position));
                    entry->setMargin(2);
                    setBackColour(*entry, kColourWorkspace);
                    if (setsDefault(position))
                        entry->setToolTip(position == 1 ? "Click to set as default " : "Click to set as default");
                    if (hiddenAtDesign(e)) entry->hide();
                    read_writedisplaytext[static_cast<size_t>(position)] = entry;
                    grid->addWidget(entry, static_cast<int>(r), static_cast<int>(c));
                }
            }
            col->addWidget(group);
        }
        col->addStretch();
        return pagePanel;
    };

    SSPanel9 = static_cast<controls::Panel*>(page("SSPanel9", kGeneralPanels));
    SSPanel10 = static_cast<controls::Panel*>(page("SSPanel10", kTemperaturePanels));
    SSPanel13 = makePanel(nullptr, "SSPanel13");
    {
        fanRegisterTab = new controls::TabControl(SSPanel13);
        fanRegisterTab->setObjectName("fanRegisterTab");
        fanRegisterTab->addTab(page(nullptr, kTachPanels), "Tach");
        fanRegisterTab->addTab(page(nullptr, kPwmPanels), "PWM");
        fanRegisterTab->addTab(page(nullptr, kFanControlPanels), "Control");
        auto* col = new QVBoxLayout(SSPanel13);
        col->addWidget(fanRegisterTab);
    }
    SSPanel37 = static_cast<controls::Panel*>(page("SSPanel37", kVoltagePanels));

    registerListTab->addTab(SSPanel9, "General");
    registerListTab->addTab(SSPanel10, "Temperature");
    registerListTab->addTab(SSPanel13, "Fan ");
    registerListTab->addTab(SSPanel37, "Voltage ");
    auto* col = new QVBoxLayout(SSPanel38);
    col->addWidget(registerListTab);
    return SSPanel38;
}

void ReadWriteTab::showEntry(int position, bool visible)
{
    if (position < 1 || position > kListEntries) return;
    read_writedisplaytext[static_cast<size_t>(position)]->setVisible(visible);
}

}  // namespace qx::app
