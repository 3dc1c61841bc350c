// Opens one map module's window on a real X display and saves a screenshot of it, the way an
// operator sees it. Used by the screenshot test, one process per picture.
//
//   map_window_driver MODULE.so EXAM_PREFIX OUT.png
//
// The exam is loaded with TBMapOperation; the central capture is a drawing of its rings and
// the lateral capture a plain frame, so the window shows both image panels.
#include "ExamFixtures.h"

#include "ModuleStream.h"
#include "UBMapOperation.h"
#include "UBMapaDLL.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdio>

using namespace lumetra;

namespace {

QByteArray bmp(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

/// The Placido reflection as the central camera would show it: bright rings on a dark eye.
QImage centralImage(const TBMapOperation& exam)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(25, 20, 18));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const TMatrizAngAnel m = exam.matrizM();
    const TMatrizAng n = exam.aneisPorMeridiano();
    p.setPen(QPen(QColor(235, 235, 235), 1.6));
    for (int j = 1; j <= 32; j += 1) {
        QPolygonF ring;
        for (int i = 0; i < 360; ++i) {
            if (j > n[i])
                continue;
            const double a = maps::test::meridianAngle(i) * M_PI / 180.0;
            ring << QPointF(exam.centroX() + m[i][j] * std::cos(a), exam.centroY() - m[i][j] * std::sin(a));
        }
        p.drawPolygon(ring);
    }
    return image;
}

QImage lateralImage()
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(40, 40, 44));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(QColor(190, 160, 140));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(520, 240), 180, 180);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "uso: map_window_driver MODULO.so PREFIXO SAIDA.png\n");
        return 2;
    }
    const QString module = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);

    TBMapOperation exam;
    if (!exam.CarregaExame(prefix))
        return 3;
    UBMapaDLL mapa;
    if (!mapa.bind(module))
        return 4;

    const TMatrizAngAnel m = exam.matrizM(), d = exam.matrizD();
    const TMatrizAng n = exam.aneisPorMeridiano();
    const TAuxiliares aux = exam.auxiliares();
    ModuleStream central(bmp(centralImage(exam)));
    ModuleStream lateral(bmp(lateralImage()));
    ModuleStream patient;
    patient.writeLines({QStringLiteral("Maria da Silva"), QStringLiteral("0007"),
                        QStringLiteral("12.345.678-9"), QStringLiteral("Olho Direito"),
                        QStringLiteral("20/12/2026"), QStringLiteral("10:15:00"), QStringLiteral("Dr. Teste"),
                        QStringLiteral("0012"), QStringLiteral("97")});
    TInfosVK info = maps::test::deviceInfo();

    QWidget caller;
    caller.setWindowTitle(QStringLiteral("Navegador"));
    caller.resize(300, 200);
    caller.show();

    bool saved = false;
    QTimer::singleShot(1500, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            w->raise();
            const QRect g = w->frameGeometry();
            const QPixmap shot = w->screen()->grabWindow(0, g.x(), g.y(), g.width(), g.height());
            saved = shot.save(out, "PNG");
            w->close();
        }
    });
    mapa.ProcessaMapa(&caller, &central, &lateral, exam.centroX(), exam.centroY(), patient,
                      reinterpret_cast<const TLumetraMatrixRow*>(m.data()), n.data(),
                      reinterpret_cast<const TLumetraMatrixRow*>(d.data()), aux.data(), nullptr, info);
    mapa.release();
    return saved ? 0 : 5;
}
