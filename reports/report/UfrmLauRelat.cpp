#include "report/UfrmLauRelat.h"

#include "MessageService.h"

#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

namespace lumetra::report {

TfrmLauRelat::TfrmLauRelat(ReportPageData data) : m_data(std::move(data)) {}

std::function<QString(QWidget*)>& TfrmLauRelat::pdfPathChooser()
{
    static std::function<QString(QWidget*)> chooser = [](QWidget* parent) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Salvar laudo em PDF"),
                                            QDir::homePath() + QStringLiteral("/Laudo.pdf"),
                                            QStringLiteral("Documento PDF (*.pdf)"));
    };
    return chooser;
}

std::function<bool()>& TfrmLauRelat::printerAvailable()
{
    static std::function<bool()> available = [] { return !QPrinterInfo::availablePrinterNames().isEmpty(); };
    return available;
}

std::function<void(QWidget*)>& TfrmLauRelat::previewHook()
{
    static std::function<void(QWidget*)> hook;
    return hook;
}

void TfrmLauRelat::warnOverflow(const QStringList& boxes) const
{
    if (!boxes.isEmpty())
        showMessage(overflowMessage(boxes), QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
}

void TfrmLauRelat::preview(QWidget* parent)
{
    QPrinter printer(QPrinter::ScreenResolution);
    setupPrinter(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Laudo"));
    QStringList overflow;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this, &overflow](QPrinter* p) {
        QPainter painter(p);
        overflow = paintReportPage(painter, m_data);
    });
    if (previewHook())
        QTimer::singleShot(0, &dialog, [&dialog] { previewHook()(&dialog); });
    dialog.exec();
    warnOverflow(overflow);
}

bool TfrmLauRelat::print(QWidget* parent)
{
    QStringList overflow;
    if (printerAvailable()()) {
        QPrinter printer(QPrinter::HighResolution);
        setupPrinter(printer);
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        QPainter painter;
        if (!painter.begin(&printer)) {
            showMessage(QStringLiteral("Não foi possível imprimir o laudo."), QStringLiteral("Erro"),
                        MsgButtons::Ok, MsgIcon::Error);
            return false;
        }
        overflow = paintReportPage(painter, m_data);
        painter.end();
        warnOverflow(overflow);
        return true;
    }
    const QString path = pdfPathChooser()(parent);
    if (path.isEmpty())
        return false;
    if (!writeReportPdf(m_data, path, &overflow)) {
        showMessage(
            QStringLiteral("Não foi possível gravar o arquivo %1.").arg(QDir::toNativeSeparators(path)),
            QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    warnOverflow(overflow);
    showMessage(QStringLiteral("Nenhuma impressora configurada: o laudo foi salvo em %1.")
                    .arg(QDir::toNativeSeparators(path)),
                QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Information);
    return true;
}

} // namespace lumetra::report
