// The capture window: the operator sees the live picture and captures or cancels.
#include "CaptureSession.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lumetra::capture {

namespace {

QImage toQImage(const sim::GrayImage& image)
{
    QImage out(image.width, image.height, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height; ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < image.width; ++x)
            row[x] = uchar(std::clamp(std::lround(image.at(x, y)), 0L, 255L));
    }
    return out;
}

} // namespace

bool runCaptureDialog(QWidget* parent, const QString& caption, const CaptureSetup& setup,
                      const TInfosVK& info, int captures)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmCaptura"));
    dialog.setWindowTitle(caption);
    dialog.setModal(true);

    auto* preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("imgPreview"));
    preview->setFixedSize(640, 480);
    auto* status = new QLabel(&dialog);
    status->setObjectName(QStringLiteral("lblStatus"));
    status->setText(captures > 1
                        ? QStringLiteral("Posicione o paciente: serão feitas %1 capturas.").arg(captures)
                        : QStringLiteral("Posicione o paciente e pressione Capturar."));
    auto* capture = new QPushButton(QStringLiteral("Capturar"), &dialog);
    capture->setObjectName(QStringLiteral("btnCapturar"));
    capture->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), &dialog);
    cancel->setObjectName(QStringLiteral("btnCancelar"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status, 1);
    buttons->addWidget(capture);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(preview);
    layout->addLayout(buttons);

    // Live picture: a fresh frame of the camera every moment while the window is up.
    auto refresh = [&]() {
        preview->setPixmap(QPixmap::fromImage(toQImage(renderPreview(setup, freshSeed()))));
    };
    refresh();
    QTimer live;
    live.setInterval(700);
    QObject::connect(&live, &QTimer::timeout, &dialog, refresh);
    live.start();

    QObject::connect(capture, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (info.AutoCapture) {
        status->setText(
            QStringLiteral("Captura automática em %1 ms.").arg(std::max(0, info.AutoCaptureDelay)));
        QTimer::singleShot(std::max(0, info.AutoCaptureDelay), &dialog, &QDialog::accept);
    }
    return dialog.exec() == QDialog::Accepted;
}

} // namespace lumetra::capture
