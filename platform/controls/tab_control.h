// Tab control: pages behind captioned tabs. The program reads and sets the tab in front, sets
// each tab's caption and enabled state, and hears Click when the user brings another tab to
// the front.
#pragma once

#include <QString>
#include <QTabWidget>

namespace qx::controls {

class TabControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TabControl(QWidget* parent = nullptr);

    // The tab in front, from 0; -1 while there is no tab.
    int Tab() const;
    // Brings a tab to the front (an enabled or a disabled one). Raises no Click.
    void Tab(int index);

    QString TabCaption(int index) const;
    void TabCaption(int index, const QString& caption);

    // A disabled tab cannot be chosen by the user. Disabling the tab in front leaves it in front.
    bool TabEnabled(int index) const;
    void TabEnabled(int index, bool enabled);

signals:
    // The user brought another tab to the front; the argument is the tab in front before.
    void Click(int previousTab);
    // The pointer moved over the tab strip.
    void MouseMove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onCurrentChanged(int index);

    int shown_ = -1;  // the tab in front as last seen
    bool settingByCode_ = false;
};

}  // namespace qx::controls
