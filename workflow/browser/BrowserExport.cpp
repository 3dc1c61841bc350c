#include "browser/BrowserExport.h"

#include "ConeLibrary.h"
#include "ExamExport.h"
#include "MessageService.h"
#include "ScopeGuards.h"
#include "UBIniSettings.h"
#include "dicom/DicomSend.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>

namespace lumetra {

namespace {

const QString kSection = QStringLiteral("DICOM");
const QString kFolderKey = QStringLiteral("PASTAEXPORTACAO");

QString rememberedFolder(TBIniSettings& settings)
{
    const QString v = settings.ReadValue(settings.FileName(), QStringLiteral("Str"), kSection, kFolderKey);
    return (!v.startsWith(QStringLiteral("Erro no parâmetro")) && QFileInfo(v).isDir()) ? v
                                                                                        : QDir::homePath();
}

void remember(TBIniSettings& settings, const QString& folder)
{
    settings.WriteValue(QStringLiteral("Str"), kSection, kFolderKey, folder);
}

void fail(const QString& text)
{
    showMessage(text, QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
}

} // namespace

void exportExamAsDicom(TDMPrincipal& dm, TBIniSettings& settings, int examCode, QWidget* parent)
{
    if (examCode <= 0)
        return;
    const QString folder = QFileDialog::getExistingDirectory(
        parent, QStringLiteral("Exportar exame em DICOM"), rememberedFolder(settings));
    if (folder.isEmpty())
        return;
    remember(settings, folder);
    QStringList written;
    try {
        WaitWindowScope wait;
        const DicomExportFiles files =
            writeDicomExam(loadExamForExport(dm, examCode, settings, &coneLibrary()),
                           dicomIdentityFromSettings(settings, dm), folder);
        written << files.topography;
        if (!files.photograph.isEmpty())
            written << files.photograph;
    } catch (const DicomExportError& e) {
        fail(e.text());
        return;
    }
    QString done = QStringLiteral("Exame exportado:\n%1").arg(written.join(u'\n'));
    const PacsPeer peer = pacsPeerFromSettings(settings);
    if (peer.configured() &&
        showMessage(done + QStringLiteral("\n\nEnviar também ao PACS %1 (%2:%3)?")
                               .arg(peer.calledAeTitle, peer.host)
                               .arg(peer.port),
                    QStringLiteral("Exportar"), MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes) {
        SendReport report;
        try {
            WaitWindowScope wait;
            report = sendToPacs(peer, written);
        } catch (const DicomExportError& e) {
            report.failure = DicomFailure::Other;
            report.message = e.text();
        }
        if (!report.complete()) {
            fail(report.message + QStringLiteral("\nOs arquivos ficaram em %1.").arg(folder));
            return;
        }
        done = QStringLiteral("Exame exportado e enviado ao PACS %1.").arg(peer.calledAeTitle);
    } else if (peer.configured()) {
        return; // the user saw the files in the question
    }
    showMessage(done, QStringLiteral("Exportar"), MsgButtons::Ok, MsgIcon::Information);
}

void exportExamAsCsv(TDMPrincipal& dm, TBIniSettings& settings, int examCode, QWidget* parent)
{
    if (examCode <= 0)
        return;
    static const QStringList kMaps = {QStringLiteral("Axial"),
                                      QStringLiteral("Tangencial"),
                                      QStringLiteral("Refrativo"),
                                      QStringLiteral("Elevação"),
                                      QStringLiteral("Ortoceratologia (Axial)"),
                                      QStringLiteral("Ortoceratologia (Tangencial)"),
                                      QStringLiteral("Ortoceratologia (Refrativo)")};
    bool ok = false;
    const QString map = QInputDialog::getItem(parent, QStringLiteral("Exportar grade do mapa"),
                                              QStringLiteral("Mapa:"), kMaps, 0, false, &ok);
    if (!ok)
        return;
    const int type = int(kMaps.indexOf(map));
    static const QStringList kForms = {QStringLiteral("Planilha brasileira (\";\" e vírgula decimal)"),
                                       QStringLiteral("Padrão internacional (\",\" e ponto decimal)")};
    const QString form = QInputDialog::getItem(parent, QStringLiteral("Exportar grade do mapa"),
                                               QStringLiteral("Separador:"), kForms, 0, false, &ok);
    if (!ok)
        return;
    const QString path = QFileDialog::getSaveFileName(
        parent, QStringLiteral("Exportar grade do mapa"),
        QDir(rememberedFolder(settings))
            .filePath(QStringLiteral("exame%1-mapa%2.csv").arg(examCode).arg(type)),
        QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    remember(settings, QFileInfo(path).absolutePath());
    try {
        WaitWindowScope wait;
        exportExamCsv(dm, examCode, type, settings, path, &coneLibrary(), form == kForms.front());
    } catch (const DicomExportError& e) {
        fail(e.text());
        return;
    }
    showMessage(QStringLiteral("Grade exportada em %1.").arg(path), QStringLiteral("Exportar"),
                MsgButtons::Ok, MsgIcon::Information);
}

void fillExportMenu(QMenu& menu, TDMPrincipal& dm, TBIniSettings& settings, std::function<int()> examCode,
                    QWidget* parent)
{
    QAction* dicom = menu.addAction(QStringLiteral("DICOM (mapa e imagem)..."));
    dicom->setObjectName(QStringLiteral("actExportarDicom"));
    QObject::connect(dicom, &QAction::triggered, parent, [&dm, &settings, examCode, parent] {
        exportExamAsDicom(dm, settings, examCode(), parent);
    });
    QAction* csv = menu.addAction(QStringLiteral("Grade do mapa (CSV)..."));
    csv->setObjectName(QStringLiteral("actExportarCsv"));
    QObject::connect(csv, &QAction::triggered, parent, [&dm, &settings, examCode, parent] {
        exportExamAsCsv(dm, settings, examCode(), parent);
    });
}

} // namespace lumetra
