#include "platform/host/qt/qt_host.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QApplication>
#include <QTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QStringList>

#include "platform/host/host.h"

namespace qx::host {

int widthForTitle(const QString& title)
{
    // Window frames draw their title in a bold face, somewhat larger than the dialog's text; the
    // icon and the close, minimise and maximise buttons take about 150 px.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    return QFontMetrics(font).horizontalAdvance(title) + 150;
}

std::unique_ptr<QMessageBox> makeMessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                                            QWidget* parent)
{
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    if (icon == MsgIcon::Critical) qicon = QMessageBox::Critical;
    if (icon == MsgIcon::Exclamation) qicon = QMessageBox::Warning;
    auto box = std::make_unique<QMessageBox>(qicon, QString::fromStdString(title), QString::fromStdString(text),
                                             QMessageBox::Ok, parent);
    // The box sizes itself to its text; a spacer across its grid keeps it wide enough for the title.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(widthForTitle(box->windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

QStringList qtNameFilters(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        const QString shown = " (" + patterns.simplified() + ")";
        // The dialog shows a filter as it is given: a description that names its patterns already
        // gets them once, not twice.
        out << (description.endsWith(shown.trimmed()) ? description : description + shown);
    }
    return out;
}

std::unique_ptr<QFileDialog> makeFileDialog(const FileDialogRequest& request, QWidget* parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent, QString::fromStdString(request.title),
                                                QString::fromStdString(request.fileName));
    dialog->setNameFilters(qtNameFilters(request.filter));
    if (request.kind == FileDialogRequest::Kind::Open) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
    }
    return dialog;
}

namespace {

class QtMessageLoop final : public MessageLoop {
public:
    void processEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
};

QWidget* ownerOf(const OwnerWindow& owner)
{
    QWidget* window = owner ? owner() : nullptr;
    return window ? window : QApplication::activeWindow();
}

// Runs a box or dialog its owner holds as a child: should the owner go while it is up, the dialog
// went with it and counts as cancelled.
template <class Dialog>
int execOwned(std::unique_ptr<Dialog>& dialog)
{
    const QPointer<Dialog> alive(dialog.get());
    const int result = dialog->exec();
    if (alive) return result;
    dialog.release();
    return QDialog::Rejected;
}

class QtMessageBox final : public MessageBoxService {
public:
    void show(const std::string& text, const std::string& title, MsgIcon icon) override
    {
        std::unique_ptr<QMessageBox> box = makeMessageBox(text, title, icon, ownerOf(owner));
        execOwned(box);
    }
    OwnerWindow owner;
};

class QtFileDialog final : public FileDialogService {
public:
    FileDialogResult show(const FileDialogRequest& request) override
    {
        std::unique_ptr<QFileDialog> dialog = makeFileDialog(request, ownerOf(owner));
        if (execOwned(dialog) != QDialog::Accepted) return {};
        const QString chosen = dialog->selectedFiles().value(0);
        if (chosen.isEmpty()) return {};
        return {false, chosen.toStdString()};
    }
    OwnerWindow owner;
};

// Single-shot precise timers of the Qt event loop; the loop blocks until the next one is due.
class QtTimers final : public Timers {
public:
    uint64_t callAfter(double seconds, std::function<void()> fn) override
    {
        const uint64_t id = next_++;
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, fn = std::move(fn)] {
            const auto it = timers_.find(id);
            if (it == timers_.end()) return;
            it->second->deleteLater();
            timers_.erase(it);
            fn();
        });
        timers_.emplace(id, timer);
        timer->start(static_cast<int>(std::clamp(std::ceil(seconds * 1000.0), 0.0, 2.0e9)));
        return id;
    }
    void cancel(uint64_t id) override
    {
        const auto it = timers_.find(id);
        if (it == timers_.end()) return;
        it->second->stop();
        it->second->deleteLater();
        timers_.erase(it);
    }

private:
    std::map<uint64_t, QTimer*> timers_;
    uint64_t next_ = 1;
};

}  // namespace

void installQtServices(OwnerWindow owner)
{
    static QtMessageLoop loop;
    static QtMessageBox box;
    static QtFileDialog dialog;
    static QtTimers timers;
    box.owner = owner;
    dialog.owner = std::move(owner);
    Services& s = services();
    s.timers = &timers;
    s.messageLoop = &loop;
    s.messageBox = &box;
    s.fileDialog = &dialog;
}

}  // namespace qx::host
