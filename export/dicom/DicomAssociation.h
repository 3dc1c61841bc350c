#pragma once
/// \file
/// One DICOM association as a requestor (SCU), shared by the sending to the PACS (C-STORE) and
/// the worklist query (C-FIND), with the failures told apart for the user: the peer cannot be
/// reached, it did not answer in time, it rejected the association (and why, as it said), or it
/// did not accept a SOP class.

#include <QByteArray>
#include <QList>
#include <QString>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmnet/assoc.h>

namespace lumetra {

class TBIniSettings;

/// A key of the settings' section DICOM, trimmed; empty when it is absent.
QString dicomSetting(const TBIniSettings& settings, const char* key);

struct DicomPeer
{
    QString what;           ///< the peer for the user: "PACS", "lista de trabalho"
    QString callingAeTitle; ///< this workstation
    QString calledAeTitle;
    QString host;
    int port = 0;
    int timeout_s = 30;
};

enum class DicomFailure { None, Unreachable, TimedOut, Rejected, ClassNotAccepted, Refused, Other };

/// "unreachable", "timed out", ...: the failure's name in the JSON of the command line.
QString dicomFailureName(DicomFailure failure);

/// The message for a network condition that ended an operation on an open association (a
/// read timeout, the peer aborting), or for a failed association request.
DicomFailure classifyCondition(const OFCondition& condition);

class DicomAssociation
{
public:
    DicomAssociation() = default;
    /// Releases an association still open.
    ~DicomAssociation();
    DicomAssociation(const DicomAssociation&) = delete;
    DicomAssociation& operator=(const DicomAssociation&) = delete;

    /// Requests the association with one presentation context per abstract syntax (explicit
    /// and implicit little endian). False with failure() and message() set.
    bool open(const DicomPeer& peer, const QList<QByteArray>& abstractSyntaxes);
    /// The accepted context for the SOP class; 0 when the peer did not accept it.
    T_ASC_PresentationContextID contextFor(const char* sopClass) const;
    T_ASC_Association* association() const { return m_assoc; }
    const DicomPeer& peer() const { return m_peer; }

    void release();
    void abort();

    DicomFailure failure() const { return m_failure; }
    QString message() const { return m_message; }
    /// Sets failure and message for a condition met on the open association (a DIMSE exchange).
    void failed(const OFCondition& condition, const QString& during);
    /// "o PACS PACS_TESTE (127.0.0.1:104)"
    QString peerText() const;

private:
    void close();

    DicomPeer m_peer;
    T_ASC_Network* m_net = nullptr;
    T_ASC_Association* m_assoc = nullptr;
    DicomFailure m_failure = DicomFailure::None;
    QString m_message;
};

} // namespace lumetra
