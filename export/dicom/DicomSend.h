#pragma once
/// \file
/// Sending exported objects to the clinic's PACS by C-STORE (the storage service as a storage
/// SCU), with the peer from the settings. What failed is told apart (DicomAssociation.h), and
/// a delivery in which the PACS stored some objects and not others is reported as partial.

#include "dicom/DicomAssociation.h"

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
    bool configured() const
    {
        return !calledAeTitle.isEmpty() && !host.isEmpty() && port > 0 && port < 65536;
    }
};

/// Section DICOM: AETITLE (this workstation, default "LUMETRA"), PACSAE, PACSHOST, PACSPORTA,
/// TEMPOLIMITE (seconds, default 30).
PacsPeer pacsPeerFromSettings(const TBIniSettings& settings);

struct SendReport
{
    QStringList sent;                          ///< files the PACS stored
    QStringList notSent;                       ///< files it did not (refused, class not accepted, never sent)
    DicomFailure failure = DicomFailure::None; ///< the first failure
    QString message;                           ///< for the user; empty when everything was stored
    bool complete() const { return notSent.isEmpty() && failure == DicomFailure::None; }
    bool partial() const { return !sent.isEmpty() && !notSent.isEmpty(); }
};

/// Sends every file in one association and says what the PACS stored. Throws DicomExportError
/// only when the PACS is not configured or a file cannot be read.
SendReport sendToPacs(const PacsPeer& peer, const QStringList& files);

} // namespace lumetra
