// The windows as a user sees them at their default sizes, rendered offscreen: every window and tab
// keeping the layout rules (layout_rules.h, themselves tried on windows built to break them) and
// opening wholly on the main window's screen, over the main window; every display item inside the
// window, the VID numbers over their boxes, the Easy Setup Log's actions in one column under
// "Action", the wizard's rows without their tags or a scrollbar, the register information boxes
// in fixed places, every register's bit names whole, the selected register readable, the
// continuous-reading toggle's state visible and the lines from the bit names to their digits
// drawn; the register contents' addresses and values under their headings and their rows whole
// at any font size; each fan of the response chart named in its line's colour.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <qcustomplot.h>

#include "evalapp/fantools/auto_wiz.h"
#include "evalapp/link/register_catalogue.h"
#include "evalapp/link/register_map.h"
#include "evalapp/mainwindow/control_tab.h"
#include "evalapp/mainwindow/easy_setup.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/read_write_tab.h"
#include "evalapp/mainwindow/save_registers_form.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/tests/layout_rules.h"
#include "evalapp/tests/window_tour.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/wizard/init_form.h"
#include "platform/controls/lamp.h"
#include "platform/controls/panel.h"
#include "platform/controls/ribbon_button.h"
#include "platform/controls/strip_chart.h"
#include "platform/controls/tab_control.h"

namespace qx::app {
namespace {

// ---- Reading a rendered image -------------------------------------------------------------------

// A pixel far from the background colour is ink.
bool isInk(QRgb pixel, QRgb background)
{
    return std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background)) +
               std::abs(qBlue(pixel) - qBlue(background)) >
           120;
}

// The columns of a band of rows that hold ink, as a flag per column.
std::vector<bool> inkColumns(const QImage& image, int top, int bottom, QRgb background)
{
    std::vector<bool> ink(static_cast<size_t>(image.width()), false);
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(image.pixel(x, y), background)) ink[static_cast<size_t>(x)] = true;
    return ink;
}

