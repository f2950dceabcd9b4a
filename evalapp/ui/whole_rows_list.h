// A list box that shows whole rows only: the height under the last row that fits, which a row
// would fill only in part, stays empty, and the list scrolls a row at a time, so no row in view
// is ever cut at the bottom, at any size of the list or its font.
#pragma once

#include <QListWidget>

namespace qx::app {

class WholeRowsList : public QListWidget {
    Q_OBJECT
public:
    explicit WholeRowsList(QWidget* parent = nullptr);

protected:
    void updateGeometries() override;

private:
    void fitRows();

    int spare_ = 0;
};

}  // namespace qx::app
