#pragma once
/// \file
/// TfrmLauRelat: the report page on screen (print preview) and on paper or PDF, through the one
/// painting function of ReportPage.

#include "report/ReportPage.h"

#include <functional>

class QWidget;

namespace lumetra::report {

class TfrmLauRelat
{
public:
    explicit TfrmLauRelat(ReportPageData data);

    const ReportPageData& data() const { return m_data; }

    /// The preview window, modally ("Vi&sualizar Impressão").
    void preview(QWidget* parent);
    /// "&Imprimir": the print dialog when a printer is configured; otherwise the page is saved
    /// as PDF, at a path asked with a save dialog. Returns false when nothing was printed.
    bool print(QWidget* parent);

    /// Asks where to save the PDF (empty: cancelled). Tests replace it.
    static std::function<QString(QWidget*)>& pdfPathChooser();
    /// Whether a printer is configured. Tests replace it.
    static std::function<bool()>& printerAvailable();
    /// Called with the preview dialog once it is up (tests take a screenshot, then close it).
    static std::function<void(QWidget*)>& previewHook();

private:
    void warnOverflow(const QStringList& boxes) const;
    ReportPageData m_data;
};

} // namespace lumetra::report