// Where the second part of a text line starts: the first ink after the first gap of at least
// minGap blank columns that follows some ink.
std::optional<int> secondPartX(const std::vector<bool>& ink, int minGap)
{
    bool seenInk = false;
    int gap = 0;
    for (int x = 0; x < static_cast<int>(ink.size()); ++x) {
        if (ink[static_cast<size_t>(x)]) {
            if (seenInk && gap >= minGap) return x;
            seenInk = true;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return std::nullopt;
}

// Where each part of a text line starts: the first ink, then the first ink after each gap of at
// least minGap blank columns.
std::vector<int> partStarts(const std::vector<bool>& ink, int minGap)
{
    std::vector<int> starts;
    int gap = minGap;
    for (int x = 0; x < static_cast<int>(ink.size()); ++x) {
        if (!ink[static_cast<size_t>(x)]) {
            ++gap;
            continue;
        }
        if (gap >= minGap) starts.push_back(x);
        gap = 0;
    }
    return starts;
}

// Relative luminance and contrast ratio of two colours (WCAG 2).
double luminance(const QColor& c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The widget's rectangle in its window's coordinates, and whether it lies inside every parent up
// to the window (nothing of it clipped away).
QRect inWindow(const QWidget& w) { return QRect(w.mapTo(w.window(), QPoint(0, 0)), w.size()); }
bool wholeInside(const QWidget& w)
{
    QRect r(QPoint(0, 0), w.size());
    for (const QWidget* p = &w; p != p->window(); p = p->parentWidget()) {
        r.translate(p->pos());
        if (!p->parentWidget()->rect().contains(r)) return false;
    }
    return true;
}

void settle() { QApplication::processEvents(); }

class WindowLayoutTest : public testing::AppTest {
protected:
    MainForm& mainAt(int tab)
    {
        MainForm& main = startUp();
        const int before = main.Main_Form_Tab->Tab();
        main.Main_Form_Tab->Tab(tab);
        main.Main_Form_Tab_Click(before);
        settle();
        return main;
    }
};

// ---- The rules ----------------------------------------------------------------------------------

// Each rule broken once: a wrapped label's word and lines, a frame's title, tabs, a list's rows, a
// chart's labels; the rest of the window keeps the rules.
TEST(LayoutRules, CatchCutWordsLinesTitlesTabsListRowsAndChartLabels)
{
    using ::testing::StartsWith;
    QWidget window;
    window.setObjectName("window");
    window.resize(420, 420);
    auto* word = new QLabel("Bit DisableSpinUp", &window);
    word->setObjectName("word");
    word->setWordWrap(true);
    word->setGeometry(10, 10, 40, 40);
    auto* note = new QLabel("one two three four five six seven eight nine ten eleven twelve", &window);
    note->setObjectName("note");
    note->setWordWrap(true);
    note->setGeometry(60, 10, 80, 20);
    auto* frame = new QGroupBox("A frame with a long title", &window);
    frame->setObjectName("frame");
    frame->setGeometry(150, 10, 60, 60);
    auto* fine = new QLabel("Two words", &window);  // wraps, and fits
    fine->setObjectName("fine");
    fine->setWordWrap(true);
    fine->setGeometry(220, 10, 50, 60);
    auto* tabs = new QTabWidget(&window);
    tabs->setObjectName("tabs");
    for (const char* caption : {"Fans", "Temp", "VID/Spare", "PWM/Tach"}) tabs->addTab(new QWidget, caption);
    tabs->setGeometry(10, 80, 120, 80);
    auto* list = new QListWidget(&window);
    list->setObjectName("list");
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->addItems({"a row far too long for its narrow list", "b", "c", "d", "e"});
    list->setGeometry(150, 80, 120, 2 * list->frameWidth() + list->sizeHintForRow(0) * 5 / 2);
    auto* chart = new controls::StripChart(&window);
    chart->setObjectName("chart");
    chart->setGeometry(10, 200, 400, 210);
    chart->AddLabel("Here", 0, 50);
    chart->AddLabel("There", 0, 50);   // on "Here"
    chart->AddLabel("Above", 0, 101);  // across the top of the plot
    chart->AddLabel("Apart", 0, 10);   // fine
    chart->AddLabel(" ", 0, 10);       // blank: shows nothing
    chart->AddLabel("Away", 0, 1000);  // wholly off the plot: shows nothing
    window.show();
    QApplication::processEvents();
    EXPECT_THAT(testing::layoutFaults(window),
                ::testing::ElementsAre(StartsWith("word's word \"DisableSpinUp\" is cut ("),
                                       StartsWith("note's lines are cut ("), StartsWith("frame's title is cut ("),
                                       StartsWith("the tabs of tabs are cut ("),
                                       StartsWith("row 0 of list (\"a row far too long for its narrow list\") is "
                                                  "cut at the right ("),
                                       StartsWith("row 2 of list (\"c\") shows in part ("),
                                       "label \"Above\" of chart is cut by the edge of the plot",
                                       "labels \"Here\" and \"There\" of chart overlap"));
}

// ---- Every window -------------------------------------------------------------------------------

TEST_F(WindowLayoutTest, EveryWindowAndTabKeepsTheLayoutRules)
{
    testing::tourEveryWindow(*this, [](QWidget& window, const std::string& name) {
        EXPECT_EQ(testing::layoutFaults(window), std::vector<std::string>{}) << name;
    });
}

// In every window and tab, as the tour leaves them (the operating-point demo after a minute of
// running, the response charts busy with curves and markers), each label of a chart stands on a
// box of the chart's background, on a layer over every trace, and no trace of another colour
// shows inside it.
TEST_F(WindowLayoutTest, NoChartLabelIsCrossedByATrace)
{
    std::set<std::string> checked;  // the charts whose labels were looked at
    testing::tourEveryWindow(*this, [&checked](QWidget& window, const std::string& name) {
        for (controls::StripChart* chart : window.findChildren<controls::StripChart*>()) {
            if (!chart->isVisibleTo(&window)) continue;
            SCOPED_TRACE(name + ", " + chart->objectName().toStdString());
            chart->redraw();
            QCustomPlot& plot = *chart->plot();
            plot.replot();
            const QImage image = chart->grab().toImage();
            const QColor background = image.pixelColor(1, 1);
            int topTraceLayer = -1;
            std::vector<QColor> traceColours;
            for (int i = 0; i < plot.plottableCount(); ++i) {
                QCPAbstractPlottable* trace = plot.plottable(i);
                if (!trace->realVisibility() || trace->interface1D()->dataCount() == 0) continue;
                topTraceLayer = std::max(topTraceLayer, trace->layer()->index());
                traceColours.push_back(trace->pen().color());
            }
            for (int i = 0; i < plot.itemCount(); ++i) {
                auto* label = qobject_cast<QCPItemText*>(plot.item(i));
                if (!label || !label->visible() || label->text().trimmed().isEmpty()) continue;
                SCOPED_TRACE(label->text().toStdString());
                checked.insert(chart->objectName().toStdString());
                EXPECT_EQ(label->brush().style(), Qt::SolidPattern);
                EXPECT_EQ(label->brush().color(), background);
                EXPECT_GT(label->layer()->index(), topTraceLayer);
                const QRect box = QRectF(label->topLeft->pixelPosition(), label->bottomRight->pixelPosition())
                                      .normalized()
                                      .toRect()
                                      .intersected(image.rect());
                int crossing = 0;
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x) {
                        const QColor c = image.pixelColor(x, y);
                        if (c != label->color() &&
                            std::find(traceColours.begin(), traceColours.end(), c) != traceColours.end())
                            ++crossing;
                    }
                EXPECT_EQ(crossing, 0) << "pixels of another colour's trace inside the label";
            }
        }
    });
    // The tour shows labels on the main window's charts, the demo's and the response charts.
    for (const char* chart : {"Strip2", "Strip3", "stpOpPoint", "Strip1(1)"})
        EXPECT_EQ(checked.count(chart), 1u) << "no label of " << chart << " was checked";
}

// A window opens over the main window, as near its middle as the main window's screen allows,
// frame and all; one larger than the screen keeps its top left corner on it. Before the main
// window is shown (the wizard, the main window itself), in the middle of the primary screen. A
// window that grows after it opened (a frame of more boxes shown) stays where it opened.
TEST_F(WindowLayoutTest, EveryWindowOpensWhollyOnTheMainWindowsScreenOverTheMainWindow)
{
    std::map<std::string, QRect> opened;  // each window's frame at its first view
    testing::tourEveryWindow(*this, [this, &opened](QWidget& window, const std::string& name) {
        SCOPED_TRACE(name);
        const auto [first, isFirst] = opened.try_emplace(window.objectName().toStdString(), window.frameGeometry());
        const QWidget* main = program().windows.find<MainForm>();
        const bool overMain = main && main != &window;
        const QRect screen = (overMain ? main->screen() : QGuiApplication::primaryScreen())->availableGeometry();
        const QRect frame = window.frameGeometry();
        if (!isFirst && first->second.size() != frame.size()) {
            EXPECT_EQ(frame.topLeft(), first->second.topLeft());
            // Still wholly on the screen, or its top left corner when it is larger than the screen.
            if (frame.width() <= screen.width() && frame.height() <= screen.height())
                EXPECT_TRUE(screen.contains(frame)) << "grown beyond the screen";
            else EXPECT_TRUE(screen.contains(frame.topLeft()));
            return;
        }
        const QPoint middle = overMain ? main->frameGeometry().center() : screen.center();
        auto expected = [](int centre, int size, int low, int high) {
            if (size > high - low + 1) return low;
            return std::clamp(centre - size / 2, low, high - size + 1);
        };
        auto text = [](QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); };
        EXPECT_EQ(text(frame.topLeft()), text({expected(middle.x(), frame.width(), screen.left(), screen.right()),
                                               expected(middle.y(), frame.height(), screen.top(), screen.bottom())}))
            << "screen " << screen.width() << "x" << screen.height() << ", window " << frame.width() << "x"
            << frame.height();
    });
}

// ---- Main window --------------------------------------------------------------------------------

// The design hides items 7 to 9 (5V, 12V, Vccp); every other item and its lamp can be seen and
// clicked at the window's default size.
TEST_F(WindowLayoutTest, EveryShownDisplayItemAndLampLiesWholeInsideTheWindowAtItsDefaultSize)
{
    MainForm& main = mainAt(MainForm::kVisualDisplayTab);
    VisualDisplayTab& tab = main.visualDisplayTab();
    for (int i = 0; i < VisualDisplayTab::kItems; ++i) {
        SCOPED_TRACE(i);
        ClickLabel& item = *tab.visualdisplaytext[static_cast<size_t>(i)];
        if (i >= 7 && i <= 9) {
            EXPECT_FALSE(item.isVisible());
            continue;
        }
        EXPECT_TRUE(item.isVisible());
        EXPECT_TRUE(wholeInside(item)) << "item at " << inWindow(item).y() << " in a window " << main.height();
        EXPECT_TRUE(wholeInside(*tab.SSPanel11[static_cast<size_t>(i)]));
    }
    EXPECT_TRUE(wholeInside(*tab.Command1));
    EXPECT_TRUE(wholeInside(*tab.cmdViewEasy));
}

TEST_F(WindowLayoutTest, EachVidNumberStandsOverItsBox)
{
    MainForm& main = mainAt(MainForm::kControlTab);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        auto* number = control<QLabel>(main, indexed("lblVID", i));
        auto* box = main.controlTab().chkVID[static_cast<size_t>(i)];
        EXPECT_EQ(number->text(), QString::number(i));
        const QRect n = inWindow(*number), b = inWindow(*box);
        EXPECT_LE(n.bottom(), b.top());
        // The box's square sits at the left of the check box: its centre under the number.
        const int square = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box);
        EXPECT_NEAR(n.center().x(), b.left() + square / 2, square / 2 + 2);
    }
}

