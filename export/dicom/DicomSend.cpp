#include "dicom/DicomSend.h"

#include "UBIniSettings.h"
#include "dicom/DicomTopography.h"

#include <QFile>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/scu.h>

namespace lumetra {

PacsPeer pacsPeerFromSettings(const TBIniSettings& settings)
{
    const QString file = settings.FileName();
    auto read = [&](const char* key) {
        const QString v = settings.ReadValue(file, QStringLiteral("Str"), QStringLiteral("DICOM"), QLatin1String(key));
        return v.startsWith(QStringLiteral("Erro no parâmetro")) ? QString() : v.trimmed();
    };
    PacsPeer peer;
    if (const QString ae = read("AETITLE"); !ae.isEmpty())
        peer.callingAeTitle = ae.left(16);
    peer.calledAeTitle = read("PACSAE").left(16);
    peer.host = read("PACSHOST");
    bool ok = false;
    const int port = read("PACSPORTA").toInt(&ok);
    peer.port = ok ? port : 0;
    return peer;
}

void sendToPacs(const PacsPeer& peer, const QStringList& files)
{
    if (!peer.configured())
        throw DicomExportError(QStringLiteral("O PACS não está configurado (seção [DICOM]: PACSAE, PACSHOST, PACSPORTA)."));

    // One presentation context per SOP class the files carry, in the two little-endian syntaxes.
    QStringList classes;
    for (const QString& f : files) {
        DcmFileFormat file;
        if (file.loadFile(QFile::encodeName(f).constData()).bad())
            throw DicomExportError(QStringLiteral("Não foi possível ler %1.").arg(f));
        OFString sopClass;
        file.getDataset()->findAndGetOFString(DCM_SOPClassUID, sopClass);
        if (!classes.contains(QString::fromLatin1(sopClass.c_str())))
            classes << QString::fromLatin1(sopClass.c_str());
    }

    DcmSCU scu;
    scu.setAETitle(peer.callingAeTitle.toLatin1().constData());
    scu.setPeerAETitle(peer.calledAeTitle.toLatin1().constData());
    scu.setPeerHostName(peer.host.toLatin1().constData());
    scu.setPeerPort(Uint16(peer.port));
    scu.setACSETimeout(Uint32(peer.timeout_s));
    scu.setDIMSETimeout(Uint32(peer.timeout_s));
    scu.setConnectionTimeout(Sint32(peer.timeout_s));
    scu.setVerbosePCMode(OFFalse);
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    for (const QString& c : classes)
        scu.addPresentationContext(c.toLatin1().constData(), syntaxes);

    auto failed = [&](const QString& what, const OFCondition& status) {
        return DicomExportError(QStringLiteral("Envio ao PACS %1@%2:%3 falhou (%4): %5")
                                    .arg(peer.calledAeTitle, peer.host)
                                    .arg(peer.port)
                                    .arg(what, QString::fromLatin1(status.text())));
    };
    OFCondition status = scu.initNetwork();
    if (status.bad())
        throw failed(QStringLiteral("rede"), status);
    status = scu.negotiateAssociation();
    if (status.bad())
        throw failed(QStringLiteral("associação recusada"), status);

    for (const QString& f : files) {
        DcmFileFormat file;
        file.loadFile(QFile::encodeName(f).constData());
        OFString sopClass;
        file.getDataset()->findAndGetOFString(DCM_SOPClassUID, sopClass);
        const T_ASC_PresentationContextID pc = scu.findPresentationContextID(sopClass, "");
        if (pc == 0) {
            scu.abortAssociation();
            throw DicomExportError(QStringLiteral("O PACS não aceita objetos da classe %1.").arg(QString::fromLatin1(sopClass.c_str())));
        }
        Uint16 response = 0;
        status = scu.sendSTORERequest(pc, OFFilename(), file.getDataset(), response);
        if (status.bad()) {
            scu.abortAssociation();
            throw failed(QStringLiteral("C-STORE"), status);
        }
        if (response != 0x0000) {
            scu.abortAssociation();
            throw DicomExportError(QStringLiteral("O PACS recusou %1 (status 0x%2).").arg(f).arg(response, 4, 16, QChar(u'0')));
        }
    }
    scu.releaseAssociation();
}

} // namespace lumetra
