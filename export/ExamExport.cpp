#include "ExamExport.h"

#include "ExamErrors.h"
#include "ExamKeratometry.h"
#include "FileDigests.h"
#include "MapParameters.h"
#include "MessageService.h"
#include "UBExamFiles.h"
#include "UBIniSettings.h"
#include "UBJpeg.h"
#include "UBMapOperation.h"
#include "UDArquivos.h"
#include "UfrmDataModule.h"
#include "dicom/DicomAssociation.h"
#include "worklist/ExamStudy.h"

#include <QRegularExpression>
#include <QUuid>
#include <memory>

namespace lumetra {

namespace {

struct ExamRow
{
    int patientCode = 0;
    QString patientName, sex, birthDate, eye, doctorName, worklistPatientId, studyUid, accession, procedure;
    QDate date;
    QTime time;
    int ringCount = 32;
    QString coneType; ///< the exam's own TIPOCONE, empty when it has none
};

/// The exam with its patient and responsible doctor; false when there is no such exam.
bool selectExamWithPatient(TDMPrincipal& dm, int examCode, ExamRow& row)
{
    DataSet q(dm.IBTransaction);
    q.setSql(QStringLiteral("SELECT E.CODPACIENTE, E.DATA, E.HORA, E.OLHO, E.NUMANEL, E.TIPOCONE, "
                            "E.ESTUDOUID, E.ACESSO, E.PROCEDIMENTO, "
                            "P.NOME, P.SEXO, P.DATANASCIMENTO, P.IDLISTATRABALHO, M.NOME AS MEDICO FROM "
                            "EXAMES E JOIN PACIENTES P ON P.CODIGO = E.CODPACIENTE "
                            "LEFT JOIN MEDICOS M ON M.CODIGO = E.CODRESP WHERE E.CODIGO = :CODIGO"));
    q.setParam(QStringLiteral("CODIGO"), examCode);
    q.open();
    if (q.isEmpty())
        return false;
    row.patientCode = q.asInteger(QStringLiteral("CODPACIENTE"));
    row.date = q.value(QStringLiteral("DATA")).toDate();
    row.time = q.value(QStringLiteral("HORA")).toTime();
    row.eye = q.asString(QStringLiteral("OLHO")).trimmed();
    const int rings = q.asInteger(QStringLiteral("NUMANEL"));
    row.ringCount = (rings == 16 || rings == 32) ? rings : 32;
    const QString cone = q.asString(QStringLiteral("TIPOCONE")).trimmed();
    if (const int c = cone.toInt(); c >= 1 && c <= 4)
        row.coneType = cone;
    row.patientName = q.asString(QStringLiteral("NOME"));
    row.sex = q.asString(QStringLiteral("SEXO")).trimmed().toUpper();
    row.birthDate = q.asString(QStringLiteral("DATANASCIMENTO")).trimmed();
    row.doctorName = q.asString(QStringLiteral("MEDICO"));
    row.worklistPatientId = q.asString(QStringLiteral("IDLISTATRABALHO")).trimmed();
    row.studyUid = q.asString(QStringLiteral("ESTUDOUID")).trimmed();
    row.accession = q.asString(QStringLiteral("ACESSO")).trimmed();
    row.procedure = q.asString(QStringLiteral("PROCEDIMENTO")).trimmed();
    q.close();
    return true;
}

/// The exam is computed with the ring count and cone it was taken with, not today's settings.
MapParameters parametersOf(const TBIniSettings& settings, const ExamRow& row)
{
    MapParameters p;
    p.correctionFactor = settings.correctionFactor();
    p.z0 = settings.z0();
    p.coneType = row.coneType.isEmpty() ? settings.coneType() : row.coneType;
    p.ringCount = row.ringCount;
    return p;
}

/// Loads the exam files; throws naming the exam. A file changed since the exam was saved (or an
/// exam saved before file digests) is said before the export goes on.
void loadFiles(TDMPrincipal& dm, TBMapOperation& exam, const TBIniSettings& settings, const ExamRow& row,
               int examCode)
{
    const QString prefix = examFilePrefix(settings.examsDir(), row.patientCode, examCode);
    if (!exam.CarregaExame(prefix))
        throw DicomExportError(
            QStringLiteral("Os arquivos do exame %1 não puderam ser lidos (%2).").arg(examCode).arg(prefix));
    const FileCheck check = checkExamFiles(dm, examCode, prefix);
    if (check.changed())
        showMessage(check.message + QStringLiteral(" O exame é exportado com estes valores."),
                    QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
    else if (!check.message.isEmpty())
        showMessage(check.message, QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Information);
}

ExamRow requireExam(TDMPrincipal& dm, int examCode)
{
    ExamRow row;
    try {
        if (!selectExamWithPatient(dm, examCode, row))
            throw DicomExportError(QStringLiteral("O exame %1 não existe no banco de dados.").arg(examCode));
    } catch (const fb::DbError& e) {
        qWarning("exam %d for export: %s", examCode, qPrintable(e.message()));
        throw DicomExportError(
            QStringLiteral("Não foi possível ler o exame %1 no banco de dados: verifique a conexão e "
                           "se o banco de dados foi atualizado, e tente novamente.")
                .arg(examCode));
    }
    return row;
}

} // namespace

bool isValidUidRoot(const QString& root)
{
    static const QRegularExpression form(QStringLiteral("^(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))*$"));
    return root.size() <= 40 && form.match(root).hasMatch();
}

TopographyExportInput loadExamForExport(TDMPrincipal& dm, int examCode, const TBIniSettings& settings,
                                        const ConeLibrary* cone)
{
    const ExamRow row = requireExam(dm, examCode);
    TopographyExportInput out;
    out.patientCode = row.patientCode;
    out.patientName = row.patientName;
    out.birthDate = QDate::fromString(row.birthDate, QStringLiteral("dd/MM/yyyy"));
    out.sex = row.sex;
    out.examCode = examCode;
    out.eye = row.eye;
    out.date = row.date;
    out.time = row.time;
    out.doctorName = row.doctorName;
    out.worklistPatientId = row.worklistPatientId;
    out.studyUid = row.studyUid;
    out.accession = row.accession;
    out.procedure = row.procedure;
    out.studyFirstExam = examCode;
    if (!row.studyUid.isEmpty()) {
        try {
            const int first =
                dm.selectValue(
                      QStringLiteral("SELECT MIN(CODIGO) AS PRIMEIRO FROM EXAMES WHERE ESTUDOUID = :U"),
                      {{QStringLiteral("U"), row.studyUid}}, QStringLiteral("PRIMEIRO"))
                    .toInt();
            if (first > 0)
                out.studyFirstExam = first;
        } catch (const fb::DbError& e) {
            qWarning("study of exam %d: %s", examCode, qPrintable(e.message()));
            throw DicomExportError(
                QStringLiteral("Não foi possível ler o estudo do exame %1 no banco de dados: tente "
                               "novamente.")
                    .arg(examCode));
        }
    }

    TBMapOperation exam;
    loadFiles(dm, exam, settings, row, examCode);
    const MapParameters p = parametersOf(settings, row);
    out.mmPerUnit = p.correctionFactor;
    auto d = std::make_unique<TMatrizAngAnel>(exam.refMatrizD());
    auto n = std::make_unique<TMatrizAng>(exam.refAneisPorMeridiano());
    TBFuncoesMapas maps(*d, exam.refMatrizM(), *n, p.correctionFactor, p.z0, p.coneType, p.ringCount, cone);
    maps.DefineTipoMapa(0);
    for (const QString& problem : maps.mensagens())
        showMessage(problem, QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
    out.axial = maps.gradePotencia();
    // The exam's keratometry and steepest point, the ones its map windows and report show; without
    // a keratometry the map still goes and the keratometry attributes stay out.
    const ExamKeratometry examK =
        examKeratometry(exam.refMatrizD(), exam.refMatrizM(), exam.refAneisPorMeridiano(), p, cone);
    out.maxCurvature_D = examK.maxCurvature_D;
    if (examK.steepest.found && examK.maxCurvature_D == examK.steepest.power_D) {
        out.maxCurvatureAt_mm = QPointF(examK.steepest.x_mm, examK.steepest.y_mm);
        out.maxCurvatureAtKnown = true;
    }
    out.keratometryValid = examK.valid;
    if (examK.valid)
        out.keratometry = examK.simK;

    QByteArray central, lateral;
    try {
        if (TDArquivos(dm).SelectArquivos(examCode, central, lateral) && !central.isEmpty()) {
            const qint64 jpegBytes = central.size();
            if (TBJpeg::JpegToBitmap(central)) {
                out.central = QImage::fromData(central, "BMP");
                out.centralJpegBytes = jpegBytes;
            } else {
                // Without its image the exam is still exported (the map is what the PACS is
                // for), but not silently.
                showMessage(
                    QStringLiteral("A imagem central do exame %1 está danificada e não pôde ser lida: o "
                                   "exame é exportado sem ela.")
                        .arg(examCode),
                    QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
            }
        }
    } catch (const fb::DbError&) {
        // Without its image the exam is still exported; the map is what the PACS is for.
    }
    return out;
}

DicomIdentity dicomIdentityFromSettings(TBIniSettings& settings, TDMPrincipal& dm)
{
    const QString file = settings.FileName();
    auto read = [&](const char* key) { return dicomSetting(settings, key); };
    DicomIdentity id;
    id.uidRoot = uidRootFromSettings(settings);
    id.databaseId = requireDatabaseIdentity(dm);
    id.deviceSerial = read("INSTALACAO");
    if (QUuid(id.deviceSerial).isNull()) {
        id.deviceSerial = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!settings.WriteValue(QStringLiteral("Str"), QStringLiteral("DICOM"), QStringLiteral("INSTALACAO"),
                                 id.deviceSerial))
            throw DicomExportError(
                QStringLiteral("Não foi possível gravar o identificador da estação em %1.").arg(file));
    }
    id.institution = read("INSTITUICAO");
    if (const QString station = read("ESTACAO"); !station.isEmpty())
        id.stationName = station;
    id.softwareVersion = settings.version();
    return id;
}

void exportExamCsv(TDMPrincipal& dm, int examCode, int mapType, const TBIniSettings& settings,
                   const QString& path, const ConeLibrary* cone, bool brazilian)
{
    if (mapType < 0 || mapType > 6)
        throw DicomExportError(QStringLiteral("Tipo de mapa inválido: %1.").arg(mapType));
    const ExamRow row = requireExam(dm, examCode);
    TBMapOperation exam;
    loadFiles(dm, exam, settings, row, examCode);
    const MapParameters p = parametersOf(settings, row);
    TBFuncoesMapas maps(exam.refMatrizD(), exam.refMatrizM(), exam.refAneisPorMeridiano(), p.correctionFactor,
                        p.z0, p.coneType, p.ringCount, cone);
    maps.DefineTipoMapa(mapType);
    for (const QString& problem : maps.mensagens())
        showMessage(problem, QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
    if (!writeGridCsv(maps, path, ElevationSlot::Diff,
                      GridCsvFormat::forSpreadsheet(p.correctionFactor, brazilian)))
        throw DicomExportError(QStringLiteral("Não foi possível gravar %1.").arg(path));
}

} // namespace lumetra
