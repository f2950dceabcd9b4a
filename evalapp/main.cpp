#include <QApplication>

#include "evalapp/mainwindow/startup_window.h"
#include "platform/host/qt/qt_host.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    qx::host::installQtServices();
    qx::app::StartupWindow window;
    window.show();
    return QApplication::exec();
}
