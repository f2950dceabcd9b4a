/*
 * Checks a window's current layout against the rules in the header and returns one text per fault,
 * empty when it keeps them all. shownControls picks the visible widgets that are neither windows
 * of their own nor parts of another control. layoutFaults runs its checks on those in a fixed
 * order: containment in each parent, captions, tab bars, overlap of siblings, list rows, then
 * chart labels. listFaults runs only the list check. Nothing is kept between calls, so each result
 * reflects the geometry at the moment of the call.
 */
#include "evalapp/tests/layout_rules.h"

#include <algorithm>
#include <optional>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTextDocument>
#include <qcustomplot.h>

#include "platform/controls/strip_chart.h"

namespace qx::app::testing {

namespace {

// Widgets that are parts of another control (a combo box's line edit, a spin box's buttons, a
// list's viewport, a tab bar's scroll arrows, the plot inside a chart) belong to that control.
bool partOfAControl(const QWidget& w, const QWidget& window)
{
    // Qt gives its internal child widgets names beginning "qt_", so such a widget counts as a part
    // without looking at its parents.
    if (w.objectName().startsWith("qt_")) return true;
    // The walk stops below the window, so a combo box placed straight in the window is a control
    // itself; only the widgets inside it are parts.
    for (const QWidget* p = w.parentWidget(); p && p != &window; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QTabBar*>(p) || qobject_cast<const QAbstractItemView*>(p) ||
            qobject_cast<const QLineEdit*>(p) || qobject_cast<const QScrollBar*>(p) ||
            qobject_cast<const controls::StripChart*>(p))
            return true;
    }
    return false;
}

// Only labels, buttons and group boxes have a caption; any other widget gets an empty one and is
// shown only when it has a name.
QString captionOf(const QWidget& w)
{
    if (const auto* label = qobject_cast<const QLabel*>(&w)) return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&w)) return button->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(&w)) return box->title();
    return {};
}

// A control is named, or it shows a caption.
std::string nameOf(const QWidget& w)
{
    // An unnamed control is reported by its quoted caption, for example "OK" in quotes.
    if (!w.objectName().isEmpty()) return w.objectName().toStdString();
    return "\"" + captionOf(w).toStdString() + "\"";
}

// The controls a user can see: the named ones and every captioned label, button and frame.
std::vector<QWidget*> shownControls(QWidget& window)
{
    std::vector<QWidget*> out;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // isVisibleTo counts a widget that would show with the window, so a window not yet on
        // screen can still be checked.
        if (!w->isVisibleTo(&window) || w->isWindow() || partOfAControl(*w, window)) continue;
        if (!w->objectName().isEmpty() || !captionOf(*w).trimmed().isEmpty()) out.push_back(w);
    }
    return out;
}

// For example px(40, 52) gives "40 of 52 px".
std::string px(int shown, int needed) { return std::to_string(shown) + " of " + std::to_string(needed) + " px"; }

// A label that wraps its text: each word on one line and every line within the label's height.
std::optional<std::string> wrappedLabelFault(const QLabel& label)
{
    const QString text = label.text();
    // Rich text is skipped, because its width cannot be measured from the plain words.
    if (Qt::mightBeRichText(text)) return std::nullopt;
    // The width the text may use: the contents width less the margin on both sides and the indent,
    // where a negative indent counts as none.
    const int room = label.contentsRect().width() - 2 * label.margin() - std::max(0, label.indent());
    const QFontMetrics fm(label.font());
    // Wrapping never breaks inside a word, so each word must fit on a line by itself; with room 40
    // and a word 52 px wide the fault ends "(40 of 52 px)".
    for (const QString& word : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        if (fm.horizontalAdvance(word) > room)
            return nameOf(label) + "'s word \"" + word.toStdString() + "\" is cut (" +
                   px(room, fm.horizontalAdvance(word)) + ")";
    // heightForWidth gives the height the wrapped lines need at the label's present width.
    const int needed = label.heightForWidth(label.width());
    if (needed > label.height()) return nameOf(label) + "'s lines are cut (" + px(label.height(), needed) + " high)";
    return std::nullopt;
}

std::optional<std::string> captionFault(const QWidget& w)
{
    const auto* label = qobject_cast<const QLabel*>(&w);
    // A wrapped label is judged only on its words and lines, since its size hint is not one line
    // of text.
    if (label && label->wordWrap() && !label->text().isEmpty()) return wrappedLabelFault(*label);
    const auto* button = qobject_cast<const QAbstractButton*>(&w);
    const auto* box = qobject_cast<const QGroupBox*>(&w);
    const bool captioned = (label && !label->text().isEmpty()) || (button && !button->text().isEmpty());
    // For a label or button, the size hint's width is what the caption needs on one line.
    if (captioned && w.sizeHint().width() > w.width())
        return nameOf(w) + "'s caption is cut (" + px(w.width(), w.sizeHint().width()) + ")";
    // A group box is judged by its minimum size hint instead, which the title sets the width of.
    if (box && !box->title().isEmpty() && box->minimumSizeHint().width() > box->width())
        return nameOf(w) + "'s title is cut (" + px(w.width(), box->minimumSizeHint().width()) + ")";
    return std::nullopt;
}

// The tab bars: every tab at its full width, no scroll arrows.
void tabFaults(QWidget& window, std::vector<std::string>& faults)
{
    for (QTabBar* bar : window.findChildren<QTabBar*>()) {
        if (!bar->isVisibleTo(&window) || bar->count() == 0) continue;
        // The fault names the bar's parent, such as its tab widget, unless that parent is the
        // window or missing; then it names the bar.
        const QWidget* owner = bar->parentWidget() && bar->parentWidget() != &window ? bar->parentWidget() : bar;
        // The size hint's width holds every tab at full width; a narrower bar has to cut tabs or
        // show scroll arrows.
        const int needed = bar->sizeHint().width();
        if (needed > bar->width())
            faults.push_back("the tabs of " + nameOf(*owner) + " are cut (" + px(bar->width(), needed) + ")");
    }
}

// The lists: every row as wide as its text, and the rows in view shown whole (a list scrolls a row at a
// time, so a row cut at the bottom stays cut).
void addListFaults(QWidget& window, std::vector<std::string>& faults)
{
    for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
        // A list that is part of another control, such as a combo box's popup, or that has no
        // model, is skipped.
        if (!view->isVisibleTo(&window) || partOfAControl(*view, window) || !view->model()) continue;
        const QRect port = view->viewport()->rect();
        // Only the top-level rows of the first column are checked.
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
            const QString text = index.data().toString();
            const std::string where =
                "row " + std::to_string(row) + " of " + nameOf(*view) + " (\"" + text.trimmed().toStdString() + "\")";
            const int wide = view->sizeHintForIndex(index).width();
            if (wide > port.width()) faults.push_back(where + " is cut at the right (" + px(port.width(), wide) + ")");
            const QRect r = view->visualRect(index);
            // This clamps the row to the viewport: a row at 100..119 (20 high) with the viewport
            // ending at 109 shows 10 of 20 px. A row wholly out of view gives top > bottom and is
            // not reported.
            const int top = std::max(r.top(), port.top()), bottom = std::min(r.bottom(), port.bottom());
            if (top <= bottom && bottom - top + 1 < r.height())
                faults.push_back(where + " shows in part (" + px(bottom - top + 1, r.height()) + " high)");
        }
    }
}