// ---- Read/Write tab -----------------------------------------------------------------------------

TEST_F(WindowLayoutTest, RegisterInformationBoxesStayPutWhateverRegisterIsShown)
{
    MainForm& main = mainAt(MainForm::kReadWriteTab);
    ReadWriteTab& rw = main.readWriteTab();
    const std::vector<QWidget*> boxes{rw.current_reg_type_label, rw.current_reg_address_label, rw.lblRegValHex,
                                      rw.lblRegValDec, rw.SSPanel7};
    auto places = [&boxes] {
        std::string out;
        for (QWidget* b : boxes) {
            const QRect r = inWindow(*b);
            out += b->objectName().toStdString() + " " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                   std::to_string(r.width()) + "x" + std::to_string(r.height()) + "; ";
        }
        return out;
    };
    std::optional<std::string> first;
    for (const CatalogueEntry& e : registerCatalogue()) {
        if (!e.shown()) continue;
        rw.read_writedisplaytext_Click(e.position);
        settle();
        if (!first) first = places();
        if (places() != *first) {
            ADD_FAILURE() << "after " << e.name << ": " << places() << "\nbefore: " << *first;
            break;
        }
        EXPECT_TRUE(wholeInside(*rw.current_reg_type_label)) << e.name;
    }
}

TEST_F(WindowLayoutTest, EveryLookOfARegisterEntryReads)
{
    MainForm& main = mainAt(MainForm::kReadWriteTab);
    ReadWriteTab& rw = main.readWriteTab();
    const int selected = 27, other = 1;  // "Test 1", "Company ID"
    rw.read_writedisplaytext_Click(selected);
    emit rw.read_writedisplaytext[other]->MouseMove();  // selected, the pointer elsewhere
    for (int position : {selected, other}) {
        SCOPED_TRACE(position);
        const QPalette p = rw.read_writedisplaytext[static_cast<size_t>(position)]->palette();
        EXPECT_GE(contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)), 4.5);
    }
}

