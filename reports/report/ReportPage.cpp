#include "report/ReportPage.h"

#include "SafeFile.h"
#include "TestPause.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTextLayout>

namespace lumetra::report {

namespace {

constexpr double kBandX = 38, kBandY = 38, kBandW = 718, kBandH = 1034;
constexpr double kAreaPoints = 10, kMinPoints = 8;

// The device's own font size for `points` on paper, under the painter's scale of DPI / 96.
QFont pageFont(double points, bool bold, const QPaintDevice* device)
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points * 96.0 / device->logicalDpiY());
    f.setBold(bold);
    return f;
}

PageElement label(const QString& name, double x, double y, double w, double h, double pt, bool bold = false,
                  int align = Qt::AlignLeft | Qt::AlignTop)
{
    return PageElement{name, QRectF(x, y, w, h), pt, bold, align, false};
}

PageElement area(const QString& name, double x, double y, double w, double h)
{
    return PageElement{name, QRectF(x, y, w, h), kAreaPoints, false, int(Qt::AlignLeft | Qt::AlignTop), true};
}

} // namespace

void loadClinic(ReportPageData& data, const QString& rootDir, const QString& name, const QString& address,
                const QString& cityState, const QString& phone)
{
    data.clinicName = name;
    data.clinicAddress = address;
    data.clinicCityState = cityState;
    data.clinicPhone = phone;
    const QString logo = rootDir + QStringLiteral("/LogoClinica.bmp");
    data.logo = QFileInfo::exists(logo) ? QImage(logo) : QImage();
}

QList<PageElement> pageLayout()
{
    // Label heights are one line of their font; the comments caption sits below the conclusion
    // area, which would otherwise cover it by 5 pixels.
    return {
        PageElement{QStringLiteral("imgLogo"), QRectF(14, 8, 100, 100), 0, false, int(Qt::AlignCenter),
                    false},
        label(QStringLiteral("lblNomeCli"), 127, 13, 425, 24, 14, true),
        label(QStringLiteral("lblEnderecoCli"), 127, 39, 425, 17, 10),
        label(QStringLiteral("lblCidadeEst"), 127, 57, 425, 17, 10),
        label(QStringLiteral("lblFone"), 127, 75, 425, 17, 10),
        PageElement{QStringLiteral("line1"), QRectF(9, 112, 705, 2), 0, false, 0, false},
        label(QStringLiteral("lblNomePac"), 14, 126, 440, 21, 14, true),
        label(QStringLiteral("lblResponsavel"), 14, 148, 98, 17, 10),
        label(QStringLiteral("lblNomeMed"), 114, 147, 345, 20, 12, true),
        label(QStringLiteral("lblDataHora"), 464, 144, 122, 17, 10),
        label(QStringLiteral("qrDataEmissao"), 589, 143, 120, 17, 10, true,
              int(Qt::AlignRight | Qt::AlignTop)),
        label(QStringLiteral("lblExames"), 14, 170, 63, 17, 10),
        label(QStringLiteral("qrExames"), 79, 170, 630, 17, 10),
        label(QStringLiteral("qrTipoMapa"), 14, 192, 690, 17, 10),
        PageElement{QStringLiteral("line2"), QRectF(10, 225, 705, 2), 0, false, 0, false},
        label(QStringLiteral("lblTitulo"), 10, 227, 705, 30, 18, true, int(Qt::AlignHCenter | Qt::AlignTop)),
        label(QStringLiteral("lblCE"), 15, 264, 300, 20, 12, true),
        area(QStringLiteral("qrCE"), 16, 287, 681, 89),
        label(QStringLiteral("lblOD"), 15, 384, 300, 20, 12, true),
        area(QStringLiteral("qrOD"), 16, 406, 681, 119),
        label(QStringLiteral("lblOS"), 15, 533, 300, 20, 12, true),
        area(QStringLiteral("qrOS"), 16, 553, 681, 119),
        label(QStringLiteral("lblCO"), 15, 685, 300, 20, 12, true),
        area(QStringLiteral("qrCO"), 16, 705, 681, 89),
        label(QStringLiteral("lblCM"), 15, 800, 300, 20, 12, true),
        area(QStringLiteral("qrCM"), 16, 833, 681, 89),
        label(QStringLiteral("lblAtenciosamente"), 591, 941, 118, 20, 12),
        label(QStringLiteral("lblNomeMed2"), 360, 993, 349, 20, 12, true, int(Qt::AlignRight | Qt::AlignTop)),
    };
}

QString overflowMessage(const QStringList& boxes)
{
    return QStringLiteral(
               "O texto da caixa %1 não cabe na página impressa, mesmo com a letra reduzida a 8 pontos. "
               "Abrevie o texto para que nada seja cortado.")
        .arg(boxes.join(QStringLiteral(", ")));
}

