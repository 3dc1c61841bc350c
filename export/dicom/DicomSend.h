#pragma once
/// \file
/// Sending exported objects to the clinic's PACS by C-STORE (the storage service as a storage
/// SCU), with the peer from the settings.

#include <QString>
#include <QStringList>

namespace lumetra {

class TBIniSettings;

struct PacsPeer
{
    QString callingAeTitle = QStringLiteral("LUMETRA"); ///< this workstation
    QString calledAeTitle;                              ///< the PACS
    QString host;
    int port = 104;
    int timeout_s = 30;
    bool configured() const { return !calledAeTitle.isEmpty() && !host.isEmpty() && port > 0 && port < 65536; }
};

/// Section DICOM: AETITLE (this workstation, default "LUMETRA"), PACSAE, PACSHOST, PACSPORTA.
PacsPeer pacsPeerFromSettings(const TBIniSettings& settings);

/// Sends every file in one association. Throws DicomExportError with the reason (association
/// refused, a presentation context not accepted, a status other than success).
void sendToPacs(const PacsPeer& peer, const QStringList& files);

} // namespace lumetra
