#include "worklist/Worklist.h"

#include "UBIniSettings.h"
#include "dicom/DicomPersonName.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/cond.h>
#include <dcmtk/dcmnet/dimse.h>

namespace lumetra {

namespace {

/// Values are UTF-8 once converted; bytes that are not (a response without its character set,
/// or one this build could not convert) are read as Latin-1, the clinics' usual set.
QString text(DcmItem& item, const DcmTagKey& tag)
{
    OFString value;
    item.findAndGetOFStringArray(tag, value);
    const QByteArray bytes(value.c_str(), qsizetype(value.length()));
    QString decoded = QString::fromUtf8(bytes);
    if (decoded.contains(QChar::ReplacementCharacter))
        decoded = QString::fromLatin1(bytes);
    return decoded.trimmed();
}

struct Collected
{
    QList<WorklistEntry> entries;
    int unconverted = 0;
};

void onResponse(void* data, T_DIMSE_C_FindRQ*, int, T_DIMSE_C_FindRSP*, DcmDataset* identifiers)
{
    auto* out = static_cast<Collected*>(data);
    if (!identifiers)
        return;
    // The response's own character set, to UTF-8; a set this build cannot convert is logged.
    OFString charset;
    identifiers->findAndGetOFStringArray(DCM_SpecificCharacterSet, charset);
    if (!charset.empty() && identifiers->convertToUTF8().bad()) {
        ++out->unconverted;
        qWarning("worklist: character set \"%s\" not converted", charset.c_str());
    }
    WorklistEntry e;
    e.patientId = text(*identifiers, DCM_PatientID);
    e.dicomName = text(*identifiers, DCM_PatientName);
    e.name = registryNameFromDicom(e.dicomName);
    e.birthDate = QDate::fromString(text(*identifiers, DCM_PatientBirthDate), QStringLiteral("yyyyMMdd"));
    e.sex = text(*identifiers, DCM_PatientSex).toUpper();
    if (e.sex != QLatin1String("M") && e.sex != QLatin1String("F") && e.sex != QLatin1String("O"))
        e.sex.clear();
    e.accession = text(*identifiers, DCM_AccessionNumber);
    e.studyUid = text(*identifiers, DCM_StudyInstanceUID);
    e.procedure = text(*identifiers, DCM_RequestedProcedureDescription);
    DcmItem* step = nullptr;
    if (identifiers->findAndGetSequenceItem(DCM_ScheduledProcedureStepSequence, step).good() && step) {
        if (e.procedure.isEmpty())
            e.procedure = text(*step, DCM_ScheduledProcedureStepDescription);
        e.scheduledDate =
            QDate::fromString(text(*step, DCM_ScheduledProcedureStepStartDate), QStringLiteral("yyyyMMdd"));
        e.scheduledTime = text(*step, DCM_ScheduledProcedureStepStartTime);
    }
    out->entries << e;
}

} // namespace

QJsonObject WorklistEntry::toJson() const
{
    return QJsonObject{
        {QStringLiteral("patientId"), patientId},
        {QStringLiteral("name"), name},
        {QStringLiteral("birthDate"), birthDate.isValid() ? birthDate.toString(Qt::ISODate) : QString()},
        {QStringLiteral("sex"), sex},
        {QStringLiteral("accession"), accession},
        {QStringLiteral("procedure"), procedure}};
}

bool WorklistQuery::configured() const
{
    return !peer.calledAeTitle.isEmpty() && !peer.host.isEmpty() && peer.port > 0 && peer.port < 65536;
}

WorklistQuery worklistQueryFromSettings(const TBIniSettings& settings, const QDate& date)
{
    WorklistQuery q;
    q.peer.what = QStringLiteral("servidor da lista de trabalho");
    q.peer.callingAeTitle = dicomSetting(settings, "AETITLE").left(16);
    if (q.peer.callingAeTitle.isEmpty())
        q.peer.callingAeTitle = QStringLiteral("LUMETRA");
    q.peer.calledAeTitle = dicomSetting(settings, "LISTAAE").left(16);
    q.peer.host = dicomSetting(settings, "LISTAHOST");
    bool ok = false;
    const int port = dicomSetting(settings, "LISTAPORTA").toInt(&ok);
    q.peer.port = ok ? port : 0;
    if (const int t = dicomSetting(settings, "TEMPOLIMITE").toInt(&ok); ok && t > 0 && t <= 600)
        q.peer.timeout_s = t;
    if (const QString m = dicomSetting(settings, "MODALIDADE"); !m.isEmpty())
        q.modality = m.left(16);
    q.date = date.isValid() ? date : QDate::currentDate();
    return q;
}

WorklistResult queryWorklist(const WorklistQuery& query)
{
    WorklistResult r;
    if (!query.configured()) {
        r.failure = DicomFailure::Other;
        r.message = QStringLiteral(
            "A lista de trabalho não está configurada (seção [DICOM]: LISTAAE, LISTAHOST, LISTAPORTA).");
        return r;
    }
    DicomAssociation association;
    if (!association.open(query.peer, {QByteArray(UID_FINDModalityWorklistInformationModel)})) {
        r.failure = association.failure();
        r.message = association.message();
        return r;
    }
    const T_ASC_PresentationContextID pc = association.contextFor(UID_FINDModalityWorklistInformationModel);
    if (pc == 0) {
        association.abort();
        r.failure = DicomFailure::ClassNotAccepted;
        r.message = QStringLiteral("O %1 não oferece a consulta da lista de trabalho (Modality Worklist).")
                        .arg(association.peerText());
        return r;
    }

    // Matching keys: the day, the modality and this station; the rest are return keys.
    DcmDataset keys;
    for (const DcmTagKey& tag :
         {DCM_SpecificCharacterSet, DCM_PatientName, DCM_PatientID, DCM_PatientBirthDate, DCM_PatientSex,
          DCM_AccessionNumber, DCM_StudyInstanceUID, DCM_RequestedProcedureDescription,
          DCM_RequestedProcedureID, DCM_ReferringPhysicianName})
        keys.insertEmptyElement(tag);
    DcmItem* step = nullptr;
    keys.findOrCreateSequenceItem(DCM_ScheduledProcedureStepSequence, step, -2);
    step->putAndInsertString(DCM_ScheduledStationAETitle, query.peer.callingAeTitle.toLatin1().constData());
    step->putAndInsertString(DCM_ScheduledProcedureStepStartDate,
                             query.date.toString(QStringLiteral("yyyyMMdd")).toLatin1().constData());
    step->putAndInsertString(DCM_Modality, query.modality.toLatin1().constData());
    for (const DcmTagKey& tag : {DCM_ScheduledProcedureStepStartTime, DCM_ScheduledProcedureStepDescription,
                                 DCM_ScheduledProcedureStepID, DCM_ScheduledPerformingPhysicianName})
        step->insertEmptyElement(tag);

    T_DIMSE_C_FindRQ request{};
    T_DIMSE_C_FindRSP response{};
    request.MessageID = 1;
    OFStandard::strlcpy(request.AffectedSOPClassUID, UID_FINDModalityWorklistInformationModel,
                        sizeof(request.AffectedSOPClassUID));
    request.DataSetType = DIMSE_DATASET_PRESENT;
    request.Priority = DIMSE_PRIORITY_MEDIUM;
    Collected collected;
    int count = 0;
    DcmDataset* detail = nullptr;
    const OFCondition c =
        DIMSE_findUser(association.association(), pc, &request, &keys, count, onResponse, &collected,
                       DIMSE_NONBLOCKING, query.peer.timeout_s, &response, &detail);
    delete detail;
    if (c.bad()) {
        association.failed(c, QStringLiteral("consulta da lista de trabalho"));
        association.abort();
        r.failure = association.failure();
        r.message = association.message();
        // A provider that takes the association but drops the query refuses the station: it
        // answers only the AE titles it knows.
        if (c == DUL_PEERABORTEDASSOCIATION) {
            r.failure = DicomFailure::Rejected;
            r.message =
                QStringLiteral(
                    "O %1 encerrou a consulta sem responder: ele não aceita consultas do título de AE "
                    "desta estação, \"%2\". Peça ao responsável que o cadastre, ou confira AETITLE na "
                    "seção [DICOM].")
                    .arg(association.peerText(), query.peer.callingAeTitle);
        }
        return r;
    }
    association.release();
    if (response.DimseStatus != STATUS_Success) {
        r.failure = DicomFailure::Refused;
        r.message = QStringLiteral("O %1 recusou a consulta (status 0x%2).")
                        .arg(association.peerText())
                        .arg(response.DimseStatus, 4, 16, QChar(u'0'));
        return r;
    }
    r.ok = true;
    r.entries = collected.entries;
    if (r.entries.isEmpty())
        r.message = QStringLiteral(
                        "A lista de trabalho não tem exames agendados para %1 (modalidade %2, estação %3).")
                        .arg(query.date.toString(QStringLiteral("dd/MM/yyyy")), query.modality,
                             query.peer.callingAeTitle);
    return r;
}

} // namespace lumetra
