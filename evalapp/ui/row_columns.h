// List rows whose text is made of two parts joined by a run of blanks (or a TAB): the Easy Setup
// Log's register and action, the device-search rows' visible text and the tag that Finish reads
// back. The row keeps its whole text; the delegate draws the first part at the row's left and
// the second part at a fixed x (a column under a heading), or not at all.
#pragma once

#include <QString>
#include <QStyledItemDelegate>

namespace qx::app {

struct RowColumns {
    QString first;   // the text before the separator
    QString second;  // the text after it (empty when the row has no separator)
};

// Splits at the first TAB or run of two or more blanks.
RowColumns splitRowColumns(const QString& text);

class RowColumnsDelegate final : public QStyledItemDelegate {
public:
    // secondColumnX: where the second part starts, from the left of the row; negative: the
    // second part is not drawn.
    RowColumnsDelegate(QObject* parent, int secondColumnX) : QStyledItemDelegate(parent), secondX_(secondColumnX) {}
    void setSecondColumnX(int x) { secondX_ = x; }
    int secondColumnX() const { return secondX_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int secondX_;
};

}  // namespace qx::app