TEST_F(WindowLayoutTest, TheContinuousReadingToggleLooksDifferentOnAndOff)
{
    MainForm& main = mainAt(MainForm::kReadWriteTab);
    controls::RibbonButton& toggle = *main.readWriteTab().SSRibbon5;
    auto meanColour = [&toggle] {
        const QImage image = toggle.grab().toImage();
        double r = 0, g = 0, b = 0;
        const QRect inner = image.rect().adjusted(6, 6, -6, -6);
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x) {
                const QRgb px = image.pixel(x, y);
                r += qRed(px);
                g += qGreen(px);
                b += qBlue(px);
            }
        const double n = inner.width() * inner.height();
        return std::array<double, 3>{r / n, g / n, b / n};
    };
    toggle.Value(false);
    const auto off = meanColour();
    toggle.Value(true);
    const auto on = meanColour();
    toggle.Value(false);
    EXPECT_GT(std::abs(on[0] - off[0]) + std::abs(on[1] - off[1]) + std::abs(on[2] - off[2]), 120.0);
}

TEST_F(WindowLayoutTest, EveryBitNameOfEveryRegisterShowsWhole)
{
    MainForm& main = mainAt(MainForm::kReadWriteTab);
    ReadWriteTab& rw = main.readWriteTab();
    for (const CatalogueEntry& e : registerCatalogue()) {
        if (!e.shown()) continue;
        rw.read_writedisplaytext_Click(e.position);
        settle();
        EXPECT_EQ(testing::layoutFaults(*rw.SSPanel7), std::vector<std::string>{}) << e.name;
    }
}

