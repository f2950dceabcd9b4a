/*
 * Builds the "Read/Write" tab's widgets and runs its handlers. The constructor lays out three
 * panels on the left (continuous reading with the bit digits, register information, write boxes)
 * and, to their right, the register list built from the tables below; it connects the handlers
 * last. A click on a list entry goes through Select_Register (bit names, which boxes are enabled,
 * name, address, a read) to Show_Register_Bits and UpdateRegisterInfo. Every write, from a digit
 * or a box, goes through writeAndReadBack; Show_Write_Value chooses whether the digits show
 * current_.written or current_.read. The selection_, current_ and the ProgramState indexes are
 * shared by all handlers and carry the selection across tab visits.
 */
#include "evalapp/mainwindow/read_write_tab.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/hex_text.h"
#include "common/number_text.h"
#include "evalapp/link/program.h"
#include "evalapp/link/register_fields.h"
#include "evalapp/mainwindow/main_window_parts.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"
#include "platform/controls/panel.h"
#include "platform/controls/ribbon_button.h"
#include "platform/controls/tab_control.h"

namespace qx::app {

namespace {

using Rows = std::vector<std::vector<int>>;

// One captioned group of the list. Its rows hold catalogue positions, which also index
// read_writedisplaytext. buildRegisterList dereferences catalogueEntry(position) without a check,
// so every position in these tables must have a catalogue entry.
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
// The Tach, PWM and Control tables fill the inner tabs of the "Fan " page, not pages of their own.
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
    // This only decides the tooltip. For example, positions 1..20, 33 and 90 get one, while 21 and
    // 40 do not.
    return (position >= 1 && position <= 20) || position == 32 || position == 33 ||
           (position >= 36 && position <= 39) || position == 76 || position == 77 || position == 90;
}

// The operating-point entries are hidden in the design; the main window's load shows them.
bool hiddenAtDesign(const CatalogueEntry& e) { return !e.shown() || (e.position >= 85 && e.position <= 87); }

// A null name leaves the objectName empty. A null parent is allowed: the panel is reparented when
// it is added to a layout.
controls::Panel* makePanel(QWidget* parent, const char* name, const QString& caption = {})
{
    auto* p = new controls::Panel(parent);
    if (name) p->setObjectName(name);
    p->Caption(caption);
    return p;
}

// The length is passed explicitly, so the view need not end in a null character.
QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString hexLabel(int value) { return QString::fromStdString(hexText(value)); }

// The window's own pointer over the register list and the bit digits.
constexpr Qt::CursorShape kCustomPointer = Qt::PointingHandCursor;

// This interval is handed to form_.readTimerInterval only when the toggle is switched on.
constexpr int kContinuousReadInterval = 10;  // ms

// The value of an entry box's text: 1 to maxDigits digits of the base, at most 255. Anything
// else (empty, blanks, signs, other characters) has none.
std::optional<int> entryValue(const QString& text, int base, int maxDigits)
{
    // The length is checked before any parsing, so "100" is refused by the hex box (2 digits)
    // whatever its value. The size counts UTF-16 units.
    if (text.isEmpty() || text.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9') digit = u - u'0';
        else if (base == 16 && u >= u'A' && u <= u'F') digit = u - u'A' + 10;
        else if (base == 16 && u >= u'a' && u <= u'f') digit = u - u'a' + 10;
        if (digit < 0) return std::nullopt;
        // Worked example: "1F" in base 16 gives 1, then 1*16+15 = 31. "256" in base 10 gives 256,
        // which the next check refuses. Three decimal digits reach at most 999, so this cannot
        // overflow.
        value = value * base + digit;
    }
    // Two hex digits never exceed 255, so this limit only bites on the decimal box.
    if (value > 255) return std::nullopt;
    return value;
}

// The strip between the bit digits and their names: a line from each name up to its digit.
class BitLines final : public QWidget {
public:
    // The strip copies the digit pointers when it is built, so it must be built after the digits
    // exist; buildBitPanel does so. It is mouse-transparent, so it never takes the pointer-over or
    // clicks that reach the panel beneath it.
    BitLines(QWidget* parent, const std::array<ClickLabel*, 8>& digits) : QWidget(parent), digits_(digits)
    {
        setObjectName("bitLines");
        setFixedHeight(12);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
        for (const ClickLabel* digit : digits_) {
            if (!digit) continue;
            // The digit's centre is mapped into the shared parent panel, then shifted by this
            // strip's left edge. That gives the digit's column in the strip's own coordinates,
            // which works because both widgets sit in the same panel.
            const int x = digit->mapTo(parentWidget(), digit->rect().center()).x() - geometry().left();
            painter.drawLine(x, 0, x, height());
        }
    }

private:
    std::array<ClickLabel*, 8> digits_;
};

// The bits' names under the lines, each on one line centred under its digit. A name wider than
// the room between its neighbours' digits goes a line lower, where it may reach under its
// neighbours, and its line goes on down to it; the strip keeps room for both lines whatever
// register is shown.
class BitNameRow final : public QWidget {
public:
    static constexpr int kGap = 4;  // blank pixels between names side by side, and between the lines

