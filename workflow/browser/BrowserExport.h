#pragma once
/// \file
/// The browser's "Exportar" menu for the selected exam: the DICOM objects into a folder (and to
/// the PACS when one is configured), or the grid of one map as CSV. The folder last chosen is
/// remembered in the settings (DICOM/PASTAEXPORTACAO).

#include <functional>

class QMenu;
class QWidget;

namespace lumetra {

class TBIniSettings;
class TDMPrincipal;

/// Fills the menu with its two entries; examCode() answers the exam to export (0: none).
void fillExportMenu(QMenu& menu, TDMPrincipal& dm, TBIniSettings& settings, std::function<int()> examCode,
                    QWidget* parent);

/// The DICOM export of one exam, asking for the folder; sends to the PACS when the user agrees.
void exportExamAsDicom(TDMPrincipal& dm, TBIniSettings& settings, int examCode, QWidget* parent);
/// The CSV grid of one map of the exam, asking for the map and the file.
void exportExamAsCsv(TDMPrincipal& dm, TBIniSettings& settings, int examCode, QWidget* parent);

} // namespace lumetra
