#include "dicom/DicomAssociation.h"

#include "UBIniSettings.h"

#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/cond.h>
#include <dcmtk/dcmnet/dimse.h>
#include <dcmtk/dcmnet/dul.h>

namespace lumetra {

namespace {

/// The reason a peer gave for rejecting, in the user's words, with what to do.
QString rejectReason(const T_ASC_RejectParameters& rej, const DicomPeer& peer)
{
    QString reason;
    switch (rej.reason) {
    case ASC_REASON_SU_CALLEDAETITLENOTRECOGNIZED:
        reason =
            QStringLiteral(
                "o título de AE chamado \"%1\" não é reconhecido por ele (confira o título na seção [DICOM])")
                .arg(peer.calledAeTitle);
        break;
    case ASC_REASON_SU_CALLINGAETITLENOTRECOGNIZED:
        reason =
            QStringLiteral(
                "o título de AE desta estação, \"%1\", não está cadastrado nele (peça ao responsável que o "
                "cadastre, ou confira AETITLE na seção [DICOM])")
                .arg(peer.callingAeTitle);
        break;
    case ASC_REASON_SU_APPCONTEXTNAMENOTSUPPORTED:
        reason = QStringLiteral("contexto de aplicação não suportado");
        break;
    case ASC_REASON_SP_ACSE_PROTOCOLVERSIONNOTSUPPORTED:
        reason = QStringLiteral("versão de protocolo não suportada");
        break;
    case ASC_REASON_SP_PRES_TEMPORARYCONGESTION:
        reason = QStringLiteral("congestionamento temporário");
        break;
    case ASC_REASON_SP_PRES_LOCALLIMITEXCEEDED:
        reason = QStringLiteral("limite de associações excedido");
        break;
    default:
        reason = QStringLiteral("sem motivo informado");
        break;
    }
    const bool transient = rej.result == ASC_RESULT_REJECTEDTRANSIENT;
    return reason + (transient ? QStringLiteral("; recusa temporária, tente novamente mais tarde")
                               : QStringLiteral("; recusa permanente"));
}

} // namespace

QString dicomSetting(const TBIniSettings& settings, const char* key)
{
    const QString v = settings.ReadValue(settings.FileName(), QStringLiteral("Str"), QStringLiteral("DICOM"),
                                         QLatin1String(key));
    return v.startsWith(QStringLiteral("Erro no parâmetro")) ? QString() : v.trimmed();
}

QString dicomFailureName(DicomFailure failure)
{
    switch (failure) {
    case DicomFailure::None:
        return QStringLiteral("none");
    case DicomFailure::Unreachable:
        return QStringLiteral("unreachable");
    case DicomFailure::TimedOut:
        return QStringLiteral("timed out");
    case DicomFailure::Rejected:
        return QStringLiteral("association rejected");
    case DicomFailure::ClassNotAccepted:
        return QStringLiteral("class not accepted");
    case DicomFailure::Refused:
        return QStringLiteral("refused");
    case DicomFailure::Other:
        break;
    }
    return QStringLiteral("failed");
}

DicomFailure classifyCondition(const OFCondition& c)
{
    if (c.good())
        return DicomFailure::None;
    if (c == DUL_ASSOCIATIONREJECTED)
        return DicomFailure::Rejected;
    if (c == DUL_READTIMEOUT || c == DIMSE_NODATAAVAILABLE)
        return DicomFailure::TimedOut;
    if (c.module() == OFM_dcmnet && (c.code() == DULC_TCPINITERROR || c.code() == DULC_UNKNOWNHOST)) {
        const QString text = QString::fromLatin1(c.text()).toLower();
        return text.contains(QLatin1String("timed out")) || text.contains(QLatin1String("timeout"))
                   ? DicomFailure::TimedOut
                   : DicomFailure::Unreachable;
    }
    return DicomFailure::Other;
}

DicomAssociation::~DicomAssociation()
{
    if (m_assoc)
        release();
    close();
}

QString DicomAssociation::peerText() const
{
    return QStringLiteral("%1 %2 (%3:%4)")
        .arg(m_peer.what, m_peer.calledAeTitle, m_peer.host)
        .arg(m_peer.port);
}

void DicomAssociation::failed(const OFCondition& condition, const QString& during)
{
    m_failure = classifyCondition(condition);
    qWarning("DICOM %s %s: %s", qPrintable(peerText()), qPrintable(during), condition.text());
    switch (m_failure) {
    case DicomFailure::TimedOut:
        m_message = QStringLiteral(
                        "O %1 não respondeu em %2 s (tempo esgotado) ao %3: verifique a rede e se ele está "
                        "funcionando.")
                        .arg(peerText())
                        .arg(m_peer.timeout_s)
                        .arg(during);
        break;
    case DicomFailure::Unreachable:
        m_message =
            QStringLiteral(
                "O %1 não pode ser alcançado: verifique o endereço e a porta na seção [DICOM] e se ele "
                "está ligado.")
                .arg(peerText());
        break;
    default:
        m_failure = DicomFailure::Other;
        m_message = QStringLiteral(
                        "A comunicação com o %1 foi interrompida durante %2: tente novamente; se persistir, "
                        "verifique o %3.")
                        .arg(peerText(), during, m_peer.what);
        break;
    }
}

bool DicomAssociation::open(const DicomPeer& peer, const QList<QByteArray>& abstractSyntaxes)
{
    m_peer = peer;
    m_failure = DicomFailure::None;
    m_message.clear();
    // The connect itself waits at most the timeout too (a host that drops packets).
    dcmConnectionTimeout.set(Sint32(peer.timeout_s));
    OFCondition c = ASC_initializeNetwork(NET_REQUESTOR, 0, peer.timeout_s, &m_net);
    T_ASC_Parameters* params = nullptr;
    if (c.good())
        c = ASC_createAssociationParameters(&params, ASC_DEFAULTMAXPDU);
    if (c.bad()) {
        m_failure = DicomFailure::Other;
        qWarning("DICOM network: %s", c.text());
        m_message = QStringLiteral("Não foi possível preparar a rede DICOM desta estação: tente novamente.");
        close();
        return false;
    }
    ASC_setAPTitles(params, peer.callingAeTitle.toLatin1().constData(),
                    peer.calledAeTitle.toLatin1().constData(), nullptr);
    const QByteArray address = QStringLiteral("%1:%2").arg(peer.host).arg(peer.port).toLatin1();
    ASC_setPresentationAddresses(params, "localhost", address.constData());
    const char* syntaxes[] = {UID_LittleEndianExplicitTransferSyntax, UID_LittleEndianImplicitTransferSyntax};
    T_ASC_PresentationContextID id = 1;
    for (const QByteArray& abstract : abstractSyntaxes) {
        ASC_addPresentationContext(params, id, abstract.constData(), syntaxes, 2);
        id = T_ASC_PresentationContextID(id + 2);
    }
    c = ASC_requestAssociation(m_net, params, &m_assoc);
    if (c.bad()) {
        if (c == DUL_ASSOCIATIONREJECTED) {
            T_ASC_RejectParameters rej;
            ASC_getRejectParameters(params, &rej);
            OFString printed;
            qWarning("DICOM %s: association rejected: %s", qPrintable(peerText()),
                     ASC_printRejectParameters(printed, &rej).c_str());
            m_failure = DicomFailure::Rejected;
            m_message =
                QStringLiteral("O %1 recusou a associação: %2.").arg(peerText(), rejectReason(rej, peer));
        } else {
            failed(c, QStringLiteral("pedido de associação"));
        }
        if (m_assoc) {
            ASC_destroyAssociation(&m_assoc);
        } else {
            ASC_destroyAssociationParameters(&params);
        }
        m_assoc = nullptr;
        close();
        return false;
    }
    return true;
}

T_ASC_PresentationContextID DicomAssociation::contextFor(const char* sopClass) const
{
    return m_assoc ? ASC_findAcceptedPresentationContextID(m_assoc, sopClass) : 0;
}

void DicomAssociation::release()
{
    if (!m_assoc)
        return;
    if (ASC_releaseAssociation(m_assoc).bad())
        ASC_abortAssociation(m_assoc);
    ASC_destroyAssociation(&m_assoc);
    m_assoc = nullptr;
}

void DicomAssociation::abort()
{
    if (!m_assoc)
        return;
    ASC_abortAssociation(m_assoc);
    ASC_destroyAssociation(&m_assoc);
    m_assoc = nullptr;
}

void DicomAssociation::close()
{
    if (m_net)
        ASC_dropNetwork(&m_net);
    m_net = nullptr;
}

} // namespace lumetra
