#include "worklist/ExamStudy.h"

#include "ExamExport.h"
#include "Globals.h"
#include "SchemaUpgrade.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"
#include "dicom/DicomAssociation.h"

namespace lumetra {

QString requireDatabaseIdentity(TDMPrincipal& dm)
{
    QString id;
    try {
        id = databaseIdentity(dm);
    } catch (const fb::DbError& e) {
        qWarning("database identity: %s", qPrintable(e.message()));
    }
    if (id.isEmpty())
        throw DicomExportError(
            QStringLiteral("O banco de dados não tem identidade (tabela BANCO): atualize o banco "
                           "de dados antes de exportar em DICOM."));
    return id;
}

QString uidRootFromSettings(const TBIniSettings& settings)
{
    const QString v = dicomSetting(settings, "RAIZUID");
    const QString root = v.isEmpty() ? QStringLiteral("2.25") : v;
    if (!isValidUidRoot(root))
        throw DicomExportError(QStringLiteral("Raiz de UID inválida em [DICOM] RAIZUID: \"%1\".").arg(root));
    return root;
}

void storeExamStudy(TDMPrincipal& dm, int examCode, ExamStudy& study)
{
    // A database the versioned upgrade has not reached yet keeps no studies; the exam itself
    // is saved all the same.
    if (dm.selectRecord(
              QStringLiteral("SELECT 1 AS X FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'EXAMES' "
                             "AND RDB$FIELD_NAME = 'ESTUDOUID'"),
              {})
            .isEmpty()) {
        qWarning("exam %d: the database has no EXAMES.ESTUDOUID (not upgraded); study not stored", examCode);
        return;
    }
    if (study.studyUid.isEmpty()) {
        // An exam is never lost for want of a study: without the identity (or with a bad UID
        // root) it stays a study of its own, derived when it is exported.
        try {
            DicomIdentity id;
            id.databaseId = requireDatabaseIdentity(dm);
            id.uidRoot = Settings ? uidRootFromSettings(*Settings) : QStringLiteral("2.25");
            study.studyUid = ownStudyUid(id, examCode);
        } catch (const DicomExportError& e) {
            qWarning("exam %d: study not derived: %s", examCode, qPrintable(e.text()));
        }
    }
    if (study.studyUid.isEmpty() && study.accession.isEmpty() && study.procedure.isEmpty())
        return;
    auto orNull = [](const QString& s, int length) {
        return s.isEmpty() ? QVariant() : QVariant(s.left(length));
    };
    auto uid = study.studyUid.isEmpty() ? QVariant() : QVariant(study.studyUid);
    dm.executeProcedure(QStringLiteral("UPDATE EXAMES SET ESTUDOUID = :ESTUDOUID, ACESSO = :ACESSO, "
                                       "PROCEDIMENTO = :PROCEDIMENTO WHERE CODIGO = :CODIGO"),
                        {{QStringLiteral("ESTUDOUID"), uid},
                         {QStringLiteral("ACESSO"), orNull(study.accession, 16)},
                         {QStringLiteral("PROCEDIMENTO"), orNull(study.procedure, 64)},
                         {QStringLiteral("CODIGO"), examCode}},
                        true);
}

} // namespace lumetra
