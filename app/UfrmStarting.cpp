#include "UfrmStarting.h"

#include "PaintNow.h"
#include "Pictures.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace lumetra {

TfrmIniciando* frmIniciando = nullptr;

TfrmIniciando::TfrmIniciando(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmIniciando"));
    setWindowTitle(QStringLiteral("Iniciando . . ."));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(342, 178);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setStyleSheet(
        QStringLiteral("QFrame#pnlIniciando { background: #f4f8fb; border: 1px solid #1f4e79; }"));
    frame->setObjectName(QStringLiteral("pnlIniciando"));
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(18, 14, 18, 14);
    auto* title = new QLabel(QStringLiteral("<b>Lumetra</b> &mdash; Iniciando . . ."), frame);
    grid->addWidget(title, 0, 0, 1, 2);
    const char* texts[4] = {"Verificando a integridade do banco de dados.", "Iniciando o banco de dados.",
                            "Localizando os módulos instalados.", "Iniciando os módulos instalados."};
    for (int i = 0; i < 4; ++i) {
        m_ImgStep[i] = new QLabel(frame);
        m_ImgStep[i]->setObjectName(QStringLiteral("ImgStep%1").arg(i + 1));
        m_ImgStep[i]->setFixedSize(16, 16);
        m_ImgStep[i]->setPixmap(pictures::tick());
        // Step 1 is ticked from the start; the others when their step begins.
        m_ImgStep[i]->setVisible(i == 0);
        // Keep the row's place while the tick is hidden.
        QSizePolicy keep = m_ImgStep[i]->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        m_ImgStep[i]->setSizePolicy(keep);
        grid->addWidget(m_ImgStep[i], i + 1, 0);
        grid->addWidget(new QLabel(QString::fromUtf8(texts[i]), frame), i + 1, 1);
    }
    m_PBProgress = new QProgressBar(frame);
    m_PBProgress->setObjectName(QStringLiteral("PBProgress"));
    m_PBProgress->setRange(0, 100);
    m_PBProgress->setValue(0);
    m_PBProgress->setTextVisible(false);
    m_PBProgress->setFixedHeight(14);
    grid->addWidget(m_PBProgress, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
}

TfrmIniciando::~TfrmIniciando()
{
    if (frmIniciando == this)
        frmIniciando = nullptr;
}

QLabel* TfrmIniciando::stepTick(int step) const
{
    return step >= 1 && step <= 4 ? m_ImgStep[step - 1] : nullptr;
}

void SplashProgress::showSplash()
{
    if (!frmIniciando)
        frmIniciando = new TfrmIniciando(m_owner);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        frmIniciando->move(screen->geometry().center() - frmIniciando->rect().center());
    // Painted before the first step blocks the loop, or the splash stays black for its whole life.
    showAndPaintNow(*frmIniciando);
}

void SplashProgress::showTick(int step)
{
    if (frmIniciando) {
        if (QLabel* tick = frmIniciando->stepTick(step))
            tick->setVisible(true);
    }
}

void SplashProgress::setProgress(int percent)
{
    if (frmIniciando)
        frmIniciando->progressBar()->setValue(qBound(0, percent, 100));
}

void SplashProgress::advanceProgress(int percent)
{
    if (frmIniciando)
        setProgress(frmIniciando->progressBar()->value() + percent);
}

void SplashProgress::repaintNow()
{
    if (frmIniciando)
        paintNow(*frmIniciando);
}

void SplashProgress::closeSplash()
{
    // The reference goes at once, not when the window is freed: a start-up that runs again
    // before then must get a splash of its own.
    if (TfrmIniciando* splash = frmIniciando) {
        frmIniciando = nullptr;
        splash->close();
    }
}

} // namespace lumetra
