// The first window of the program until the device-search wizard takes its place.
#pragma once

#include <QWidget>

namespace qx::app {

class StartupWindow : public QWidget {
public:
    explicit StartupWindow(QWidget* parent = nullptr);
};

}  // namespace qx::app