// The charts' labels: whole inside the chart (inside the plot when the plot clips them), clear of
// each other. Blank labels, and labels wholly off the chart, show nothing.
void chartFaults(QWidget& window, std::vector<std::string>& faults)
{
    for (controls::StripChart* chart : window.findChildren<controls::StripChart*>()) {
        if (!chart->isVisibleTo(&window)) continue;
        // Redrawn first so the labels' pixel positions match the chart's present size.
        chart->redraw();
        QCustomPlot& plot = *chart->plot();
        struct Shown {
            QString text;
            QRectF rect;
        };
        std::vector<Shown> shown;
        for (int i = 0; i < plot.itemCount(); ++i) {
            auto* item = qobject_cast<QCPItemText*>(plot.item(i));
            if (!item || !item->visible() || item->text().trimmed().isEmpty()) continue;
            // Normalized so a label whose corners come in reverse order still has a positive size.
            const QRectF rect = QRectF(item->topLeft->pixelPosition(), item->bottomRight->pixelPosition()).normalized();
            const QRectF room = item->clipToAxisRect() && item->clipAxisRect() ? QRectF(item->clipAxisRect()->rect())
                                                                               : QRectF(plot.rect());
            if (!room.intersects(rect)) continue;  // not shown at all
            if (!room.contains(rect))
                faults.push_back("label \"" + item->text().toStdString() + "\" of " + nameOf(*chart) +
                                 " is cut by the edge of the " + (room == QRectF(plot.rect()) ? "chart" : "plot"));
            shown.push_back({item->text(), rect});
        }
        // Every pair of shown labels is compared once; labels skipped above take no part.
        for (size_t a = 0; a < shown.size(); ++a)
            for (size_t b = a + 1; b < shown.size(); ++b)
                if (shown[a].rect.intersects(shown[b].rect))
                    faults.push_back("labels \"" + shown[a].text.toStdString() + "\" and \"" +
                                     shown[b].text.toStdString() + "\" of " + nameOf(*chart) + " overlap");
    }
}

}  // namespace

std::vector<std::string> layoutFaults(QWidget& window)
{
    std::vector<std::string> faults;
    const std::vector<QWidget*> controls = shownControls(window);
    for (QWidget* w : controls) {
        // The rectangle starts in the control's own coordinates and is moved into each parent's in
        // turn.
        QRect r(QPoint(0, 0), w->size());
        for (QWidget* p = w; p != &window; p = p->parentWidget()) {
            r.translate(p->pos());
            // After the move, r is in the parent's coordinates, so this checks it against the
            // parent's full area.
            if (!p->parentWidget()->rect().contains(r)) {
                faults.push_back(nameOf(*w) + " reaches out of " +
                                 (p->parentWidget()->objectName().isEmpty()
                                      ? std::string("its parent")
                                      : p->parentWidget()->objectName().toStdString()));
                // Only the first parent the control reaches out of is reported, so each control
                // gives at most one such fault.
                break;
            }
            r = r.intersected(p->parentWidget()->rect());
        }
    }
    for (QWidget* w : controls)
        if (auto fault = captionFault(*w)) faults.push_back(*fault);
    tabFaults(window, faults);
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            // Only controls with the same parent are compared.
            if (a->parentWidget() != b->parentWidget()) continue;
            // Both rectangles shrink by a pixel on each side, so an overlap of up to two pixels is
            // not reported: a at x 0..100 and b from x 99 become 1..99 and 100 on, which do not
            // meet.
            if (a->geometry().adjusted(1, 1, -1, -1).intersects(b->geometry().adjusted(1, 1, -1, -1)))
                faults.push_back(nameOf(*a) + " overlaps " + nameOf(*b));
        }
    addListFaults(window, faults);
    chartFaults(window, faults);
    return faults;
}

// Checks the list rows alone, with the same rules as in layoutFaults.
std::vector<std::string> listFaults(QWidget& window)
{
    std::vector<std::string> faults;
    addListFaults(window, faults);
    return faults;
}

}  // namespace qx::app::testing