TEST_F(WindowLayoutTest, ALineLeadsFromEachBitNameUpToItsDigit)
{
    MainForm& main = mainAt(MainForm::kReadWriteTab);
    ReadWriteTab& rw = main.readWriteTab();
    QWidget& panel = *rw.SSPanel7;
    // The register shown first, then Configuration 1 (3 in the list), whose bit 5 has the longest
    // name of all.
    for (int position : {0, 3}) {
        SCOPED_TRACE(position);
        if (position > 0) rw.read_writedisplaytext_Click(position);
        settle();
        const QImage image = panel.grab().toImage();
        const QRgb ground = panel.palette().color(QPalette::Window).rgb();
        for (int n = 0; n < 8; ++n) {
            SCOPED_TRACE(n);
            const QWidget& digit = *rw.bit[static_cast<size_t>(n)];
            const QWidget& name = *rw.bitname[static_cast<size_t>(n)];
            const int x = digit.mapTo(&panel, digit.rect().center()).x();
            const int top = digit.mapTo(&panel, QPoint(0, digit.height())).y();
            const int bottom = name.mapTo(&panel, QPoint(0, 0)).y();
            ASSERT_LT(top, bottom);
            int inked = 0;
            for (int y = top; y < bottom; ++y)
                for (int dx = -1; dx <= 1; ++dx) inked += isInk(image.pixel(x + dx, y), ground) ? 1 : 0;
            EXPECT_GE(inked, bottom - top) << "no line between digit and name";
        }
    }
}

// ---- Register Contents ----------------------------------------------------------------------------

class RegisterContentsLayout : public WindowLayoutTest {
protected:
    // Registers away from their power-on values: the temperature limits and the PWM frequencies
    // (whose names are the longest, two of them with one TAB less after them); with `more`, the
    // voltage and tach limits too.
    void changeRegisters(bool more)
    {
        std::vector<uint8_t> regs;
        for (const auto& l : reg::TemperatureLimit) regs.insert(regs.end(), {l.low, l.high});
        regs.insert(regs.end(), reg::TrangePwmFrequency.begin(), reg::TrangePwmFrequency.end());
        if (more) {
            for (const auto& l : reg::RailLimit) regs.insert(regs.end(), {l.low, l.high});
            for (const auto& l : reg::TachMinimum) regs.insert(regs.end(), {l.low, l.high});
        }
        for (uint8_t r : regs) program().link.write(r, static_cast<int16_t>(program().link.read(r) ^ 0x21));
    }
    frmSaveReg& open(MainForm& main)
    {
        click(main, "cmdSaveRegisters");
        frmSaveReg* w = program().windows.find<frmSaveReg>();
        if (!w) throw std::runtime_error("Register Contents did not open");
        w->show();
        settle();
        return *w;
    }
};

