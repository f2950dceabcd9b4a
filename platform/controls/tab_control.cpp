/*
 * Lets the program set the front tab and tab states without raising Click. Each setter raises
 * settingByCode_ around its Qt call, and onCurrentChanged, connected in the constructor, reports
 * only the changes made while it is down. shown_ keeps the last front tab, so Click can carry the
 * tab that was in front before. An event filter on the tab bar turns pointer motion into
 * MouseMove.
 */
#include "platform/controls/tab_control.h"

#include <QEvent>
#include <QTabBar>

#include "platform/controls/checks.h"

namespace qx::controls {

TabControl::TabControl(QWidget* parent) : QTabWidget(parent)
{
    // Without mouse tracking the tab bar would get MouseMove events only while a button is held.
    tabBar()->setMouseTracking(true);
    tabBar()->installEventFilter(this);
    connect(this, &QTabWidget::currentChanged, this, &TabControl::onCurrentChanged);
}

int TabControl::Tab() const { return currentIndex(); }

void TabControl::Tab(int index)
{
    checkIndex(index, count(), "tab");
    settingByCode_ = true;
    setCurrentIndex(index);
    settingByCode_ = false;
}

QString TabControl::TabCaption(int index) const
{
    checkIndex(index, count(), "tab");
    return tabText(index);
}

void TabControl::TabCaption(int index, const QString& caption)
{
    checkIndex(index, count(), "tab");
    setTabText(index, caption);
}

bool TabControl::TabEnabled(int index) const
{
    checkIndex(index, count(), "tab");
    return isTabEnabled(index);
}

void TabControl::TabEnabled(int index, bool enabled)
{
    checkIndex(index, count(), "tab");
    const int front = currentIndex();
    settingByCode_ = true;
    setTabEnabled(index, enabled);
    // The tab bar moves away from a tab that becomes disabled; the tab in front stays.
    if (front >= 0 && currentIndex() != front) setCurrentIndex(front);
    settingByCode_ = false;
}

void TabControl::onCurrentChanged(int index)
{
    const int previous = shown_;
    shown_ = index;
    // shown_ is updated even for changes made from code, so a later user change reports the tab
    // that code put in front. Moving from no tab (-1), or to none, raises nothing.
    if (!settingByCode_ && previous >= 0 && index >= 0 && index != previous) emit Click(previous);
}

bool TabControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tabBar() && event->type() == QEvent::MouseMove) emit MouseMove();
    return QTabWidget::eventFilter(watched, event);
}

}  // namespace qx::controls
