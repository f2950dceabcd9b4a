#include "platform/controls/spin_button.h"

#include <algorithm>

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/number_text.h"
#include "common/rounding.h"

namespace qx::controls {

SpinButton::SpinButton(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (auto* arrow : {up_, down_}) {
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setMinimumSize(8, 6);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(arrow);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { step(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
}

// The position is the whole number nearest the box's number (halves to even); a text without a
// number counts as 0. The stepped position is held within the range.
void SpinButton::step(int direction)
{
    if (!buddy_) return;
    const double number = numberOf(buddy_->text().toStdString());
    const double stepped = roundHalfEven(number) + double(direction) * increment_;
    const double held = std::clamp(stepped, double(std::min(min_, max_)), double(std::max(min_, max_)));
    buddy_->setText(QString::fromStdString(plainNumberText(held)));
}

}  // namespace qx::controls