    BitNameRow(QWidget* parent, const std::array<ClickLabel*, 8>& digits, const std::array<QLabel*, 8>& names,
               const QFont& font)
        : QWidget(parent), digits_(digits), names_(names)
    {
        setObjectName("bitNames");
        setFont(font);
        // The height is two text lines plus the gap, so the strip keeps the same height whether or
        // not any name has dropped.
        setFixedHeight(2 * QFontMetrics(font).height() + kGap);
    }

    // Puts each name in its place; again whenever a name or the widths change.
    void place()
    {
        const int line = QFontMetrics(font()).height();
        int room = width();
        // The room is the smallest horizontal distance between adjacent digit centres, starting
        // from the strip's width. With centres 50 px apart, the room becomes 46 after the gap is
        // taken off. A 52 px name then drops a line, while a 30 px name stays up.
        for (size_t n = 0; n + 1 < digits_.size(); ++n) room = std::min(room, std::abs(digitX(n) - digitX(n + 1)));
        room -= kGap;
        for (size_t n = 0; n < names_.size(); ++n) {
            QLabel* name = names_[n];
            if (!name) continue;
            // A name's width is capped at the strip's width, so even a long name keeps a valid
            // clamp range below.
            const int w = std::min(width(), name->sizeHint().width());
            lower_[n] = w > room;
            // This centres the name on its digit but keeps it inside the strip. A digit at x=10
            // with a 40 px name would start at -10 and is clamped to 0.
            const int x = std::clamp(digitX(n) - w / 2, 0, std::max(0, width() - w));
            // Upper names sit at y=0; lowered names sit one line plus the gap down.
            name->setGeometry(x, lower_[n] ? line + kGap : 0, w, line);
        }
        // This repaints, so the lines down to lowered names follow the new places.
        update();
    }

protected:
    bool event(QEvent* event) override
    {
        // A name's text changed (its label asks for a new size), or the strip's width did.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) place();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
        // For each lowered name, a line runs from the strip's top to 1 px above the name,
        // continuing BitLines' line from the digit.
        for (size_t n = 0; n < names_.size(); ++n)
            if (lower_[n] && names_[n]) painter.drawLine(digitX(n), 0, digitX(n), names_[n]->y() - 1);
    }

private:
    int digitX(size_t n) const
    {
        const ClickLabel* digit = digits_[n];
        // This is the same mapping as in BitLines; a missing digit counts as x=0.
        return digit ? digit->mapTo(parentWidget(), digit->rect().center()).x() - geometry().left() : 0;
    }

    // These are references, not copies. The row is built before the tab's bit and bitname arrays
    // are filled, so it sees the labels only through the arrays themselves.
    const std::array<ClickLabel*, 8>& digits_;
    const std::array<QLabel*, 8>& names_;
    // place() sets these flags and paintEvent reads them; all are false until the first place().
    std::array<bool, 8> lower_{};
};

}  // namespace

