#include "report/UfrmLauRelat.h"

#include "MessageService.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

namespace lumetra::report {

TfrmLauRelat::TfrmLauRelat(ReportPageData data) : m_data(std::move(data)) {}

std::function<QString(QWidget*, const QString&)>& TfrmLauRelat::pdfPathChooser()
{
    static std::function<QString(QWidget*, const QString&)> chooser = [](QWidget* parent,
                                                                         const QString& suggested) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Salvar laudo em PDF"),
                                            QDir::homePath() + u'/' + suggested,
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

QString freshPath(const QString& dir, const QString& fileName)
{
    const QFileInfo info(fileName);
    QString path = QDir(dir).filePath(fileName);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(dir).filePath(
            QStringLiteral("%1 (%2).%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
    return path;
}

void TfrmLauRelat::preview(QWidget* parent)
{
    QPrinter printer(QPrinter::ScreenResolution);
    setupPrinter(printer, m_data);
    printer.setResolution(96);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Laudo"));
    QStringList overflow;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this, &overflow](QPrinter* p) {
        QPainter painter(p);
        overflow = paintReport(painter, *p, m_data);
    });
    // The dialog opens fitting the whole page (a third of its size on a 1280 x 720 screen): the
    // text is read at the page's width. Its own "fit width" action keeps the toolbar in step.
    QTimer::singleShot(0, &dialog, [&dialog] {
        bool done = false;
        for (QAction* a : dialog.findChildren<QAction*>())
            if (a->objectName() == QLatin1String("fitWidthAction")) {
                a->trigger();
                done = true;
            }
        if (!done)
            if (auto* view = dialog.findChild<QPrintPreviewWidget*>())
                view->fitToWidth();
        if (previewHook())
            previewHook()(&dialog);
    });
    dialog.exec();
    if (!overflow.isEmpty())
        showMessage(overflowMessage(overflow), QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
}

PrintOutcome TfrmLauRelat::printOn(QPrinter& printer, const QString& queue, const QString& fallbackDir)
{
    PrintOutcome out;
    const QPrinterInfo info = QPrinterInfo::printerInfo(queue);
    QString trouble;
    // QPrinter keeps the default printer when told a name it does not know: the queue asked
    // for is checked by its own name.
    if (queue.isEmpty() || info.isNull() || printer.printerName() != queue)
        trouble = QStringLiteral("A impressora \"%1\" não está instalada neste computador.").arg(queue);
    else if (info.state() == QPrinter::Error)
        trouble =
            QStringLiteral("A impressora \"%1\" está parada ou com erro. Verifique-a (papel, cabo, fila de "
                           "impressão) ou escolha outra.")
                .arg(queue);
    if (trouble.isEmpty()) {
        QPainter painter;
        if (painter.begin(&printer)) {
            paintReport(painter, printer, m_data);
            if (painter.end() && printer.printerState() != QPrinter::Error) {
                out.printed = true;
                return out;
            }
        }
        trouble = QStringLiteral("A impressora \"%1\" não aceitou o laudo.").arg(queue);
    }
    out.message = trouble + QStringLiteral(" O laudo não foi impresso.");
    if (!fallbackDir.isEmpty() && QDir().mkpath(fallbackDir)) {
        const QString path = freshPath(fallbackDir, m_data.suggestedFileName());
        if (writeReportPdf(m_data, path)) {
            out.savedPdf = path;
            out.message += QStringLiteral(" Ele foi salvo em PDF em %1 para ser impresso depois.")
                               .arg(QDir::toNativeSeparators(path));
        }
    }
    return out;
}

PrintOutcome TfrmLauRelat::printTo(const QString& queue, const QString& fallbackDir)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(queue);
    setupPrinter(printer, m_data);
    return printOn(printer, queue, fallbackDir);
}

bool TfrmLauRelat::print(QWidget* parent)
{
    if (printerAvailable()()) {
        QPrinter printer(QPrinter::HighResolution);
        setupPrinter(printer, m_data);
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        setupPrinter(printer, m_data); // the dialog may have reset the resolution
        const PrintOutcome out = printOn(printer, printer.printerName(), m_fallbackDir);
        if (!out.printed)
            showMessage(out.message, QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        return out.printed;
    }
    const QString path = pdfPathChooser()(parent, m_data.suggestedFileName());
    if (path.isEmpty())
        return false;
    QString error;
    if (!writeReportPdf(m_data, path, nullptr, &error)) {
        showMessage(QStringLiteral("Não foi possível gravar o arquivo %1: %2.")
                        .arg(QDir::toNativeSeparators(path), error),
                    QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    showMessage(QStringLiteral("Nenhuma impressora configurada: o laudo foi salvo em %1.")
                    .arg(QDir::toNativeSeparators(path)),
                QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Information);
    return true;
}

} // namespace lumetra::report
