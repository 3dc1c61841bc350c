#include "report/ReportPage.h"

#include "report/ReportPagePaint.h"

#include "SafeFile.h"
#include "TestPause.h"
#include <QBuffer>

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextLayout>

namespace lumetra::report {

namespace {

constexpr double kAreaPoints = 10, kMinAreaPoints = 6, kMinLabelPoints = 7;

PageElement label(const QString& name, double x, double y, double w, double h, double pt, bool bold = false,
                  int align = Qt::AlignLeft | Qt::AlignTop)
{
    return PageElement{name, QRectF(x, y, w, h), pt, bold, align, false};
}

PageElement area(const QString& name, double x, double y, double w, double h)
{
    return PageElement{name, QRectF(x, y, w, h), kAreaPoints, false, int(Qt::AlignLeft | Qt::AlignTop), true};
}

Box boxOf(const QString& name)
{
    if (name == QLatin1String("qrCE"))
        return Box::CE;
    if (name == QLatin1String("qrOD"))
        return Box::OD;
    if (name == QLatin1String("qrOS"))
        return Box::OS;
    if (name == QLatin1String("qrCO"))
        return Box::CO;
    return Box::CM;
}

QString textOf(const ReportPageData& d, const QString& name)
{
    static const QHash<QString, QString> fixed = {
        {QStringLiteral("lblResponsavel"), QStringLiteral("Responsável:")},
        {QStringLiteral("lblDataHora"), QStringLiteral("Data/Hora Emissão:")},
        {QStringLiteral("lblExames"), QStringLiteral("Exame(s):")},
        {QStringLiteral("lblTitulo"), QStringLiteral("Laudo")},
        {QStringLiteral("lblCE"), boxCaption(Box::CE)},
        {QStringLiteral("lblOD"), boxCaption(Box::OD)},
        {QStringLiteral("lblOS"), boxCaption(Box::OS)},
        {QStringLiteral("lblCO"), boxCaption(Box::CO)},
        {QStringLiteral("lblAtenciosamente"), QStringLiteral("Atenciosamente")},
    };
    if (const auto it = fixed.constFind(name); it != fixed.constEnd())
        return *it;
    const QHash<QString, const QString*> fields = {
        {QStringLiteral("lblNomeCli"), &d.clinicName},
        {QStringLiteral("lblEnderecoCli"), &d.clinicAddress},
        {QStringLiteral("lblCidadeEst"), &d.clinicCityState},
        {QStringLiteral("lblFone"), &d.clinicPhone},
        {QStringLiteral("lblNomePac"), &d.patientName},
        {QStringLiteral("lblNomeMed"), &d.doctorName},
        {QStringLiteral("lblNomeMed2"), &d.doctorName},
        {QStringLiteral("qrDataEmissao"), &d.emission},
        {QStringLiteral("qrExames"), &d.examsLine},
        {QStringLiteral("qrTipoMapa"), &d.mapType},
    };
    if (const auto it = fields.constFind(name); it != fields.constEnd())
        return **it;
    if (name == QLatin1String("lblNascimento"))
        return d.birthLine();
    if (name == QLatin1String("lblCRM"))
        return d.doctorCrm.isEmpty() ? QString() : QStringLiteral("CRM ") + d.doctorCrm;
    if (name == QLatin1String("lblCM"))
        return d.boxes[int(Box::CM)].trimmed().isEmpty() ? QString() : boxCaption(Box::CM);
    return {};
}

// The size a text area's paragraph is set in: the largest, by half points from 10 pt, at which
// it fits its area; fits false when even the smallest does not.
double areaPoints(const QString& text, const QRectF& rect, const QPaintDevice* device, bool& fits)
{
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    double points = kAreaPoints;
    for (;; points -= 0.5) {
        fits =
            QFontMetricsF(pageFont(points, false, device), device).boundingRect(rect, flags, text).height() <=
            rect.height() + 0.01;
        if (fits || points <= kMinAreaPoints)
            return points;
    }
}

QString printedBox(const ReportPageData& d, Box box)
{
    return d.boxes[int(box)].trimmed().isEmpty() ? QString() : d.boxes[int(box)];
}

} // namespace

QFont pageFont(double points, bool bold, const QPaintDevice* device)
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points * 96.0 / device->logicalDpiY());
    f.setBold(bold);
    return f;
}

