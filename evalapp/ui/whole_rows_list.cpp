#include "evalapp/ui/whole_rows_list.h"

namespace qx::app {

WholeRowsList::WholeRowsList(QWidget* parent) : QListWidget(parent)
{
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setUniformItemSizes(true);
    // The strip under the rows looks like the rest of the list's empty space.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void WholeRowsList::updateGeometries()
{
    QListWidget::updateGeometries();
    fitRows();
}

void WholeRowsList::fitRows()
{
    if (count() == 0) return;
    const int row = sizeHintForRow(0);
    if (row <= 0) return;
    // The height the rows may take: the viewport's with the strip given back.
    const int spare = (viewport()->height() + spare_) % row;
    if (spare == spare_) return;
    spare_ = spare;
    setViewportMargins(0, 0, 0, spare_);
}

}  // namespace qx::app
