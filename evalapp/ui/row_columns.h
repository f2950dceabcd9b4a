// List rows whose text is made of parts joined by runs of blanks (or TABs): the Easy Setup Log's
// register and action, the device-search rows' visible text and the tag that Finish reads back,
// the register contents' name, address and value. The row keeps its whole text; the delegate
// draws the first part at the row's left and each later part at a fixed x (a column under a
// heading), or not at all.
#pragma once

#include <vector>

#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

class QLineEdit;

namespace qx::app {

// Splits at the first `separators` separators (TABs, runs of two or more blanks, and any mix of
// the two): at most separators + 1 parts, the last one the rest of the text.
QStringList splitRowColumns(const QString& text, int separators);

// Where a heading (a read-only line edit) draws its text from character `at` on, as an x in
// `target`'s coordinates (the viewport of the list under it).
int headingTextX(QLineEdit& heading, int at, const QWidget& target);

class RowColumnsDelegate final : public QStyledItemDelegate {
public:
    // secondColumnX: where the second part starts, from the left of the row; negative: the
    // second part is not drawn.
    RowColumnsDelegate(QObject* parent, int secondColumnX) : QStyledItemDelegate(parent), columnXs_{secondColumnX} {}
    // Rows of several parts: where each part after the first starts (negative: not drawn).
    RowColumnsDelegate(QObject* parent, std::vector<int> columnXs)
        : QStyledItemDelegate(parent), columnXs_(std::move(columnXs))
    {
    }
    void setSecondColumnX(int x) { columnXs_ = {x}; }
    void setColumnXs(std::vector<int> xs) { columnXs_ = std::move(xs); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::vector<int> columnXs_;
};

}  // namespace qx::app
