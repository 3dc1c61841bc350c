#pragma once
/// \file
/// The printed report page: A4 portrait, 10 mm margins, one band of 718 x 1034 pixels (96 per
/// inch) holding every element, Arial (Liberation Sans, metric-compatible) throughout. One
/// painting function serves the preview, the printer and the PDF.

#include "report/ReportText.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <array>

class QPainter;
class QPrinter;

namespace lumetra::report {

struct ReportPageData
{
    QString clinicName, clinicAddress, clinicCityState, clinicPhone;
    QImage logo; ///< the clinic logo (null: none)
    QString patientName;
    QString doctorName;
    QString emission;                     ///< "dd/MM/yy HH:mm:ss"
    QString examsLine;                    ///< right-eye text, two spaces, left-eye text
    QString mapType;                      ///< "Mapa Tipo Axial" / "Mapa Tipo Tangencial"
    std::array<QString, kBoxCount> boxes; ///< expanded CE, OD, OS, CO and CM as typed
};

/// Fills the clinic texts from the settings and the logo from "LogoClinica.bmp" in the data
/// root directory (left empty when the file is missing or unreadable).
void loadClinic(ReportPageData& data, const QString& rootDir, const QString& name, const QString& address,
                const QString& cityState, const QString& phone);

/// One element of the band: its rectangle (band pixels), font size (points, 0 for pictures and
/// lines), bold, alignment, and whether it is a fixed-size text area.
struct PageElement
{
    QString name;
    QRectF rect;
    double points = 0;
    bool bold = false;
    int align = 0; ///< Qt::Alignment flags
    bool area = false;
};

/// The elements of the band in painting order (lines and the logo included).
QList<PageElement> pageLayout();

/// Paints the page. The painter's device decides the scale (its logical DPI over 96). Text
/// areas whose paragraph does not fit shrink by half points down to 8 pt; the captions of the
/// boxes that still do not fit are answered ("Olho Direito", ...), and those boxes are clipped.
QStringList paintReportPage(QPainter& painter, const ReportPageData& data);

/// A4 portrait, full page, for the painter's coordinates to start at the paper's corner.
void setupPrinter(QPrinter& printer);

/// Prints the page to a PDF file through Qt Print Support. False when the file cannot be
/// written. overflow receives the boxes that do not fit.
bool writeReportPdf(const ReportPageData& data, const QString& path, QStringList* overflow = nullptr);

/// The message shown when boxes do not fit on paper.
QString overflowMessage(const QStringList& boxes);

} // namespace lumetra::report
