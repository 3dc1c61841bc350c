#pragma once
// Worklist entry files as a scheduling system writes them, for the worklist providers of the
// tests (dcmtk's wlmscpfs, Orthanc's worklist plugin): the day's entries of this station in
// Latin-1 and in UTF-8, one for another station and one of another day.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <gtest/gtest.h>

namespace lumetra::testing {

inline const QDate kDay(2026, 12, 20);

/// A worklist entry file as the scheduling system writes it, in the given character set.
inline void writeWorklistFile(const QString& path, const QByteArray& charset, const QByteArray& name,
                              const char* id, const char* birth, const char* sex, const char* accession,
                              const QByteArray& procedure, const char* station, const QDate& day,
                              const char* studyUid)
{
    DcmFileFormat file;
    DcmDataset& ds = *file.getDataset();
    ds.putAndInsertString(DCM_SpecificCharacterSet, charset.constData());
    ds.putAndInsertString(DCM_PatientName, name.constData());
    ds.putAndInsertString(DCM_PatientID, id);
    ds.putAndInsertString(DCM_PatientBirthDate, birth);
    ds.putAndInsertString(DCM_PatientSex, sex);
    ds.putAndInsertString(DCM_AccessionNumber, accession);
    ds.putAndInsertString(DCM_StudyInstanceUID, studyUid);
    ds.putAndInsertString(DCM_RequestedProcedureDescription, procedure.constData());
    ds.putAndInsertString(DCM_RequestedProcedureID, accession);
    ds.putAndInsertString(DCM_ReferringPhysicianName, "");
    DcmItem* step = nullptr;
    ds.findOrCreateSequenceItem(DCM_ScheduledProcedureStepSequence, step, -2);
    step->putAndInsertString(DCM_Modality, "OPM");
    step->putAndInsertString(DCM_ScheduledStationAETitle, station);
    step->putAndInsertString(DCM_ScheduledProcedureStepStartDate,
                             day.toString(QStringLiteral("yyyyMMdd")).toLatin1().constData());
    step->putAndInsertString(DCM_ScheduledProcedureStepStartTime, "0930");
    step->putAndInsertString(DCM_ScheduledProcedureStepDescription, "Topografia");
    step->putAndInsertString(DCM_ScheduledProcedureStepID, accession);
    step->putAndInsertString(DCM_ScheduledPerformingPhysicianName, "");
    ASSERT_TRUE(file.saveFile(QFile::encodeName(path).constData(), EXS_LittleEndianExplicit).good());
}

/// The day's entries: one in Latin-1, one in UTF-8, one for another station and one another day.
inline void writeWorklist(const QString& dir)
{
    QDir().mkpath(dir);
    QFile(QDir(dir).filePath(QStringLiteral("lockfile"))).open(QIODevice::WriteOnly);
    writeWorklistFile(dir + QStringLiteral("/1.wl"), "ISO_IR 100",
                      QString::fromUtf8("Gonçalves^Maria Inês").toLatin1(), "HSP-001", "19800214", "F",
                      "AC1001", QString::fromUtf8("Topografia de córnea").toLatin1(), "LUMETRA", kDay,
                      "1.2.826.0.1.3680043.10.999.1");
    writeWorklistFile(dir + QStringLiteral("/2.wl"), "ISO_IR 192",
                      QString::fromUtf8("Araújo^José da Conceição").toUtf8(), "HSP-002", "19700305", "M",
                      "AC1002", QString::fromUtf8("Topografia de córnea").toUtf8(), "LUMETRA", kDay,
                      "1.2.826.0.1.3680043.10.999.2");
    writeWorklistFile(dir + QStringLiteral("/3.wl"), "ISO_IR 192", "Outra^Estacao", "HSP-003", "19900101",
                      "F", "AC1003", "Topografia", "OUTRA", kDay, "1.2.826.0.1.3680043.10.999.3");
    writeWorklistFile(dir + QStringLiteral("/4.wl"), "ISO_IR 192", "Outro^Dia", "HSP-004", "19900101", "F",
                      "AC1004", "Topografia", "LUMETRA", kDay.addDays(1), "1.2.826.0.1.3680043.10.999.4");
}

} // namespace lumetra::testing
