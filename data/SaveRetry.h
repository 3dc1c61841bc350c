#pragma once
/// \file
/// Saving together with other workstations. A write that meets a row another workstation's
/// transaction holds (lock conflict, update conflict, deadlock) is undone and tried again a few
/// times after a short random pause; when the other one still holds it, the caller gets one
/// plain sentence. The engine's own text goes to the log, never to a message box.
///
///     retryOnLockConflict([&] {
///         UnitOfWork unit(dm);
///         lockPatientRow(dm, patient);     // first: the patient's total is counted under it
///         ...
///         unit.commit();
///     });

#include "FbClient.h"

#include <QString>

#include <functional>
#include <stdexcept>

namespace lumetra {

class TDMPrincipal;

struct RetryPolicy
{
    int attempts = 200;    ///< tries in all, at most (the budget ends it first)
    int budgetMs = 8000;   ///< and no new try after this long (each may wait in the server's queue)
    int firstDelayMs = 15; ///< the pause after a refused lock grows from here, doubled, with jitter
    int maxDelayMs = 400;
};

/// Another workstation kept the rows busy through every try.
class WorkstationBusyError : public std::runtime_error
{
public:
    explicit WorkstationBusyError(const QString& text);
    QString text() const { return m_text; }

private:
    QString m_text;
};

/// "Outra estação está gravando para este paciente neste momento ..."
QString anotherWorkstationSavingText();

/// Runs work until it returns; a lock conflict it throws (fb::DbError) is logged and work runs
/// again: at once when the other transaction has just committed (the row is free), after a
/// growing random pause when the lock was refused. The work must leave nothing behind when it throws (a
/// UnitOfWork inside it rolls back). After the last try: WorkstationBusyError. Other errors pass through.
/// Returns the number of tries it took.
int retryOnLockConflict(const std::function<void()>& work, const RetryPolicy& policy = {});

/// Takes the patient row's lock in the current transaction (an update of the row onto
/// itself), so that what is counted for the patient until the commit cannot change under it.
void lockPatientRow(TDMPrincipal& dm, int patientCode);

/// The reason of a failed statement in plain words for a message; the full engine text is
/// logged (category "lumetra.database").
QString plainDatabaseError(const fb::DbError& error);

/// Writes this workstation's name (connection settings ESTACAO, else the host name) into the
/// ESTACAO column of the EXAMES or LAUDOS row; nothing on a database without the column.
void stampWorkstation(TDMPrincipal& dm, const QString& table, int code);

/// Who saved the exam: its ESTACAO, "estação desconhecida" for a row saved without it.
QString examWorkstation(TDMPrincipal& dm, int examCode);

} // namespace lumetra