// connectHandlers runs last because it needs every control built, and its findChildren search must
// see all panels.
ReadWriteTab::ReadWriteTab(MainWindowParts& form)
    : Handlers(form.program().calls), form_(form), program_(form.program())
{
    setObjectName("ReadWriteTab");

    // "Read/Write": continuous reading and the bit digits.
    SSPanel4 = makePanel(this, "SSPanel4", "Read/Write");
    {
        SSRibbon5 = new controls::RibbonButton(SSPanel4);
        SSRibbon5->setObjectName("SSRibbon5");
        SSRibbon5->setFixedSize(28, 28);
        // Pressed in it is lit: the state shows at a glance, not only in its label.
        SSRibbon5->setStyleSheet(
            "QPushButton { background: rgb(212, 208, 200); border: 2px outset rgb(255, 255, 255); }"
            "QPushButton:checked { background: rgb(0, 192, 0); border: 2px inset rgb(64, 64, 64); }");
        continuous_reading_label = new QLabel("Continuous Reading is Off", SSPanel4);
        continuous_reading_label->setObjectName("continuous_reading_label");
        auto* top = new QHBoxLayout;
        top->addWidget(SSRibbon5);
        top->addWidget(continuous_reading_label, 1);
        auto* col = new QVBoxLayout(SSPanel4);
        col->addLayout(top);
        // buildBitPanel creates SSPanel7 without a parent; adding it to this layout puts it inside
        // SSPanel4.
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
        // Fixed widths: the boxes stay where they are whichever register is shown.
        const QFontMetrics fm(current_reg_type_label->font());
        int longestName = 0;
        for (const CatalogueEntry& e : registerCatalogue())
            longestName = std::max(longestName, fm.horizontalAdvance(qtext(e.name)));
        current_reg_type_label->setFixedWidth(longestName + 2 * current_reg_type_label->frameWidth() + 8);
        for (QLabel* l : {current_reg_address_label, lblRegValHex, lblRegValDec})
            l->setFixedWidth(fm.horizontalAdvance("000") + 2 * l->frameWidth() + 8);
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
        // The boxes start at "00". Their textChanged handlers are only connected in
        // connectHandlers, so this initial text leaves the buttons green. The length caps (2 and
        // 3) match the digit limits given to entryValue.
        auto entry = [this](const char* name, int maxLength) {
            auto* e = new QLineEdit("00", SSPanel8);
            e->setObjectName(name);
            limitEntryLength(*e, maxLength);
            e->setFixedWidth(48);
            return e;
        };
        auto button = [this](const char* name) {
            auto* b = new QPushButton(SSPanel8);
            b->setObjectName(name);
            b->setToolTip("Press to update");
            b->setFixedSize(28, 22);
            // Green means nothing is pending; markPending turns the button red.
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
    // The list takes all the width the left column does not need.
    layout->addWidget(buildRegisterList(), 1);

    connectHandlers();
}

void ReadWriteTab::connectHandlers()
{
    // Position 0 is skipped: the array's index 0 is never filled.
    for (int position = 1; position <= kListEntries; ++position) {
        ClickLabel* entry = read_writedisplaytext[static_cast<size_t>(position)];
        connect(entry, &ClickLabel::MouseMove, this,
                handler([this, position] { read_writedisplaytext_MouseMove(position); }));
        // A selection that waits for a link call gives way to a later one: only the last runs.
        connect(entry, &ClickLabel::Click, this,
                selectionHandler(&read_writedisplaytext, [this, position] { read_writedisplaytext_Click(position); }));
    }
    for (int n = 0; n < 8; ++n)
        connect(bit[static_cast<size_t>(n)], &ClickLabel::Click, this, handler([this, n] { bit_Click(n); }));
    for (int n : {6, 7})
        connect(bit[static_cast<size_t>(n)], &ClickLabel::MouseMove, this, [this] { bit_MouseMove(); });
    // These handlers also fire on text set by code, such as refuseEntry or one box filling the
    // other after a write, and so turn buttons red.
    connect(Text6, &QLineEdit::textChanged, this, [this] { Text6_Change(); });
    connect(Text7, &QLineEdit::textChanged, this, [this] { Text7_Change(); });
    connect(Command4, &QPushButton::clicked, this, handler([this] { Command4_Click(); }));
    connect(Command5, &QPushButton::clicked, this, handler([this] { Command5_Click(); }));
    connect(SSRibbon5, &controls::RibbonButton::Click, this, handler([this] { SSRibbon5_Click(); }));

    // Leaving the list for the panels around it.
    for (controls::Panel* p : findChildren<controls::Panel*>())
        if (p != SSPanel7) connect(p, &controls::Panel::MouseMove, this, [this] { move_mouse_away_readwrite(); });
    // SSPanel7 clears the hover on a click rather than on pointer movement.
    connect(SSPanel7, &controls::Panel::Click, this, [this] { move_mouse_away_readwrite(); });
}

QWidget* ReadWriteTab::buildBitPanel()
{
    SSPanel7 = makePanel(nullptr, "SSPanel7");
    SSPanel7->setToolTip("Press any of these Digits to write to the QX2290");
    auto* grid = new QGridLayout(SSPanel7);
    QFont digitFont = font();
    // The digits are 8 points larger and bold; the names are 1 point smaller.
    digitFont.setPointSize(digitFont.pointSize() + 8);
    digitFont.setBold(true);
    QFont nameFont = font();
    nameFont.setPointSize(nameFont.pointSize() - 1);
    // The names row is built before the loop. The name labels below are its children and are not
    // placed in the grid; BitNameRow::place positions them.
    auto* names = new BitNameRow(SSPanel7, bit, bitname, nameFont);
    // Counting down puts bit 7 in column 0 and bit 0 in column 7, so the digits read most
    // significant bit first.
    for (int n = 7; n >= 0; --n) {
        const int column = 7 - n;
        auto* digit = new ClickLabel("0", SSPanel7);
        digit->setObjectName(QString("bit%1").arg(n));
        digit->setFont(digitFont);
        digit->setAlignment(Qt::AlignCenter);
        digit->setToolTip("Click to change");
        digit->setCursor(kCustomPointer);
        setTextColour(*digit, 0xFF0000);  // blue
        // Both arrays are indexed by bit number, not by column.
        bit[static_cast<size_t>(n)] = digit;
        auto* name = new QLabel(QString("Bit %1").arg(n), names);
        name->setObjectName(indexed("bitname", n));
        name->setFont(nameFont);
        name->setAlignment(Qt::AlignCenter);
        bitname[static_cast<size_t>(n)] = name;
        grid->addWidget(digit, 0, column);
        grid->setColumnMinimumWidth(column, 44);
    }
    // This is built after the loop, so its copy of bit holds all eight digits.
    grid->addWidget(new BitLines(SSPanel7, bit), 1, 0, 1, 8);
    grid->addWidget(names, 2, 0, 1, 8);
    // Zero spacing lets the lines touch the digits above and the names below.
    grid->setVerticalSpacing(0);
    auto* hint = new QLabel("(Click Digits)", SSPanel7);
    hint->setAlignment(Qt::AlignCenter);
    grid->addWidget(hint, 3, 0, 1, 8);
    return SSPanel7;
}

QWidget* ReadWriteTab::buildRegisterList()
{
    SSPanel38 = makePanel(this, "SSPanel38");
    registerListTab = new controls::TabControl(SSPanel38);
    registerListTab->setObjectName("registerListTab");

    // Each page is a column of groups, one grid per ListPanel, with a stretch at the bottom. A
    // null name, used for the fan inner pages, leaves the page's objectName empty.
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
                    auto* entry = new ClickLabel(qtext(e.caption), group);
                    entry->setObjectName(indexed("read_writedisplaytext", position));
                    entry->setMargin(2);
                    // Every entry starts with the Normal look; paintEntry later replaces it with
                    // the look selection_ gives.
                    setBackColour(*entry, RegisterListSelection::groundOf(RegisterListSelection::Look::Normal));
                    setTextColour(*entry, RegisterListSelection::colourOf(RegisterListSelection::Look::Normal));
                    // Position 1's tooltip text differs only by a trailing space.
                    if (setsDefault(position))
                        entry->setToolTip(position == 1 ? "Click to set as default " : "Click to set as default");
                    // Hidden entries are still created and stored, so showEntry can show them
                    // later.
                    if (hiddenAtDesign(e)) entry->hide();
                    // Entries are stored by position, so index 0 stays null.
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
    // Out-of-range positions are ignored. Positions 1..90 are expected to have been filled by
    // buildRegisterList.
    if (position < 1 || position > kListEntries) return;
    read_writedisplaytext[static_cast<size_t>(position)]->setVisible(visible);
}

ProgramState& ReadWriteTab::state() { return program_.state; }

// ---- Tab changes -------------------------------------------------------------------------------

void ReadWriteTab::Tab_SetUp()
{
    ProgramState& s = state();
    // Timer3 runs exactly when the toggle is pressed in.
    form_.readTimer(SSRibbon5->Value());
    // On the first visit entry 1 is selected; later visits reselect Saved_Reg_Index, which only
    // clicks set.
    const int position = s.RW_Tab_Visited == 0 ? 1 : s.Saved_Reg_Index;
    if (s.RW_Tab_Visited == 0) s.Hover_Reg_Index = 1;
    // Hover is set, then the entry painted, then the click path runs. The click repaints the whole
    // list and reads the register.
    selection_.hover(position);
    paintEntry(position);
    read_writedisplaytext_Click(position);
    // The flag is set last, so later calls take the saved entry.
    s.RW_Tab_Visited = 1;
}

// ---- The register list -------------------------------------------------------------------------

void ReadWriteTab::paintEntry(int position)
{
    // Out-of-range positions, such as 0, are skipped, so callers need not check an index before
    // painting.
    if (position < 1 || position > kListEntries) return;
    ClickLabel& entry = *read_writedisplaytext[static_cast<size_t>(position)];
    setTextColour(entry, selection_.colour(position));
    setBackColour(entry, RegisterListSelection::groundOf(selection_.look(position)));
}

void ReadWriteTab::paintList()
{
    for (int position = 1; position <= kListEntries; ++position) paintEntry(position);
}

void ReadWriteTab::setCustomPointer() { form_.windowCursor(kCustomPointer); }

void ReadWriteTab::read_writedisplaytext_MouseMove(int Index)
{
    ProgramState& s = state();
    setCustomPointer();
    s.Hover_Reg_Index = static_cast<int16_t>(Index);
    const int previous = s.Reg_List_Index;
    // Reg_List_Index follows the pointer as well as clicks. Writes do not use it: they take the
    // selected entry through Find_Selected_Register.
    s.Reg_List_Index = static_cast<int16_t>(Index);
    selection_.pointerEnters(previous, Index);
    // Both entries are repainted, so the one the pointer left loses its hover look.
    paintEntry(previous);
    paintEntry(Index);
}

void ReadWriteTab::move_mouse_away_readwrite()
{
    form_.move_mouse_away();
    // Hover_Reg_Index keeps its value, so a later leave repaints the same entry.
    selection_.pointerLeaves(state().Hover_Reg_Index);
    paintEntry(state().Hover_Reg_Index);
}

void ReadWriteTab::read_writedisplaytext_Click(int Index)
{
    ProgramState& s = state();
    s.Reg_List_Index = static_cast<int16_t>(Index);
    s.Saved_Reg_Index = static_cast<int16_t>(Index);
    // A click can change the look of any entry, so the whole list is repainted rather than two
    // entries.
    selection_.click(Index);
    paintList();
    // Select_Register reads Reg_List_Index, which was set just above.
    Select_Register();
    UpdateRegisterInfo();
}

void ReadWriteTab::applyBitNames(BitNameSet set)
{
    const BitNames& names = bitNames(set);
    for (size_t n = 0; n < names.size(); ++n) bitname[n]->setText(qtext(names[n]));
    // A name that does not fit beside its neighbours goes a line lower.
    if (auto* row = SSPanel7->findChild<QWidget*>("bitNames")) static_cast<BitNameRow*>(row)->place();
}

void ReadWriteTab::Select_Register()
{
    ProgramState& s = state();
    // For an index with no catalogue entry, the previous names, access, label and address stay.
    // The register at the kept address is still read.
    if (const CatalogueEntry* e = catalogueEntry(s.Reg_List_Index)) {
        applyBitNames(e->bitNames);
        Text6->setEnabled(e->writable());
        // The decimal box always follows the hex box's access, which the digits and both write
        // buttons test.
        Text7->setEnabled(Text6->isEnabled());
        current_reg_type_label->setText(qtext(e->name));
        current_.address = e->address;
    }
    current_.read = program_.link.read(current_.address);
    current_reg_address_label->setText(hexLabel(current_.address));
    Show_Register_Bits();
}

bool ReadWriteTab::Find_Selected_Register()
{
    // This uses the selection, not Reg_List_Index, so moving the pointer over the list never
    // changes which register is written or read by the timer.
    const CatalogueEntry* e = catalogueEntry(selection_.selected());
    if (!e) return false;
    current_.address = e->address;
    return true;
}

// ---- The register shown ------------------------------------------------------------------------

void ReadWriteTab::Show_Register_Bits()
{
    // Only the low 8 bits are shown. For example, 0x1A5 shows as 0xA5, which is digits 10100101
    // from bit 7 to bit 0.
    const int value = (state().Show_Write_Value ? current_.written : current_.read) & 0xFF;
    for (int n = 7; n >= 0; --n) bit[static_cast<size_t>(n)]->setText(reg::bit(n).isSet(value) ? "1" : "0");
    current_reg_address_label->setText(hexLabel(current_.address));
    UpdateRegisterInfo();
}

void ReadWriteTab::UpdateRegisterInfo()
{
    current_reg_address_label->setText(hexLabel(current_.address));
    // The value labels always show the value read, never the value written.
    lblRegValHex->setText(hexLabel(current_.read));
    lblRegValDec->setText(QString::fromStdString(numberText(current_.read)));
}

void ReadWriteTab::writeAndReadBack(int16_t value)
{
    const uint8_t reg = current_.address;
    // The written value is stored before the write, so the digits can show it while
    // Show_Write_Value is set, whatever the read-back returns.
    current_.written = value;
    program_.link.write(reg, value);
    // The read-back makes the labels and digits show what the chip kept.
    current_.read = program_.link.read(reg);
}

// ---- Bit digits --------------------------------------------------------------------------------

void ReadWriteTab::bit_Click(int Index)
{
    // Whether the hex box is enabled stands for the register being writable; Select_Register sets
    // this.
    if (!Text6->isEnabled()) return;  // a read-only register
    if (!Find_Selected_Register()) return;
    // A fresh read supplies the other seven bits from the chip rather than from the digits on
    // screen.
    current_.read = program_.link.read(current_.address);
    ClickLabel& digit = *bit.at(static_cast<size_t>(Index));
    // Any bit of any register: the bit editor knows no fields.
    const reg::Field clicked = reg::bit(Index);
    // The digit's text decides the direction: a shown "1" asks for the bit clear, anything else
    // for it set.
    const bool on = digit.text() != "1";
    digit.setText(on ? "1" : "0");
    const int16_t value = clicked.switched(current_.read, on);
    writeAndReadBack(value);
    // The digits are redrawn from the read-back, so the clicked digit ends up showing what the
    // chip kept.
    Show_Register_Bits();
}

void ReadWriteTab::bit_MouseMove() { setCustomPointer(); }

// ---- Entry boxes -------------------------------------------------------------------------------

void ReadWriteTab::markPending(QLineEdit& box, QPushButton& button)
{
    setButtonColour(button, kColourRed);
    // Focus moves to the button only when the change did not come from typing in this box, for
    // example when the other box's write filled it.
    if (!box.hasFocus()) button.setFocus();
}

void ReadWriteTab::Text6_Change() { markPending(*Text6, *Command4); }

void ReadWriteTab::Text7_Change() { markPending(*Text7, *Command5); }

void ReadWriteTab::refuseEntry(QPushButton& pressed)
{
    // Each setText fires its box's change handler, so a box whose text was not already "00" turns
    // its own button red as well.
    Text7->setText("00");
    Text6->setText("00");
    setButtonColour(pressed, kColourRed);
}

void ReadWriteTab::entryWritten()
{
    // Both buttons turn green, including any that setText on the other box turned red during the
    // write.
    setButtonColour(*Command4, kColourGreen);
    setButtonColour(*Command5, kColourGreen);
}

void ReadWriteTab::Command4_Click()
{
    ProgramState& s = state();
    try {
        // The digits are checked as typed: upper case turns some other characters into hex
        // digits (the ligature U+FB00 into "FF").
        const QString typed = Text6->text();
        Text6->setText(typed.toUpper());
        const std::optional<int> value = entryValue(typed, 16, 2);
        // A lone "0" is refused, but "00" passes as 0. For example, "a5" is shown as "A5", writes
        // 165, and the decimal box gets "165".
        if (!value || Text6->text() == "0") {
            refuseEntry(*Command4);
            return;
        }
        // A read-only register returns here, after validation; the text stays and its button stays
        // red.
        if (!Text6->isEnabled() && !Text7->isEnabled()) return;  // a read-only register
        if (!Find_Selected_Register()) return;
        // The flag is set only around Show_Register_Bits, so the digits show the written value
        // while the value labels show the read-back.
        s.Show_Write_Value = true;
        writeAndReadBack(static_cast<int16_t>(*value));
        Show_Register_Bits();
        // This setText fires Text7_Change, which turns Command5 red; entryWritten must come after
        // it to leave both buttons green.
        Text7->setText(QString::fromStdString(plainNumberText(*value)));
        entryWritten();
        s.Show_Write_Value = false;
    } catch (...) {
        // The flag is cleared on failure too, so a thrown error never leaves the digits showing
        // the written value.
        s.Show_Write_Value = false;
        refuseEntry(*Command4);
    }
}

void ReadWriteTab::Command5_Click()
{
    ProgramState& s = state();
    try {
        // For example, "256" and "25x" are refused, while "007" writes 7 and the hex box gets
        // hexLabel(7).
        const std::optional<int> value = entryValue(Text7->text(), 10, 3);
        if (!value || Text7->text() == "0") {
            refuseEntry(*Command5);
            return;
        }
        // Only the decimal box is tested, since it always mirrors the hex box's access.
        if (!Text7->isEnabled()) return;  // a read-only register
        if (!Find_Selected_Register()) return;
        s.Show_Write_Value = true;
        writeAndReadBack(static_cast<int16_t>(*value));
        Show_Register_Bits();
        Text6->setText(hexLabel(*value));
        entryWritten();
        s.Show_Write_Value = false;
    } catch (...) {
        s.Show_Write_Value = false;
        refuseEntry(*Command5);
    }
}

// ---- Continuous reading ------------------------------------------------------------------------

void ReadWriteTab::SSRibbon5_Click()
{
    // The button's value after the click decides the state. On, the interval is set before the
    // timer starts.
    const bool on = SSRibbon5->Value();
    if (on) {
        form_.readTimerInterval(kContinuousReadInterval);
        form_.readTimer(true);
        continuous_reading_label->setText("Continuous Reading is On");
    } else {
        form_.readTimer(false);
        continuous_reading_label->setText("Continuous Reading is Off");
    }
    // The monitoring poll follows the toggle both ways.
    form_.pollTimer(on);
}

void ReadWriteTab::Timer3_Timer()
{
    // Until an entry is selected, each tick does nothing. Afterwards each tick reads the register
    // and redraws the digits from the read, since Show_Write_Value is only set during a typed
    // write.
    if (!Find_Selected_Register()) return;
    current_.read = program_.link.read(current_.address);
    Show_Register_Bits();
}

}  // namespace qx::app
