#include "evalapp/ui/row_columns.h"

#include <algorithm>

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace qx::app {

RowColumns splitRowColumns(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool tab = text[i] == '\t';
        const bool blanks = text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ';
        if (!tab && !blanks) continue;
        qsizetype end = i;
        while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
        return {text.left(i), text.mid(end)};
    }
    return {text, {}};
}

void RowColumnsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const RowColumns columns = splitRowColumns(opt.text);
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
    painter->drawText(first, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, columns.first);
    if (secondX_ >= 0 && !columns.second.isEmpty()) {
        const int left = std::max(opt.rect.left() + secondX_, first.left());
        const QRect second(left, first.top(), std::max(0, first.right() - left), first.height());
        painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, columns.second);
    }
    painter->restore();
}

QSize RowColumnsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const RowColumns columns = splitRowColumns(opt.text);
    opt.text = columns.first;  // the hidden part asks for no room
    QSize size = QStyledItemDelegate::sizeHint(opt, index);
    if (secondX_ >= 0 && !columns.second.isEmpty())
        size.setWidth(std::max(size.width(), secondX_ + opt.fontMetrics.horizontalAdvance(columns.second) + 8));
    return size;
}

}  // namespace qx::app
