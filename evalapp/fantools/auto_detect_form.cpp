#include "evalapp/fantools/auto_detect_form.h"

#include <cmath>

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include "evalapp/link/program.h"
#include "evalapp/ui/handler_boundary.h"
#include "platform/host/host.h"

namespace qx::app {

namespace {

QProgressBar* makeBar(QWidget* parent, const char* name)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 100 * frmAutoDetect::kProgressScale);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

}  // namespace

frmAutoDetect::frmAutoDetect(Program& program) : QtProgramWindow(program.calls), detection_(program.link)
{
    setObjectName(kName);
    setWindowTitle("Automatic Parameter Detection");
    lblDetermine = new QLabel("Determining Minimum PWM ...", this);
    lblDetermine->setObjectName("lblDetermine");
    lblPresent = new QLabel("This process may take several minutes", this);
    lblPresent->setObjectName("lblPresent");
    auto* checking = new QLabel("Checking PWM =", this);
    lblPWMTest = new QLabel(this);
    lblPWMTest->setObjectName("lblPWMTest");
    ProgressBar1 = makeBar(this, "ProgressBar1");
    ProgressBar2 = makeBar(this, "ProgressBar2");

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblDetermine, 0, 0, 1, 2);
    grid->addWidget(lblPresent, 1, 0, 1, 2);
    grid->addWidget(checking, 2, 0);
    grid->addWidget(lblPWMTest, 2, 1);
    grid->addWidget(ProgressBar1, 3, 0, 1, 2);
    grid->addWidget(ProgressBar2, 4, 0, 1, 2);
    resize(340, 160);

    detection_.repaint = [this] {
        mirror();
        repaint();
    };
    // A step after a wait waits for a link call in progress like a user action; a cancel (the
    // window closed, the program ending) goes ahead of the actions that wait. The steps are this
    // window's handlers (its boxes are its own).
    detection_.runStep = [this](std::function<void()> step, bool urgent) {
        if (urgent) runUrgently(step);
        else runHandler(step);
    };
}

void frmAutoDetect::hideWindow()
{
    // Taken off the screen in the middle (the program ends): the detection stops and restores.
    if (running()) detection_.cancel();
    hide();
}

void frmAutoDetect::disposeLater()
{
    if (running()) disposeWhenDone_ = true;
    else deleteLater();
}

void frmAutoDetect::mirror()
{
    ProgressBar1->setValue(static_cast<int>(std::lround(detection_.ProgressBar1 * kProgressScale)));
    ProgressBar2->setValue(static_cast<int>(std::lround(detection_.ProgressBar2 * kProgressScale)));
    lblPWMTest->setText(QString::fromStdString(detection_.lblPWMTest));
}

void frmAutoDetect::start(int16_t index, MinPwmDetection::Finished finished)
{
    detection_.start(index, [this, finished = std::move(finished)](std::optional<int16_t> result) {
        mirror();
        if (finished) finished(result);
        if (disposeWhenDone_) deleteLater();
    });
}

void frmAutoDetect::closeEvent(QCloseEvent* event)
{
    if (running()) {
        // The detection ends at its next step and restores the output; its caller unloads us.
        detection_.cancel();
        event->ignore();
        return;
    }
    QtProgramWindow::closeEvent(event);
}

}  // namespace qx::app