void drawFittedLabel(QPainter& painter, const QRectF& rect, const QString& text, double points, bool bold,
                     int align)
{
    const QPaintDevice* device = painter.device();
    // One line at the largest size that fits the width; then wrapped lines at the largest size
    // that fits the height; a text that fits neither is wrapped at the smallest size and may
    // reach below its place rather than lose a word.
    for (double pt = points; pt >= kMinLabelPoints - 0.01; pt -= 0.5) {
        const QFont f = pageFont(pt, bold, device);
        if (QFontMetricsF(f, device).horizontalAdvance(text) <= rect.width()) {
            painter.setFont(f);
            painter.drawText(rect, align | Qt::TextSingleLine, text);
            return;
        }
    }
    const int flags = align | Qt::TextWordWrap;
    double pt = points;
    for (; pt > kMinLabelPoints; pt -= 0.5)
        if (QFontMetricsF(pageFont(pt, bold, device), device).boundingRect(rect, flags, text).height() <=
            rect.height() + 0.01)
            break;
    painter.setFont(pageFont(pt, bold, device));
    painter.drawText(QRectF(rect.topLeft(), QSizeF(rect.width(), 1e4)), flags, text);
}

void setBandTransform(QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    painter.scale(device->logicalDpiX() / 96.0, device->logicalDpiY() / 96.0);
    painter.translate(kBandX, kBandY);
}

void paintElements(QPainter& painter, const ReportPageData& d,
                   const std::function<bool(const QString&)>& which, const QString& title)
{
    for (const PageElement& e : pageLayout()) {
        if (e.area || !which(e.name))
            continue;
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
        const QString text =
            e.name == QLatin1String("lblTitulo") && !title.isEmpty() ? title : textOf(d, e.name);
        if (!text.isEmpty())
            drawFittedLabel(painter, e.rect, text, e.points, e.bold, e.align);
    }
}

bool isHeaderElement(const QString& name)
{
    static const QStringList header = {
        QStringLiteral("imgLogo"),      QStringLiteral("lblNomeCli"),    QStringLiteral("lblEnderecoCli"),
        QStringLiteral("lblCidadeEst"), QStringLiteral("lblFone"),       QStringLiteral("line1"),
        QStringLiteral("lblNomePac"),   QStringLiteral("lblNascimento"), QStringLiteral("lblResponsavel"),
        QStringLiteral("lblNomeMed"),   QStringLiteral("lblDataHora"),   QStringLiteral("qrDataEmissao"),
        QStringLiteral("lblExames"),    QStringLiteral("qrExames"),      QStringLiteral("qrTipoMapa"),
        QStringLiteral("line2"),        QStringLiteral("lblTitulo")};
    return header.contains(name);
}

bool isSignatureElement(const QString& name)
{
    return name == QLatin1String("lblAtenciosamente") || name == QLatin1String("lblNomeMed2") ||
           name == QLatin1String("lblCRM");
}

bool ReportPageData::hasMapsPage() const
{
    return printMaps && (eyes[0].examCode != -1 || eyes[1].examCode != -1);
}

QString ReportPageData::documentTitle() const
{
    const QDate day = emissionDate.isValid() ? emissionDate : QDate::currentDate();
    return QStringLiteral("Laudo - %1 - %2")
        .arg(patientName.simplified(), day.toString(QStringLiteral("dd/MM/yyyy")));
}

