#include "platform/host/qt/qt_host.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "platform/host/host.h"

namespace qx::host {

namespace {

class QtMessageLoop final : public MessageLoop {
public:
    void processEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
};

class QtMessageBox final : public MessageBoxService {
public:
    void show(const std::string& text, const std::string& title, MsgIcon icon) override
    {
        QMessageBox::Icon qicon = QMessageBox::NoIcon;
        if (icon == MsgIcon::Critical) qicon = QMessageBox::Critical;
        if (icon == MsgIcon::Exclamation) qicon = QMessageBox::Warning;
        QMessageBox box(qicon, QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    }
};

// "Text files (*.txt)|*.txt|All|*.*" becomes Qt's ";;"-separated filter list.
QString qtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out << parts[i] + " (" + patterns + ")";
    }
    return out.join(";;");
}

class QtFileDialog final : public FileDialogService {
public:
    FileDialogResult show(const FileDialogRequest& request) override
    {
        const QString title = QString::fromStdString(request.title);
        const QString name = QString::fromStdString(request.fileName);
        const QString filter = qtFilter(request.filter);
        QWidget* parent = QApplication::activeWindow();
        const QString chosen = request.kind == FileDialogRequest::Kind::Open
                                   ? QFileDialog::getOpenFileName(parent, title, name, filter)
                                   : QFileDialog::getSaveFileName(parent, title, name, filter);
        if (chosen.isEmpty()) return {};
        return {false, chosen.toStdString()};
    }
};

}  // namespace

void installQtServices()
{
    static QtMessageLoop loop;
    static QtMessageBox box;
    static QtFileDialog dialog;
    Services& s = services();
    s.messageLoop = &loop;
    s.messageBox = &box;
    s.fileDialog = &dialog;
}

}  // namespace qx::host
