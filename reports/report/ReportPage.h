#pragma once
/// \file
/// The printed report: A4 portrait, 10 mm margins, one band of 718 x 1034 pixels (96 per inch)
/// per page holding every element, Arial (Liberation Sans, metric-compatible) throughout. The
/// first page is the text; the second, when the maps are printed, the map of each eye. One
/// painting function serves the preview, the printer and the PDF.

#include "report/ReportComposer.h"
#include "report/ReportText.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <array>

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace lumetra::report {

/// Device resolution of the printed and PDF pages: lines of one device pixel are 0.08 mm, and
/// the map pictures are drawn at this resolution.
constexpr int kPrintDpi = 300;

struct ReportPageData
{
    QString clinicName, clinicAddress, clinicCityState, clinicPhone;
    QImage logo; ///< the clinic logo (null: none)
    QString patientName;
    QString patientBirth; ///< as registered ("dd/MM/yyyy"); empty when not given
    int patientAge = -1;  ///< whole years at the exam; -1 when unknown
    QString doctorName;
    QString doctorCrm;                    ///< printed under the signature; empty when none
    QString emission;                     ///< "dd/MM/yyyy HH:mm:ss"
    QDate emissionDate;                   ///< the day of the emission (the PDF's name)
    QString examsLine;                    ///< right-eye text, two spaces, left-eye text
    QString mapType;                      ///< "Mapa Tipo Axial" / "Mapa Tipo Tangencial"
    std::array<QString, kBoxCount> boxes; ///< printed CE, OD, OS, CO and CM

    bool printMaps = true;         ///< the doctor's choice in the wizard
    MapKind map = MapKind::Axial;  ///< the report's map type
    std::array<EyeResult, 2> eyes; ///< right, left: the maps page
    double mapStep_D = 0;          ///< step of the maps' normalised scale; 0: chosen from the range

    /// The maps page is printed: chosen, and at least one eye has an exam.
    bool hasMapsPage() const;
    /// "Laudo - <patient> - dd/MM/yyyy": the PDF's title and the printer job's name.
    QString documentTitle() const;
    /// "Laudo <patient> yyyy-MM-dd.pdf", without the characters a file name cannot hold.
    QString suggestedFileName() const;
    /// "Nascimento: 05/03/1980 (46 anos no exame)"; empty when no birth date is registered.
    QString birthLine() const;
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

/// The elements of the text page's band in painting order (lines and the logo included).
QList<PageElement> pageLayout();

/// Paints the text page. The painter's device decides the scale (its logical DPI over 96).
/// Labels too long for their place shrink (to 7 pt), then wrap; text areas whose paragraph
/// does not fit shrink by half points down to 6 pt. Answers the captions of the boxes that
/// still do not fit ("Olho Direito", ...); those are clipped, so printing refuses them first.
QStringList paintReportPage(QPainter& painter, const ReportPageData& data);

/// Paints every page: the text page, then the maps page when there is one (a new page of the
/// device). Answers the boxes that do not fit, as paintReportPage.
QStringList paintReport(QPainter& painter, QPagedPaintDevice& device, const ReportPageData& data);

/// The boxes that would not fit on paper, measured at the print resolution.
QStringList overflowingBoxes(const ReportPageData& data);

/// A4 portrait, full page, kPrintDpi, the document title as the job's name.
void setupPrinter(QPrinter& printer, const ReportPageData& data);

/// Writes the report as PDF (A4, kPrintDpi) through a temporary file renamed over the target,
/// so a failure leaves any earlier file as it was. Title: documentTitle(); author: the clinic.
/// False when the file cannot be written (error: why). overflow receives the boxes that do not fit.
bool writeReportPdf(const ReportPageData& data, const QString& path, QStringList* overflow = nullptr,
                    QString* error = nullptr);

/// The message shown when boxes do not fit on paper.
QString overflowMessage(const QStringList& boxes);

} // namespace lumetra::report