// The heading's "Address" and "Value", and under them each row's address and value, found in the
// rendered window as the parts of a line (the gap after "Register" and after each register name
// is several blanks; the widest gap inside a name is one).
TEST_F(RegisterContentsLayout, AddressesAndValuesStandUnderTheirHeadings)
{
    MainForm& main = mainAt(MainForm::kControlTab);
    changeRegisters(false);
    frmSaveReg& w = open(main);

    QLineEdit& heading = *w.txtHeading;
    const int blank = heading.fontMetrics().horizontalAdvance(' ');
    const QImage headingImage = heading.grab().toImage();
    std::vector<bool> headingInk =
        inkColumns(headingImage, 3, headingImage.height() - 3, heading.palette().color(QPalette::Base).rgb());
    for (int x = 0; x < 4; ++x) headingInk[static_cast<size_t>(x)] = headingInk[headingInk.size() - 1 - x] = false;
    const std::vector<int> columns = partStarts(headingInk, 3 * blank);
    ASSERT_EQ(columns.size(), 3u);  // "Register", "Address", "Value"
    auto inWindow = [&w](const QWidget& from, int x) { return from.mapTo(&w, QPoint(x, 0)).x(); };

    QListWidget& list = *w.lstRegisters;
    list.setCurrentRow(-1);
    settle();
    const QImage listImage = list.viewport()->grab().toImage();
    const QRgb ground = list.palette().color(QPalette::Base).rgb();
    ASSERT_GE(list.count(), 9);
    ASSERT_FALSE(list.verticalScrollBar()->isVisible());  // every row in view
    for (int row = 0; row < list.count(); ++row) {
        const QRect r = list.visualItemRect(list.item(row));
        SCOPED_TRACE(list.item(row)->text().toStdString());
        const std::vector<int> parts = partStarts(inkColumns(listImage, r.top(), r.bottom() + 1, ground), 3 * blank);
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_NEAR(inWindow(*list.viewport(), parts[1]), inWindow(heading, columns[1]), 2) << "address";
        EXPECT_NEAR(inWindow(*list.viewport(), parts[2]), inWindow(heading, columns[2]), 2) << "value";
    }
}

// More rows than the list shows: the rows in view are whole (the list scrolls a row at a time),
// whatever the font's size.
TEST_F(RegisterContentsLayout, RowsInViewShowWholeWhateverTheFontSize)
{
    MainForm& main = mainAt(MainForm::kControlTab);
    changeRegisters(true);
    struct FontBack {
        QFont saved = QApplication::font();
        ~FontBack() { QApplication::setFont(saved); }
    } back;
    for (int size : {7, 8, 9, 10, 11, 12, 14}) {
        SCOPED_TRACE(size);
        QFont font = back.saved;
        font.setPointSize(size);
        QApplication::setFont(font);
        frmSaveReg& w = open(main);
        EXPECT_TRUE(w.lstRegisters->verticalScrollBar()->isVisible());
        EXPECT_EQ(testing::listFaults(w), std::vector<std::string>{});
        program().windows.unload(frmSaveReg::kName);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// ---- Automatic Control ----------------------------------------------------------------------------

// The chart's "Fan1" to "Fan3" are drawn in the colour of their fan's line, on every zone.
TEST_F(WindowLayoutTest, EachFanOfTheResponseChartIsNamedInItsLinesColour)
{
    MainForm& main = mainAt(MainForm::kControlTab);
    for (uint8_t r : reg::PwmConfig)  // every fan on every zone
        program().link.write(r, static_cast<int16_t>((program().link.read(r) & 0x1F) | 6 << 5));
    click(main, "cmdAuto");
    frmAutoWiz* w = program().windows.find<frmAutoWiz>();
    ASSERT_NE(w, nullptr);
    for (int z = 0; z < 3; ++z) {
        w->SSTab1->Tab(z);
        w->Plot_Fan_Response();
        controls::StripChart& chart = *w->Strip1[static_cast<size_t>(z)];
        chart.redraw();
        settle();
        const QImage image = chart.grab().toImage();
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE("zone " + std::to_string(z) + ", fan " + std::to_string(n + 1));
            auto* label = qobject_cast<QCPItemText*>(chart.plot()->item(2 + n));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QString("Fan%1").arg(n + 1));
            const QColor line = chart.traceCurve(n)->pen().color();
            const QRect r = QRectF(label->topLeft->pixelPosition(), label->bottomRight->pixelPosition()).toRect();
            int inLineColour = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    inLineColour += std::abs(c.red() - line.red()) + std::abs(c.green() - line.green()) +
                                                std::abs(c.blue() - line.blue()) <
                                            60
                                        ? 1
                                        : 0;
                }
            EXPECT_GE(inLineColour, 10) << "the name shows no mark of its line's colour";
        }
    }
}

