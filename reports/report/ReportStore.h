#pragma once
/// \file
/// Reports in the database and on disk: the phrase library, the reports a doctor may open, a
/// new report saved as one unit, a stored report read back, and deletion.

#include "report/ReportContext.h"
#include "report/ReportText.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <array>

namespace lumetra {
class TDMPrincipal;
}

namespace lumetra::report {

struct Phrase
{
    int codigo = 0;
    QString texto;
    /// The tree caption: the phrase, or "Em Branco" in quotation marks when it is empty.
    QString caption() const;
};

/// The phrase groups of one box: groups[g - 1] are the phrases of placeholder g, in table order.
struct PhraseTree
{
    QList<QList<Phrase>> groups;
};

/// Reads LAUDOSTEXTO for the box's Local and group count (the comments box has none).
PhraseTree readPhraseTree(TDMPrincipal& dm, Box box);

/// One stored report as the wizard lists it.
struct ReportEntry
{
    int codigo = 0;
    int medidaOD = -1;
    int medidaOS = -1;
    QDate data;
    QTime hora;
    /// "Laudo " + code + " - " + dd/MM/yyyy + " " + HH:mm:ss.
    QString text() const;
};

/// The patient's reports, in code order, whose right-eye exam, or else left-eye exam, has the
/// doctor as responsible; doctorCode 0 lists them all.
QList<ReportEntry> listReports(TDMPrincipal& dm, int patientCode, int doctorCode);

/// What a save did.
struct SaveOutcome
{
    bool saved = false;
    int codigo = 0;
    QString error; ///< the message shown when not saved
};

/// A new report as one unit: the file written under a temporary name beside its final name,
/// the row inserted (code from the insert), the file renamed, then the commit. On any failure
/// no row and no file are left and the message names what failed. An existing file of the new
/// code is never overwritten. texts: the expanded boxes (CE, OD, OS, CO, CM).
SaveOutcome saveNewReport(TDMPrincipal& dm, const QString& reportsDir, int patientCode, int medidaOD,
                          int medidaOS, const std::array<QString, kBoxCount>& texts, const QDate& date,
                          const QTime& time);

/// A stored report read back for showing and printing.
struct OpenedReport
{
    bool ok = false;
    ReportEntry entry;
    std::array<QString, kBoxCount> boxes;
    QString rightCaption, leftCaption; ///< "OD - ..." / "OS - ...", empty for no exam
    bool examMissing = false;          ///< an exam of the report has been deleted
    int doctorCode = 0;                ///< of the right-eye exam, else the left-eye exam
    QString doctorName;
    MapKind map = MapKind::Axial;
};

/// Reads the report row and file. Shows "Arquivo de laudo não encontrado." when the file is
/// missing (not ok), and "Este laudo possui dados de exames já excluídos!" when an exam is gone.
OpenedReport openReport(TDMPrincipal& dm, const QString& reportsDir, int patientCode, int reportCode);

/// Deletes the row (committed), then the file. The message says what happened: "<entry>
/// excluído com sucesso.", "<entry> não encontrado." (no file), or that the file could not be
/// removed. True when the row was deleted.
bool deleteReport(TDMPrincipal& dm, const QString& reportsDir, int patientCode, const ReportEntry& entry);

} // namespace lumetra::report
