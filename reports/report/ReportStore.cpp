#include "report/ReportStore.h"

#include "DisplayFormat.h"
#include "FbClient.h"
#include "FileDigests.h"
#include "MessageService.h"
#include "SafeFile.h"
#include "SaveRecovery.h"
#include "SaveRetry.h"
#include "TestPause.h"
#include "UBExamFiles.h"
#include "UDLaudos.h"
#include "UDMedicos.h"
#include "UfrmDataModule.h"
#include "UnitOfWork.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace lumetra::report {

QString Phrase::caption() const
{
    return texto.isEmpty() ? QStringLiteral("\"Em Branco\"") : texto;
}

PhraseTree readPhraseTree(TDMPrincipal& dm, Box box)
{
    PhraseTree tree;
    const int groups = boxGroups(box);
    tree.groups.resize(groups);
    if (groups == 0)
        return tree;
    const auto rows = dm.selectRecords(QStringLiteral("SELECT CODIGO, POSCAIXA, TEXTO FROM LAUDOSTEXTO "
                                                      "WHERE LOCAL = :Local ORDER BY CODIGO"),
                                       {{QStringLiteral("Local"), boxLocal(box)}});
    for (const QVariantMap& row : rows) {
        const int g = row.value(QStringLiteral("POSCAIXA")).toInt();
        if (g >= 1 && g <= groups)
            tree.groups[g - 1] << Phrase{row.value(QStringLiteral("CODIGO")).toInt(),
                                         row.value(QStringLiteral("TEXTO")).toString()};
    }
    return tree;
}

QString ReportEntry::text() const
{
    return QStringLiteral("Laudo %1 - %2 %3").arg(codigo).arg(display::date(data), display::time(hora));
}

