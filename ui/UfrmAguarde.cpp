/*
 * Builds a small frameless window with a picture and a bold caption, and shows it centred on the
 * primary screen. The constructor lays the widgets out once, so showNow has only to position and
 * paint them and can run again for each operation.
 */
#include "UfrmAguarde.h"

#include "PaintNow.h"
#include "Pictures.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

namespace lumetra {

TfrmAguarde* frmAguarde = nullptr;

TfrmAguarde::TfrmAguarde(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmAguarde"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(191, 62);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlAguarde"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setLineWidth(2);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 6, 12, 6);
    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("imgAguarde"));
    picture->setPixmap(pictures::wait());
    picture->setFixedSize(30, 30);
    auto* caption = new QLabel(QStringLiteral("Aguarde..."), panel);
    caption->setObjectName(QStringLiteral("lblAguarde"));
    caption->setAlignment(Qt::AlignCenter);
    QFont f = caption->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    caption->setFont(f);
    row->addWidget(picture);
    row->addWidget(caption, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
}

TfrmAguarde::~TfrmAguarde()
{
    // The pointer may refer to another instance by now, so it is cleared only when it still refers
    // to this one.
    if (frmAguarde == this)
        frmAguarde = nullptr;
}

void TfrmAguarde::showNow()
{
    // Without a primary screen the window keeps its position. On a 1920 × 1080 screen at the
    // origin the two centres are (959, 539) and (95, 30), so the top left corner goes to (864,
    // 509).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    showAndPaintNow(*this);
}

} // namespace lumetra
