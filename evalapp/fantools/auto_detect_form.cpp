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

frmAutoDetect::frmAutoDetect(Program& program) : program_(program), detection_(program.link)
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
    detection_.idle = [] { host::processEvents(); };
}

void frmAutoDetect::hideWindow()
{
    // Taken off the screen in the middle (the program ends): the detection stops and restores.
    if (running_) detection_.cancel();
    hide();
}

void frmAutoDetect::disposeLater()
{
    if (running_) disposeWhenDone_ = true;
    else deleteLater();
}

void frmAutoDetect::mirror()
{
    ProgressBar1->setValue(static_cast<int>(std::lround(detection_.ProgressBar1 * kProgressScale)));
    ProgressBar2->setValue(static_cast<int>(std::lround(detection_.ProgressBar2 * kProgressScale)));
    lblPWMTest->setText(QString::fromStdString(detection_.lblPWMTest));
}

int16_t frmAutoDetect::Min_PWM(int16_t index)
{
    struct Running {
        frmAutoDetect& form;
        explicit Running(frmAutoDetect& f) : form(f) { form.running_ = true; }
        ~Running()
        {
            form.running_ = false;
            if (form.disposeWhenDone_) form.deleteLater();
        }
    } running(*this);
    const int16_t result = detection_.Min_PWM(index);
    mirror();
    return result;
}

void frmAutoDetect::closeEvent(QCloseEvent* event)
{
    if (running_) {
        // The detection ends at its next wait and restores the output; its caller unloads us.
        detection_.cancel();
        event->ignore();
        return;
    }
    event->accept();
    runHandler([this] { program_.windows.unload(kName); });
}

}  // namespace qx::app
