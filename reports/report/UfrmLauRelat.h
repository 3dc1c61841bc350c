#pragma once
/// \file
/// TfrmLauRelat: the report on screen (print preview, opened at the page's width) and on a
/// printer or in a PDF, through the one painting function of ReportPage. The window and
/// lumetra-cli print through the same object.

#include "report/ReportPage.h"

#include <functional>

class QPrinter;
class QWidget;

namespace lumetra::report {

/// What a print did.
struct PrintOutcome
{
    bool printed = false; ///< the job went to the printer (or the PDF was written)
    QString message;      ///< what the user is told (empty when there is nothing to say)
    QString savedPdf;     ///< the PDF written when the printer could not take the job
};

class TfrmLauRelat
{
public:
    explicit TfrmLauRelat(ReportPageData data);

    const ReportPageData& data() const { return m_data; }

    /// The preview window, modally ("Vi&sualizar Impressão"), at the page's width.
    void preview(QWidget* parent);
    /// "&Imprimir": the print dialog, where the queue is chosen, when a printer is installed;
    /// otherwise the page is saved as PDF at a path asked with a save dialog (the patient and
    /// the date in its suggested name). Shows what happened; returns whether it printed.
    bool print(QWidget* parent);
    /// Prints to the named queue without a dialog. A queue that is missing or stopped is not
    /// sent the job: the report is written as PDF into fallbackDir instead (when given), and
    /// the message says both.
    PrintOutcome printTo(const QString& queue, const QString& fallbackDir = QString());

    /// Asks where to save the PDF (empty: cancelled); suggested: the proposed file name. Tests
    /// replace it.
    static std::function<QString(QWidget*, const QString& suggested)>& pdfPathChooser();
    /// Whether a printer is installed. Tests replace it.
    static std::function<bool()>& printerAvailable();
    /// Called with the preview dialog once it is up (tests take a screenshot, then close it).
    static std::function<void(QWidget*)>& previewHook();
    /// Where the fallback PDF goes by default when print() meets a printer that cannot print.
    void setFallbackDir(const QString& dir) { m_fallbackDir = dir; }

private:
    PrintOutcome printOn(QPrinter& printer, const QString& queue, const QString& fallbackDir);
    ReportPageData m_data;
    QString m_fallbackDir;
};

/// A file name in dir that does not exist yet: name, else "name (2)", "name (3)", ...
QString freshPath(const QString& dir, const QString& fileName);

} // namespace lumetra::report