// A zone's best fit with fans 1 and 2 on it: each fan's ideal curve is far in hue from its
// best-fit curve, and the marks of the captions "Ideal Response" and "'Best Fit' Response" show
// the colours of the curves drawn, those of fan 3 (not on the zone) not; with "Manual Setup" no
// ideal curve is drawn and its caption has no mark.
TEST_F(WindowLayoutTest, IdealAndBestFitCurvesDifferInHueAndTheCaptionsShowTheirColours)
{
    MainForm& main = mainAt(MainForm::kControlTab);
    for (size_t n : {0u, 1u}) {  // fans 1 and 2 on Remote1, at minimum duties 20 and 35 %
        const uint8_t r = reg::PwmConfig[n];
        program().link.write(r, static_cast<int16_t>(program().link.read(r) & 0x1F));
        program().link.write(reg::PwmMinimumDuty[n], n == 0 ? 0x33 : 0x59);
    }
    click(main, "cmdAuto");
    frmAutoWiz* w = program().windows.find<frmAutoWiz>();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->SSTab1->Tab(), 1);
    w->optBestFit[1]->Value(true);
    w->Plot_Fan_Response();
    controls::StripChart& chart = *w->Strip1[1];
    chart.redraw();
    settle();

    auto hueApart = [](const QColor& a, const QColor& b) {
        const double d = std::abs(a.hslHueF() - b.hslHueF()) * 360;
        return std::min(d, 360 - d);
    };
    auto colourOf = [&chart](int trace) { return chart.traceCurve(trace)->pen().color(); };
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE("fan " + std::to_string(n + 1));
        for (int trace : {n, kIdealTraces + n}) {
            EXPECT_GE(colourOf(trace).hslSaturationF(), 0.5) << "trace " << trace << " shows no clear hue";
        }
        EXPECT_GE(hueApart(colourOf(n), colourOf(kIdealTraces + n)), 60.0);
        EXPECT_EQ(chart.traceCurve(kIdealTraces + n)->dataCount() > 0, n < 2);
    }

    // The pixels of a mark near a colour.
    auto pixelsIn = [](QWidget* key, const QColor& colour) {
        if (!key || key->isHidden()) return 0;
        const QImage image = key->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                                     std::abs(c.blue() - colour.blue()) <
                                 60
                             ? 1
                             : 0;
            }
        return count;
    };
    const struct {
        const char* key;
        int firstTrace;
    } captions[] = {{"keyIdeal(1)", kIdealTraces}, {"keyBestFit(1)", 0}};
    for (const auto& c : captions) {
        SCOPED_TRACE(c.key);
        auto* key = w->findChild<QWidget*>(c.key);
        ASSERT_NE(key, nullptr);
        for (int n = 0; n < 3; ++n) {
            const int shown = pixelsIn(key, colourOf(c.firstTrace + n));
            if (n < 2) {
                EXPECT_GE(shown, 10) << "no mark of fan " << n + 1 << "'s curve";
            } else {
                EXPECT_EQ(shown, 0) << "a mark of fan 3, which has no curve";
            }
        }
    }

    // Curves the user hides leave their key, and come back to it with their curves.
    w->chkShowIdeal[1]->click();
    settle();
    EXPECT_EQ(pixelsIn(w->findChild<QWidget*>("keyIdeal(1)"), colourOf(kIdealTraces)), 0);
    EXPECT_GE(pixelsIn(w->findChild<QWidget*>("keyBestFit(1)"), colourOf(0)), 10);
    w->Plot_Fan_Response();  // the chart's once-a-second redraw keeps them hidden
    settle();
    EXPECT_EQ(pixelsIn(w->findChild<QWidget*>("keyIdeal(1)"), colourOf(kIdealTraces)), 0);
    w->chkShowIdeal[1]->click();
    settle();
    EXPECT_GE(pixelsIn(w->findChild<QWidget*>("keyIdeal(1)"), colourOf(kIdealTraces)), 10);

    w->optManual[1]->Value(true);
    w->Plot_Fan_Response();
    settle();
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(pixelsIn(w->findChild<QWidget*>("keyIdeal(1)"), colourOf(kIdealTraces + n)), 0);
    EXPECT_GE(pixelsIn(w->findChild<QWidget*>("keyBestFit(1)"), colourOf(0)), 10);
}

