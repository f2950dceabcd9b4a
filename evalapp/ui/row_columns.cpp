/*
 * Splits a row's text into parts at tabs and blank runs, and draws or measures a list row with its
 * first part at the text's left and each later part at a fixed x from the row's left. The delegate
 * keeps one x per separator it looks for, so the number of xs bounds the number of parts. paint
 * and sizeHint split the same way, so the size hint covers what is drawn. headingTextX measures
 * such an x from where a heading's text stands at a given character.
 */
#include "evalapp/ui/row_columns.h"

#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>

namespace qx::app {

QStringList splitRowColumns(const QString& text, int separators)
{
    QStringList parts;
    qsizetype start = 0;
    // The loop stops once `separators` parts are cut, so the rest, blanks and tabs included, stays
    // whole in the last part; with 0 separators the whole text is one part. Example, separators 1:
    // "R1  ON\tx" is cut at the two blanks and gives "R1" and "ON\tx".
    for (qsizetype i = 0; i < text.size() && parts.size() < separators; ++i) {
        const bool tab = text[i] == '\t';
        // A single blank belongs to the text; only a pair or more counts, so "a b" stays one part.
        const bool blanks = text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ';
        if (!tab && !blanks) continue;
        qsizetype end = i;
        while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
        parts << text.mid(start, i - start);
        start = end;
        // The whole run is skipped: end is just past its last blank or tab, and the loop's ++i
        // lands on end.
        i = end - 1;
    }
    // Always appended, so parts[0] exists even for empty text, and a separator at the very end
    // leaves an empty last part.
    parts << text.mid(start);
    return parts;
}

int headingTextX(QLineEdit& heading, int at, const QWidget& target)
{
    // The cursor is moved only to ask where its rectangle lies at `at`, then put back, so the
    // edit's own cursor position is kept.
    const int saved = heading.cursorPosition();
    heading.setCursorPosition(at);
    const int x = heading.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    heading.setCursorPosition(saved);
    // Both points are mapped into their windows, so the difference is in target's coordinates even
    // when heading and target have different parents.
    return heading.mapTo(heading.window(), QPoint(x, 0)).x() - target.mapTo(target.window(), QPoint(0, 0)).x();
}

void RowColumnsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // parts has at most columnXs_.size() + 1 entries, so columnXs_[k - 1] below is always in
    // range.
    const QStringList parts = splitRowColumns(opt.text, static_cast<int>(columnXs_.size()));
    opt.text.clear();  // the panel, focus and selection only
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    const QPalette::ColorRole role = (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(QPalette::Active, role));
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    const QRect first = textRect.adjusted(margin, 0, 0, 0);
    painter->drawText(first, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts[0]);
    for (qsizetype k = 1; k < parts.size(); ++k) {
        const int x = columnXs_[static_cast<size_t>(k - 1)];
        // A negative x or an empty part draws nothing, the same rule sizeHint keeps.
        if (x < 0 || parts[k].isEmpty()) continue;
        // x counts from the row's left; a later part never starts left of the first part's text,
        // and its rectangle ends at that text's right, with a width never below 0.
        const int left = std::max(opt.rect.left() + x, first.left());
        const QRect part(left, first.top(), std::max(0, first.right() - left), first.height());
        painter->drawText(part, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts[k]);
    }
    painter->restore();
}

QSize RowColumnsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStringList parts = splitRowColumns(opt.text, static_cast<int>(columnXs_.size()));
    // The size of the first part alone: the parts not drawn ask for no room, and the drawn ones
    // for theirs at their columns.
    opt.text = parts[0];
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget);
    for (qsizetype k = 1; k < parts.size(); ++k) {
        const int x = columnXs_[static_cast<size_t>(k - 1)];
        if (x >= 0 && !parts[k].isEmpty())
            size.setWidth(std::max(size.width(), x + opt.fontMetrics.horizontalAdvance(parts[k]) + 8));
    }
    return size;
}

}  // namespace qx::app
