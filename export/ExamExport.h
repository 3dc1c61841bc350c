#pragma once
/// \file
/// A stored exam read for export: its row with the patient and the responsible doctor, its
/// files, its axial map and keratometry, and its central capture. Shared by the browser's export
/// menu and lumetra-cli export.

#include "dicom/DicomTopography.h"
#include "grid/GridCsv.h"

class QString;

namespace lumetra {

class ConeLibrary;
class TBIniSettings;
class TDMPrincipal;

/// Reads the exam and computes its axial map. Throws DicomExportError naming the exam when it
/// is not in the database, its files cannot be loaded or its map cannot be computed.
TopographyExportInput loadExamForExport(TDMPrincipal& dm, int examCode, const TBIniSettings& settings,
                                        const ConeLibrary* cone = nullptr);

/// The export identity: the database's own identity (BANCO.IDENTIDADE) and, from the settings'
/// section DICOM, RAIZUID (default "2.25"), INSTALACAO (this workstation's UUID, created and
/// written the first time; the Device Serial Number, never part of a UID), INSTITUICAO, ESTACAO.
/// Throws DicomExportError when the UID root is not a valid one (digits and dots, no empty or
/// leading-zero component) or the database has no identity.
DicomIdentity dicomIdentityFromSettings(TBIniSettings& settings, TDMPrincipal& dm);

/// Writes the exam's grid of map type 0..6 as CSV in the spreadsheet layout (GridCsv.h): with
/// its header, empty fields where there is no value, "," and "." or, brazilian, ";" and ",".
/// Throws DicomExportError when the exam cannot be read or the file cannot be written.
void exportExamCsv(TDMPrincipal& dm, int examCode, int mapType, const TBIniSettings& settings,
                   const QString& path, const ConeLibrary* cone = nullptr, bool brazilian = false);

/// Whether text is a valid UID root: components of digits separated by single dots, no
/// component with a leading zero, at most 40 characters (room for the derived part).
bool isValidUidRoot(const QString& root);

} // namespace lumetra
