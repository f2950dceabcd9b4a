#include "evalapp/mainwindow/visual_display_tab.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "evalapp/link/program.h"
#include "evalapp/mainwindow/form_controls.h"
#include "evalapp/mainwindow/main_form.h"
#include "platform/controls/gauge.h"
#include "platform/controls/lamp.h"
#include "platform/controls/panel.h"
#include "platform/controls/slider.h"
#include "platform/controls/strip_chart.h"

namespace qx::app {

namespace {

constexpr const char* kItemCaptions[VisualDisplayTab::kItems] = {
    "Local", "Remote1", "Remote2", "Fan1", "Fan2", "Fan3", "Fan4", "5V", "12V", "Vccp", "Vcc", "2.5V"};

QString indexed(const char* name, int index)
{
    return QString("%1(%2)").arg(name).arg(index);
}

// The items the design hides (5V, 12V, Vccp).
bool hiddenItem(int item)
{
    return item >= 7 && item <= 9;
}

// The Strip2 labels measured against axis 0; the others against axis 1.
bool onAxis0(int label)
{
    switch (label) {
    case 0: case 1: case 2: case 4: case 5: case 9: case 12: return true;
    default: return false;
    }
}

}  // namespace

VisualDisplayTab::VisualDisplayTab(MainForm& form) : form_(form)
{
    setObjectName("VisualDisplayTab");

    SSPanel1 = new controls::Panel(this);
    SSPanel1->setObjectName("SSPanel1");
    limits_gauge = new controls::Gauge(SSPanel1);
    limits_gauge->setObjectName("limits_gauge");
    limits_gauge->setToolTip("Drag the sliders to change the limits");
    {
        auto* col = new QVBoxLayout(SSPanel1);
        col->addWidget(limits_gauge);
    }

    SSPanel2 = new controls::Panel(this);
    SSPanel2->setObjectName("SSPanel2");
    {
        auto chart = [this](const char* name) {
            auto* c = new controls::StripChart(SSPanel2);
            c->setObjectName(name);
            c->setToolTip("Drag the arrows at the edges of this graph to zoom in and out");
            c->setMinimumSize(360, 220);
            return c;
        };
        Strip2 = chart("Strip2");
        Strip3 = chart("Strip3");
        Strip3->hide();
        auto* grid = new QGridLayout(SSPanel2);
        grid->addWidget(Strip2, 0, 0);
        grid->addWidget(Strip3, 0, 0);
    }

    // The PWM text panel and the slider panel share one place; one of them shows.
    auto* pwmArea = new QWidget(this);
    {
        pnlPWM = new controls::Panel(pwmArea);
        pnlPWM->setObjectName("pnlPWM");
        pnlPWM->Caption(" FanX  PWM");
        lblPWM = new QLabel("100%", pnlPWM);
        lblPWM->setObjectName("lblPWM");
        lblPWM->setAlignment(Qt::AlignCenter);
        QFont big = lblPWM->font();
        big.setPointSize(big.pointSize() + 6);
        big.setBold(true);
        lblPWM->setFont(big);
        auto* pwmCol = new QVBoxLayout(pnlPWM);
        pwmCol->addWidget(lblPWM);

        pnlSlider = new controls::Panel(pwmArea);
        pnlSlider->setObjectName("pnlSlider");
        analog_output_slider = new controls::Slider(pnlSlider);
        analog_output_slider->setObjectName("analog_output_slider");
        lblDutyCycle1 = new QLabel("(%)", pnlSlider);
        lblDutyCycle1->setObjectName("lblDutyCycle1");
        lblDutyCycle1->setAlignment(Qt::AlignCenter);
        auto* sliderCol = new QVBoxLayout(pnlSlider);
        sliderCol->addWidget(analog_output_slider, 1, Qt::AlignHCenter);
        sliderCol->addWidget(lblDutyCycle1);
        pnlSlider->hide();

        auto* grid = new QGridLayout(pwmArea);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(pnlPWM, 0, 0);
        grid->addWidget(pnlSlider, 0, 0);
        pwmArea->setMinimumWidth(110);
    }

    Command1 = new QPushButton("Easy Setup", this);
    Command1->setObjectName("Command1");
    Command1->setToolTip("Click for EasySetup");
    cmdViewEasy = new QPushButton("Setup Log...", this);
    cmdViewEasy->setObjectName("cmdViewEasy");

    auto* leftCol = new QVBoxLayout;
    leftCol->addWidget(buildSelectGraph());
    leftCol->addWidget(Command1);
    leftCol->addWidget(cmdViewEasy);
    leftCol->addStretch();

    auto* rightCol = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    top->addWidget(SSPanel1);
    top->addWidget(pwmArea);
    top->addWidget(buildZoneLabels());
    top->addStretch(1);
    rightCol->addLayout(top);
    rightCol->addWidget(SSPanel2, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(leftCol);
    layout->addLayout(rightCol, 1);

    for (controls::Panel* p : {SSPanel1, SSPanel2, SSPanel6})
        connect(p, &controls::Panel::MouseMove, this, [this] { form_.move_mouse_away(); });
}

QWidget* VisualDisplayTab::buildSelectGraph()
{
    SSPanel6 = new controls::Panel(this);
    SSPanel6->setObjectName("SSPanel6");
    auto* frame = new QGroupBox("Select Graph", SSPanel6);
    auto* grid = new QGridLayout(frame);
    for (int i = 0; i < kItems; ++i) {
        auto* item = new ClickLabel(kItemCaptions[i], frame);
        item->setObjectName(indexed("visualdisplaytext", i));
        item->setToolTip("Clicking will cause the bargraph to measure details of this parameter");
        item->setMargin(3);
        item->setMinimumWidth(90);
        setBackColour(*item, kColourWorkspace);
        visualdisplaytext[static_cast<size_t>(i)] = item;
        auto* lamp = new controls::Lamp(frame);
        lamp->setObjectName(indexed("SSPanel11", i));
        lamp->setToolTip("Interrupt Status: Green=OK, Red=Bad, Invisible=Disabled");
        SSPanel11[static_cast<size_t>(i)] = lamp;
        if (hiddenItem(i)) {
            item->hide();
            lamp->hide();
        }
        grid->addWidget(item, i, 0);
        grid->addWidget(lamp, i, 1);
    }
    auto* col = new QVBoxLayout(SSPanel6);
    col->addWidget(frame);
    return SSPanel6;
}

QWidget* VisualDisplayTab::buildZoneLabels()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    const char* zones[3] = {"Local", "Remote1", "Remote2"};
    auto label = [box](const QString& name, const QString& text) {
        auto* l = new QLabel(text, box);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        l->hide();
        return l;
    };
    lblTminName[0] = label(indexed("lblTminName", 0), "Top");
    lblTminName[1] = label(indexed("lblTminName", 1), "Tmin");
    grid->addWidget(lblTminName[0], 1, 0);
    grid->addWidget(lblTminName[1], 2, 0);
    for (int z = 0; z < 3; ++z) {
        lblChannel[static_cast<size_t>(z)] = label(indexed("lblChannel", z), zones[z]);
        lblTop[static_cast<size_t>(z)] = label(indexed("lblTop", z), {});
        lblTmin1[static_cast<size_t>(z)] = label(indexed("lblTmin1", z), {});
        for (QLabel* l : {lblTop[static_cast<size_t>(z)], lblTmin1[static_cast<size_t>(z)]}) {
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            l->setMinimumWidth(48);
        }
        grid->addWidget(lblChannel[static_cast<size_t>(z)], 0, z + 1);
        grid->addWidget(lblTop[static_cast<size_t>(z)], 1, z + 1);
        grid->addWidget(lblTmin1[static_cast<size_t>(z)], 2, z + 1);
    }
    grid->setRowStretch(3, 1);
    return box;
}

void VisualDisplayTab::showZoneLabels()
{
    for (auto* l : lblChannel) l->show();
    for (auto* l : lblTminName) l->show();
    for (auto* l : lblTmin1) l->show();
    for (auto* l : lblTop) l->show();
}

void VisualDisplayTab::Init_Strip_Markers()
{
    ProgramState& s = form_.program().state;
    for (int i = 0; i < Strip2->LabelCount() && i < static_cast<int>(s.Strip_Marker_Pos.size()); ++i) {
        const double position = Strip2->LabelPosition(i);
        const double min = onAxis0(i) ? 0.0 : Strip2->AxisMin(1);
        const double max = onAxis0(i) ? Strip2->AxisMax(0) : Strip2->AxisMax(1);
        // An empty axis range records 0.
        s.Strip_Marker_Pos[static_cast<size_t>(i)] = max != min ? static_cast<float>((position - min) / (max - min)) : 0.0f;
    }
}

}  // namespace qx::app