namespace {

ReportEntry entryOfRow(const QVariantMap& row)
{
    ReportEntry e;
    e.codigo = row.value(QStringLiteral("CODIGO")).toInt();
    const QVariant od = row.value(QStringLiteral("MEDIDAOD"));
    const QVariant os = row.value(QStringLiteral("MEDIDAOS"));
    e.medidaOD = od.isNull() ? -1 : od.toInt();
    e.medidaOS = os.isNull() ? -1 : os.toInt();
    e.data = row.value(QStringLiteral("DATA")).toDate();
    e.hora = row.value(QStringLiteral("HORA")).toTime();
    return e;
}

int responsibleOf(TDMPrincipal& dm, int examCode)
{
    if (examCode <= 0)
        return 0;
    return readExam(dm, examCode).codResp;
}

/// What is wrong with a stored report file: empty when it reads as one; "!" + the message when
/// there is nothing to show (empty, not this program's text), else the message of a file that
/// lacks its end (what it holds is shown after it).
QString reportFileDamage(const QString& path)
{
    QFile file(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("!Não foi possível ler o arquivo de laudo %1.").arg(shown);
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return QStringLiteral(
                   "!O arquivo de laudo %1 está vazio: o texto deste laudo se perdeu. Restaure-o de um "
                   "backup ou faça o laudo novamente.")
            .arg(shown);
    if (bytes.contains('\0'))
        return QStringLiteral(
                   "!O arquivo de laudo %1 não é um texto gravado por este programa (está danificado "
                   "ou foi gravado em outra codificação). Restaure-o de um backup.")
            .arg(shown);
    int separators = 0;
    for (const QByteArray& line : bytes.split('\n'))
        if (line.trimmed() == "@")
            ++separators;
    if (separators < 4 || !bytes.trimmed().endsWith('*'))
        return QStringLiteral(
                   "O arquivo de laudo %1 está incompleto (foi cortado ao ser gravado ou copiado): "
                   "as caixas em branco podem ter perdido seu texto. Confira o laudo antes de "
                   "imprimi-lo.")
            .arg(shown);
    return {};
}

} // namespace

QList<ReportEntry> listReports(TDMPrincipal& dm, int patientCode, int doctorCode)
{
    QList<ReportEntry> out;
    const auto rows =
        dm.selectRecords(QStringLiteral("SELECT CODIGO, MEDIDAOD, MEDIDAOS, DATA, HORA FROM LAUDOS "
                                        "WHERE CODPACIENTE = :CodPaciente ORDER BY CODIGO"),
                         {{QStringLiteral("CodPaciente"), patientCode}});
    for (const QVariantMap& row : rows) {
        const ReportEntry e = entryOfRow(row);
        if (doctorCode == 0 || responsibleOf(dm, e.medidaOD) == doctorCode ||
            responsibleOf(dm, e.medidaOS) == doctorCode)
            out << e;
    }
    return out;
}

SaveOutcome saveNewReport(TDMPrincipal& dm, const QString& reportsDir, int patientCode, int medidaOD,
                          int medidaOS, const std::array<QString, kBoxCount>& texts, const QDate& date,
                          const QTime& time)
{
    SaveOutcome out;
    auto fail = [&out](const QString& text) {
        out.error = text;
        showMessage(text, QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        return out;
    };
    const QString dirPath = QFileInfo(reportFilePath(reportsDir, patientCode, 1)).absolutePath();
    if (!QDir().mkpath(dirPath))
        return fail(QStringLiteral("Não foi possível criar o diretório de laudos %1. O laudo não foi salvo.")
                        .arg(QDir::toNativeSeparators(dirPath)));

    const TLaudoTextos file{texts[0], texts[1], texts[2], texts[3], texts[4]};
    const QByteArray bytes = laudoFileBytes(file);
    // Written first into a staging folder of this workstation and process, moved into place
    // after the commit; a save cut short in between is finished or undone by the next start
    // (SaveRecovery).
    QTemporaryDir staging(stagingTemplate(reportsDir));
    const QString stagedDir = staging.path() + u'/' + QString::number(patientCode);
    QFile temp(stagedDir + QStringLiteral("/novo-laudo.tmp"));
    if (!staging.isValid() || !QDir().mkpath(stagedDir) || !temp.open(QIODevice::WriteOnly) ||
        temp.write(bytes) != bytes.size() || !temp.flush())
        return fail(QStringLiteral("Não foi possível gravar o arquivo de laudo em %1. O laudo não foi salvo.")
                        .arg(QDir::toNativeSeparators(dirPath)));
    temp.close();

    QString finalPath;
    try {
        UnitOfWork unit(dm);
        const int code = TDLaudos(dm).InsertLaudos(patientCode, medidaOD, medidaOS, QString(), date, time);
        stampWorkstation(dm, QStringLiteral("LAUDOS"), code);
        finalPath = reportFilePath(reportsDir, patientCode, code);
        if (QFileInfo::exists(finalPath))
            // somebody else's file: never overwritten, never removed
            return fail(
                QStringLiteral("Já existe um arquivo de laudo com o código %1. O laudo não foi salvo.")
                    .arg(code));
        recordReportDigest(
            dm, code,
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        const QString staged = stagedDir + u'/' + QFileInfo(finalPath).fileName();
        if (!temp.rename(staged))
            return fail(
                QStringLiteral("Não foi possível gravar o arquivo de laudo %1. O laudo não foi salvo.")
                    .arg(QDir::toNativeSeparators(finalPath)));
        testPausePoint("laudo-commit");
        unit.commit();
        testPausePoint("laudo-move");
        QString moveError;
        if (!renameSynced(staged, finalPath, &moveError)) {
            // The row is committed: the next start moves the staged file into place.
            staging.setAutoRemove(false);
            return fail(
                QStringLiteral("O laudo %1 foi gravado, mas seu arquivo não pôde ser colocado em %2 (%3). "
                               "Ele será recuperado na próxima abertura do programa.")
                    .arg(code)
                    .arg(QDir::toNativeSeparators(finalPath), moveError));
        }
        out.saved = true;
        out.codigo = code;
    } catch (const fb::DbError& e) {
        // Nothing is in place yet: the staged file goes with its folder.
        return fail(QStringLiteral("Não foi possível salvar o laudo no banco de dados: %1")
                        .arg(plainDatabaseError(e)));
    }
    showMessage(QStringLiteral("Laudo gravado com sucesso."), QStringLiteral("Informação"), MsgButtons::Ok,
                MsgIcon::Information);
    return out;
}

OpenedReport openReport(TDMPrincipal& dm, const QString& reportsDir, int patientCode, int reportCode)
{
    OpenedReport out;
    const QVariantMap row = dm.selectRecord(
        QStringLiteral("SELECT CODIGO, MEDIDAOD, MEDIDAOS, DATA, HORA FROM LAUDOS "
                       "WHERE CODIGO = :Codigo AND CODPACIENTE = :CodPaciente"),
        {{QStringLiteral("Codigo"), reportCode}, {QStringLiteral("CodPaciente"), patientCode}});
    const QString path = reportFilePath(reportsDir, patientCode, reportCode);
    if (row.isEmpty() || !QFileInfo::exists(path)) {
        showMessage(QStringLiteral("Arquivo de laudo não encontrado."), QStringLiteral("Informação"),
                    MsgButtons::Ok, MsgIcon::Error);
        return out;
    }
    out.entry = entryOfRow(row);
    const int codes[2] = {out.entry.medidaOD, out.entry.medidaOS};
    QString* captions[2] = {&out.rightCaption, &out.leftCaption};
    int responsible[2] = {0, 0};
    for (int eye = 0; eye < 2; ++eye) {
        if (codes[eye] == -1)
            continue;
        const ReportExam e = readExam(dm, codes[eye]);
        if (e.codigo == 0) {
            out.examMissing = true;
            continue;
        }
        *captions[eye] = e.caption();
        responsible[eye] = e.codResp;
    }
    out.doctorCode = responsible[0] ? responsible[0] : responsible[1];
    if (out.doctorCode)
        out.doctorName = TDMedicos(dm).SelectNomeMedicoByCodigo(out.doctorCode);

    // A report file cut short, emptied or rewritten in another encoding would print a
    // complete-looking page with blank boxes: say what is wrong with it instead.
    const QString damage = reportFileDamage(path);
    if (damage.startsWith(u'!')) {
        showMessage(damage.mid(1), QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        return out;
    }
    if (!damage.isEmpty())
        showMessage(damage, QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
    if (const FileCheck check = checkReportFile(dm, reportCode, path); check.changed())
        showMessage(check.message, QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
    try {
        const TLaudoTextos t = LeLaudo(path);
        out.boxes = {t.condicoes, t.olhoDireito, t.olhoEsquerdo, t.conclusao, t.comentarios};
    } catch (const std::exception&) {
        showMessage(
            QStringLiteral("Não foi possível ler o arquivo de laudo %1.").arg(QDir::toNativeSeparators(path)),
            QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        return out;
    }
    out.map = mapKindOfText(out.boxes[1] + out.boxes[2]);
    if (out.examMissing)
        showMessage(QStringLiteral("Este laudo possui dados de exames já excluídos!"),
                    QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Information);
    out.ok = true;
    return out;
}

bool deleteReport(TDMPrincipal& dm, const QString& reportsDir, int patientCode, const ReportEntry& entry)
{
    try {
        TDLaudos(dm).DeleteLaudosByCodigo(entry.codigo);
    } catch (const fb::DbError& e) {
        showMessage(QStringLiteral("Não foi possível excluir o %1: %2").arg(entry.text(), e.message()),
                    QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    const QString path = reportFilePath(reportsDir, patientCode, entry.codigo);
    if (!QFileInfo::exists(path)) {
        showMessage(entry.text() + QStringLiteral(" não encontrado."), QStringLiteral("Informação"),
                    MsgButtons::Ok, MsgIcon::Information);
    } else if (!QFile::remove(path) || QFileInfo::exists(path)) {
        showMessage(
            QStringLiteral("%1 foi excluído do banco de dados, mas não foi possível apagar o arquivo %2.")
                .arg(entry.text(), QDir::toNativeSeparators(path)),
            QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
    } else {
        showMessage(entry.text() + QStringLiteral(" excluído com sucesso."), QStringLiteral("Informação"),
                    MsgButtons::Ok, MsgIcon::Information);
    }
    return true;
}

} // namespace lumetra::report
