#include "evalapp/mainwindow/main_tab.h"

#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "evalapp/link/program.h"
#include "evalapp/mainwindow/about_form.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"

namespace qx::app {

namespace {

// The picture of the tab: the evaluation board with its chip.
QPixmap boardPicture()
{
    QPixmap pixmap(160, 229);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient board(0, 0, 160, 229);
    board.setColorAt(0, QColor(0, 110, 70));
    board.setColorAt(1, QColor(0, 70, 45));
    p.fillRect(pixmap.rect(), board);
    p.setPen(QPen(QColor(200, 170, 60), 2));
    for (int y = 18; y < 229; y += 26) p.drawLine(8, y, 152, y + 10);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(25, 25, 25));
    p.drawRoundedRect(45, 80, 70, 70, 4, 4);
    p.setBrush(QColor(200, 200, 200));
    for (int i = 0; i < 6; ++i) {
        p.drawRect(37, 86 + i * 10, 8, 4);
        p.drawRect(115, 86 + i * 10, 8, 4);
    }
    p.setPen(QColor(235, 235, 235));
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(9);
    p.setFont(f);
    p.drawText(QRect(45, 80, 70, 70), Qt::AlignCenter, "QX3350");
    return pixmap;
}

}  // namespace

MainTab::MainTab(MainForm& form) : Handlers(form.linkCalls()), form_(form)
{
    setObjectName("MainTab");
    Picture1 = new QLabel(this);
    Picture1->setObjectName("Picture1");
    Picture1->setPixmap(boardPicture());
    Picture1->setFixedSize(160, 229);

    auto label = [this](const char* name, const QString& text) {
        auto* l = new ClickLabel(text, this);
        l->setObjectName(name);
        connect(l, &ClickLabel::MouseMove, this, [this] { form_.move_mouse_away(); });
        return l;
    };
    Label7 = label("Label7", "Evaluation ");
    Label8 = label("Label8", "Software");
    Label9 = label("Label9", "QX3350");
    Label10 = label("Label10", "Version:");
    Label11 = label("Label11", "1.03");
    Label12 = label("Label12", "Press F1 for Help.");
    QFont big = font();
    big.setPointSize(big.pointSize() + 10);
    big.setBold(true);
    for (QLabel* l : {Label7, Label8, Label9}) l->setFont(big);

    Command3 = new QPushButton("About", this);
    Command3->setObjectName("Command3");
    connect(Command3, &QPushButton::clicked, this, handler([this] { Command3_Click(); }));

    auto* texts = new QGridLayout;
    texts->addWidget(Label9, 0, 0, 1, 2);
    texts->addWidget(Label7, 1, 0, 1, 2);
    texts->addWidget(Label8, 2, 0, 1, 2);
    texts->addWidget(Label10, 3, 0);
    texts->addWidget(Label11, 3, 1);
    texts->addWidget(Label12, 4, 0, 1, 2);
    texts->addWidget(Command3, 5, 0);
    texts->setRowStretch(6, 1);
    texts->setColumnStretch(2, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Picture1, 0, Qt::AlignTop);
    layout->addSpacing(30);
    layout->addLayout(texts, 1);
}

void MainTab::Command3_Click() { form_.program().windows.open<frmAbout>(); }

}  // namespace qx::app
