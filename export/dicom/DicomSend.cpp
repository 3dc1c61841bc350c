#include "dicom/DicomSend.h"

#include "UBIniSettings.h"
#include "dicom/DicomTopography.h"

#include <QFile>
#include <QFileInfo>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/dimse.h>

#include <memory>

namespace lumetra {

namespace {

/// The object's kind for the user.
QString kindOf(const QString& sopClass)
{
    if (sopClass == QLatin1String(UID_CornealTopographyMapStorage))
        return QStringLiteral("mapa de topografia corneana");
    if (sopClass == QLatin1String(UID_OphthalmicPhotography8BitImageStorage))
        return QStringLiteral("fotografia oftálmica");
    const char* name = dcmFindNameOfUID(sopClass.toLatin1().constData(), nullptr);
    return name ? QString::fromLatin1(name) : sopClass;
}

struct Loaded
{
    QString path, sopClass, sopInstance;
    std::unique_ptr<DcmFileFormat> file;
};

} // namespace

PacsPeer pacsPeerFromSettings(const TBIniSettings& settings)
{
    PacsPeer peer;
    if (const QString ae = dicomSetting(settings, "AETITLE"); !ae.isEmpty())
        peer.callingAeTitle = ae.left(16);
    peer.calledAeTitle = dicomSetting(settings, "PACSAE").left(16);
    peer.host = dicomSetting(settings, "PACSHOST");
    bool ok = false;
    const int port = dicomSetting(settings, "PACSPORTA").toInt(&ok);
    peer.port = ok ? port : 0;
    if (const int t = dicomSetting(settings, "TEMPOLIMITE").toInt(&ok); ok && t > 0 && t <= 600)
        peer.timeout_s = t;
    return peer;
}

SendReport sendToPacs(const PacsPeer& pacs, const QStringList& files)
{
    if (!pacs.configured())
        throw DicomExportError(
            QStringLiteral("O PACS não está configurado (seção [DICOM]: PACSAE, PACSHOST, PACSPORTA)."));

    std::vector<Loaded> objects;
    QList<QByteArray> classes;
    for (const QString& f : files) {
        Loaded o;
        o.path = f;
        o.file = std::make_unique<DcmFileFormat>();
        if (o.file->loadFile(QFile::encodeName(f).constData()).bad())
            throw DicomExportError(QStringLiteral("Não foi possível ler %1.").arg(f));
        OFString value;
        o.file->getDataset()->findAndGetOFString(DCM_SOPClassUID, value);
        o.sopClass = QString::fromLatin1(value.c_str());
        o.file->getDataset()->findAndGetOFString(DCM_SOPInstanceUID, value);
        o.sopInstance = QString::fromLatin1(value.c_str());
        if (!classes.contains(o.sopClass.toLatin1()))
            classes << o.sopClass.toLatin1();
        objects.push_back(std::move(o));
    }

    SendReport report;
    DicomPeer peer{QStringLiteral("PACS"), pacs.callingAeTitle, pacs.calledAeTitle, pacs.host, pacs.port,
                   pacs.timeout_s};
    DicomAssociation association;
    QStringList reasons;
    auto fail = [&](DicomFailure f, const QString& why) {
        if (report.failure == DicomFailure::None)
            report.failure = f;
        reasons << why;
    };
    if (!association.open(peer, classes)) {
        report.notSent = files;
        report.failure = association.failure();
        report.message = association.message();
        return report;
    }
    DIC_US messageId = 1;
    for (size_t i = 0; i < objects.size(); ++i) {
        Loaded& o = objects[i];
        const QString name = QFileInfo(o.path).fileName();
        const T_ASC_PresentationContextID pc = association.contextFor(o.sopClass.toLatin1().constData());
        if (pc == 0) {
            report.notSent << o.path;
            fail(DicomFailure::ClassNotAccepted,
                 QStringLiteral("o %1 não aceita objetos da classe %2 (%3)")
                     .arg(association.peerText(), kindOf(o.sopClass), o.sopClass));
            continue;
        }
        T_DIMSE_C_StoreRQ request{};
        T_DIMSE_C_StoreRSP response{};
        request.MessageID = messageId++;
        OFStandard::strlcpy(request.AffectedSOPClassUID, o.sopClass.toLatin1().constData(),
                            sizeof(request.AffectedSOPClassUID));
        OFStandard::strlcpy(request.AffectedSOPInstanceUID, o.sopInstance.toLatin1().constData(),
                            sizeof(request.AffectedSOPInstanceUID));
        request.DataSetType = DIMSE_DATASET_PRESENT;
        request.Priority = DIMSE_PRIORITY_MEDIUM;
        DcmDataset* detail = nullptr;
        const OFCondition c =
            DIMSE_storeUser(association.association(), pc, &request, nullptr, o.file->getDataset(), nullptr,
                            nullptr, DIMSE_NONBLOCKING, pacs.timeout_s, &response, &detail);
        delete detail;
        if (c.bad()) {
            association.failed(c, QStringLiteral("envio de %1").arg(name));
            fail(association.failure(), association.message());
            for (size_t j = i; j < objects.size(); ++j)
                report.notSent << objects[j].path;
            association.abort();
            break;
        }
        // Success, and the warnings (coercion, elements discarded) under which the PACS kept it.
        const Uint16 s = response.DimseStatus;
        if (s == STATUS_Success || (s & 0xf000) == 0xb000) {
            report.sent << o.path;
        } else {
            report.notSent << o.path;
            fail(DicomFailure::Refused, QStringLiteral("o %1 recusou %2 (status 0x%3)")
                                            .arg(association.peerText(), name)
                                            .arg(s, 4, 16, QChar(u'0')));
        }
    }
    association.release();

    if (report.notSent.isEmpty())
        return report;
    QStringList sentNames, notSentNames;
    for (const QString& f : report.sent)
        sentNames << QFileInfo(f).fileName();
    for (const QString& f : report.notSent)
        notSentNames << QFileInfo(f).fileName();
    const QString why = reasons.join(QStringLiteral("; "));
    if (report.partial())
        report.message = QStringLiteral("Envio parcial ao PACS %1: enviado %2; não enviado %3. Motivo: %4.")
                             .arg(pacs.calledAeTitle, sentNames.join(QStringLiteral(", ")),
                                  notSentNames.join(QStringLiteral(", ")), why);
    else
        report.message = QStringLiteral("Nada foi enviado ao PACS %1: %2.").arg(pacs.calledAeTitle, why);
    return report;
}

} // namespace lumetra