QString ReportPageData::suggestedFileName() const
{
    const QDate day = emissionDate.isValid() ? emissionDate : QDate::currentDate();
    QString name = QStringLiteral("Laudo %1 %2")
                       .arg(patientName.simplified(), day.toString(QStringLiteral("yyyy-MM-dd")));
    static const QRegularExpression unfit(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"));
    name.replace(unfit, QStringLiteral("_"));
    return name.simplified() + QStringLiteral(".pdf");
}

QString ReportPageData::birthLine() const
{
    if (patientBirth.isEmpty())
        return {};
    QString line = QStringLiteral("Nascimento: ") + patientBirth;
    if (patientAge >= 0)
        line += patientAge == 1 ? QStringLiteral(" (1 ano no exame)")
                                : QStringLiteral(" (%1 anos no exame)").arg(patientAge);
    return line;
}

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
        label(QStringLiteral("lblNascimento"), 464, 126, 245, 17, 10, false,
              int(Qt::AlignRight | Qt::AlignTop)),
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
        label(QStringLiteral("lblCRM"), 360, 1013, 349, 17, 10, false, int(Qt::AlignRight | Qt::AlignTop)),
    };
}

QString overflowMessage(const QStringList& boxes)
{
    return QStringLiteral(
               "O texto da caixa %1 não cabe na página impressa, mesmo com a letra reduzida a 6 pontos. "
               "Abrevie o texto para que nada seja cortado.")
        .arg(boxes.join(QStringLiteral(", ")));
}

QStringList paintReportPage(QPainter& painter, const ReportPageData& d)
{
    QStringList overflow;
    const QPaintDevice* device = painter.device();
    painter.save();
    setBandTransform(painter);
    painter.setPen(Qt::black);
    paintElements(
        painter, d, [](const QString&) { return true; }, QString());
    for (const PageElement& e : pageLayout()) {
        if (!e.area)
            continue;
        const Box box = boxOf(e.name);
        const QString text = printedBox(d, box);
        if (text.isEmpty())
            continue;
        bool fits = false;
        const double points = areaPoints(text, e.rect, device, fits);
        if (!fits)
            overflow << boxCaption(box);
        painter.setFont(pageFont(points, false, device));
        painter.save();
        painter.setClipRect(e.rect);
        painter.drawText(e.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        painter.restore();
    }
    painter.restore();
    return overflow;
}

QStringList paintReport(QPainter& painter, QPagedPaintDevice& device, const ReportPageData& data)
{
    const QStringList overflow = paintReportPage(painter, data);
    if (data.hasMapsPage()) {
        device.newPage();
        paintMapsPage(painter, data);
    }
    return overflow;
}

QStringList overflowingBoxes(const ReportPageData& data)
{
    // Fonts measure at the device's resolution: a small picture that claims the print one.
    QImage probe(8, 8, QImage::Format_RGB32);
    probe.setDotsPerMeterX(int(kPrintDpi / 0.0254 + 0.5));
    probe.setDotsPerMeterY(int(kPrintDpi / 0.0254 + 0.5));
    QStringList overflow;
    for (const PageElement& e : pageLayout()) {
        if (!e.area)
            continue;
        const QString text = printedBox(data, boxOf(e.name));
        if (text.isEmpty())
            continue;
        bool fits = false;
        areaPoints(text, e.rect, &probe, fits);
        if (!fits)
            overflow << boxCaption(boxOf(e.name));
    }
    return overflow;
}

void setupPrinter(QPrinter& printer, const ReportPageData& data)
{
    printer.setResolution(kPrintDpi);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setColorMode(QPrinter::Color);
    printer.setDocName(data.documentTitle());
    printer.setCreator(QStringLiteral("Lumetra"));
}

bool writeReportPdf(const ReportPageData& data, const QString& path, QStringList* overflow, QString* error)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kPrintDpi);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(data.documentTitle());
        pdf.setCreator(QStringLiteral("Lumetra"));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            if (error)
                *error = QStringLiteral("o documento PDF não pôde ser iniciado");
            return false;
        }
        const QStringList boxes = paintReport(painter, pdf, data);
        painter.end();
        if (overflow)
            *overflow = boxes;
    }
    bytes = withPdfInfo(bytes, data.documentTitle(), data.clinicName);
    testPausePoint("laudo-pdf");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace lumetra::report