// ---- Easy Setup Log -----------------------------------------------------------------------------

TEST_F(WindowLayoutTest, EasySetupLogActionsStandInOneColumnUnderAction)
{
    MainForm& main = mainAt(MainForm::kVisualDisplayTab);
    click(main, "cmdViewEasy");
    auto* log = program().windows.find<frmEasySetup>();
    ASSERT_NE(log, nullptr);
    log->show();
    settle();

    // "Action" in the heading, in the window's coordinates (the gap after "Register" is 30
    // blanks; the widest blank inside a register text is one).
    QLineEdit& heading = *log->heading;
    const QImage headingImage = heading.grab().toImage();
    const QRgb headingGround = heading.palette().color(QPalette::Base).rgb();
    const int blank = heading.fontMetrics().horizontalAdvance(' ');
    std::vector<bool> headingInk = inkColumns(headingImage, 3, headingImage.height() - 3, headingGround);
    for (int x = 0; x < 4; ++x) headingInk[static_cast<size_t>(x)] = headingInk[headingInk.size() - 1 - x] = false;
    const auto headingAction = secondPartX(headingInk, 3 * blank);
    ASSERT_TRUE(headingAction.has_value());
    const int actionX = heading.mapTo(log, QPoint(*headingAction, 0)).x();

    QListWidget& list = *log->lstEasySetup;
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    list.setCurrentRow(-1);
    settle();
    const QImage listImage = list.viewport()->grab().toImage();
    const QRgb listGround = list.palette().color(QPalette::Base).rgb();
    ASSERT_EQ(list.count(), 13);
    for (int row = 0; row < list.count(); ++row) {
        SCOPED_TRACE(list.item(row)->text().toStdString());
        const QRect r = list.visualItemRect(list.item(row));
        const auto x = secondPartX(inkColumns(listImage, r.top(), r.bottom() + 1, listGround), 3 * blank);
        ASSERT_TRUE(x.has_value());
        EXPECT_NEAR(list.viewport()->mapTo(log, QPoint(*x, 0)).x(), actionX, 2);
    }
}

// ---- Wizard -------------------------------------------------------------------------------------

TEST_F(WindowLayoutTest, WizardRowsShowNoTagAndNoScrollbar)
{
    startMachine("bridge=ich4,chip=0x5A,mbchip=0x5A");
    InitForm& w = searchPrinterPort();  // both media: a printer-port row and an SMBus row
    w.show();
    settle();
    auto& list = *control<QListWidget>(w, "SearchResultsLIST");
    ASSERT_EQ(list.count(), 2);
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    list.setCurrentRow(-1);
    settle();
    const QImage image = list.viewport()->grab().toImage();
    const QRgb ground = list.palette().color(QPalette::Base).rgb();
    for (int row = 0; row < list.count(); ++row) {
        const QString text = list.item(row)->text();
        SCOPED_TRACE(text.toStdString());
        const QString shown = text.left(text.indexOf("  "));
        const QRect r = list.visualItemRect(list.item(row));
        const std::vector<bool> ink = inkColumns(image, r.top(), r.bottom() + 1, ground);
        int last = -1;
        for (int x = 0; x < static_cast<int>(ink.size()); ++x)
            if (ink[static_cast<size_t>(x)]) last = x;
        EXPECT_GT(last, 0);
        EXPECT_LE(last, list.fontMetrics().horizontalAdvance(shown) + 12) << "ink beyond the row's text";
    }
}

}  // namespace
}  // namespace qx::app