QStringList paintReportPage(QPainter& painter, const ReportPageData& d)
{
    QStringList overflow;
    const QPaintDevice* device = painter.device();
    painter.save();
    const double scale = device->logicalDpiX() / 96.0;
    painter.scale(scale, device->logicalDpiY() / 96.0);
    painter.translate(kBandX, kBandY);
    painter.setPen(Qt::black);

    const auto textOf = [&d](const QString& name) -> QString {
        if (name == QLatin1String("lblNomeCli"))
            return d.clinicName;
        if (name == QLatin1String("lblEnderecoCli"))
            return d.clinicAddress;
        if (name == QLatin1String("lblCidadeEst"))
            return d.clinicCityState;
        if (name == QLatin1String("lblFone"))
            return d.clinicPhone;
        if (name == QLatin1String("lblNomePac"))
            return d.patientName;
        if (name == QLatin1String("lblResponsavel"))
            return QStringLiteral("Responsável:");
        if (name == QLatin1String("lblNomeMed") || name == QLatin1String("lblNomeMed2"))
            return d.doctorName;
        if (name == QLatin1String("lblDataHora"))
            return QStringLiteral("Data/Hora Emissão:");
        if (name == QLatin1String("qrDataEmissao"))
            return d.emission;
        if (name == QLatin1String("lblExames"))
            return QStringLiteral("Exame(s):");
        if (name == QLatin1String("qrExames"))
            return d.examsLine;
        if (name == QLatin1String("qrTipoMapa"))
            return d.mapType;
        if (name == QLatin1String("lblTitulo"))
            return QStringLiteral("Laudo");
        if (name == QLatin1String("lblCE"))
            return boxCaption(Box::CE);
        if (name == QLatin1String("lblOD"))
            return boxCaption(Box::OD);
        if (name == QLatin1String("lblOS"))
            return boxCaption(Box::OS);
        if (name == QLatin1String("lblCO"))
            return boxCaption(Box::CO);
        if (name == QLatin1String("lblCM"))
            return d.boxes[int(Box::CM)].trimmed().isEmpty() ? QString() : boxCaption(Box::CM);
        if (name == QLatin1String("lblAtenciosamente"))
            return QStringLiteral("Atenciosamente");
        return {};
    };
    const auto boxOf = [](const QString& name) {
        if (name == QLatin1String("qrCE"))
            return Box::CE;
        if (name == QLatin1String("qrOD"))
            return Box::OD;
        if (name == QLatin1String("qrOS"))
            return Box::OS;
        if (name == QLatin1String("qrCO"))
            return Box::CO;
        return Box::CM;
    };

    for (const PageElement& e : pageLayout()) {
        if (e.name == QLatin1String("imgLogo")) {
            if (!d.logo.isNull()) {
                const QSizeF size = QSizeF(d.logo.size()).scaled(e.rect.size(), Qt::KeepAspectRatio);
                const QRectF target(e.rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
                painter.drawImage(target, d.logo);
            }
            continue;
        }
        if (e.name.startsWith(QLatin1String("line"))) {
            painter.fillRect(e.rect, Qt::black);
            continue;
        }
        if (!e.area) {
            const QString text = textOf(e.name);
            if (text.isEmpty())
                continue;
            painter.setFont(pageFont(e.points, e.bold, device));
            painter.drawText(e.rect, e.align | Qt::TextWordWrap, text);
            continue;
        }
        const Box box = boxOf(e.name);
        const QString text = d.boxes[int(box)].trimmed().isEmpty() ? QString() : d.boxes[int(box)];
        if (text.isEmpty())
            continue;
        double points = kAreaPoints;
        QFont font = pageFont(points, false, device);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        auto fits = [&](const QFont& f) {
            return QFontMetricsF(f, device).boundingRect(e.rect, flags, text).height() <=
                   e.rect.height() + 0.01;
        };
        while (!fits(font) && points > kMinPoints) {
            points -= 0.5;
            font = pageFont(points, false, device);
        }
        if (!fits(font))
            overflow << boxCaption(box);
        painter.setFont(font);
        painter.save();
        painter.setClipRect(e.rect);
        painter.drawText(e.rect, flags, text);
        painter.restore();
    }
    painter.restore();
    return overflow;
}

void setupPrinter(QPrinter& printer)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("Laudo"));
}

bool writeReportPdf(const ReportPageData& data, const QString& path, QStringList* overflow)
{
    // Written beside the target and renamed over it once whole: a print cut short (a kill, a
    // full disk) leaves the previous PDF as it was, never an empty one.
    QTemporaryFile temp(QFileInfo(path).absolutePath() + QStringLiteral("/.laudo-XXXXXX.pdf"));
    if (!temp.open())
        return false;
    temp.close();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(temp.fileName());
    setupPrinter(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QStringList boxes = paintReportPage(painter, data);
    const bool ok = painter.end();
    if (overflow)
        *overflow = boxes;
    if (!ok || QFileInfo(temp.fileName()).size() <= 0)
        return false;
    // The user's own file mode: a temporary is created owner-only.
    QFile::setPermissions(temp.fileName(), QFileInfo::exists(path) ? QFile::permissions(path)
                                                                    : QFile::ReadOwner | QFile::WriteOwner |
                                                                          QFile::ReadGroup | QFile::ReadOther);
    testPausePoint("laudo-pdf");
    if (!renameSynced(temp.fileName(), path))
        return false;
    temp.setAutoRemove(false);
    return true;
}

} // namespace lumetra::report
