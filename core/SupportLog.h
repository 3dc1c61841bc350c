#pragma once
/// \file
/// The support log of a workstation: one file in the workstation's own folder ("Registros/
/// lumetra.log", never in a clinic's shared folder), what a support technician asks for.
///
/// It receives every message shown through the message service (its caption, text and the
/// window it was shown over), the database and module log categories ("lumetra.database*",
/// "lumetra.modules*"), the program's own events ("lumetra.support": start-up and shutdown
/// with the version, schema version and workstation) and every critical error; a crash
/// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE) writes its signal and a backtrace before the program
/// ends. The program and lumetra-cli write to the same file, each line with its process id.
///
/// The file is kept small: past kMaxLogBytes it becomes "lumetra.log.1" (replacing the older
/// one) and a new file starts, so two files of at most 2 MB each remain. Nothing secret is
/// written here: callers log names and codes, never passwords or clinical text beyond what a
/// message itself shows.

#include <QLoggingCategory>
#include <QString>

#include <functional>

namespace lumetra {

Q_DECLARE_LOGGING_CATEGORY(lcSupport)

namespace support {

/// The size at which the log is rotated.
constexpr qint64 kMaxLogBytes = 2 * 1024 * 1024;

/// "<workstationDir>/Registros".
QString logDirFor(const QString& workstationDir);

/// Opens (creating the folder, owner-only) "lumetra.log" in dir and installs the Qt message
/// handler, the message-service observer and the crash handler. `program` names the writer in
/// each line ("lumetra", "lumetra-cli exam"). False (and nothing installed) when the folder
/// cannot be written; the program works on without a log.
bool install(const QString& dir, const QString& program);

/// Closes the log and takes the handlers out again (tests; the program keeps it to the end).
void uninstall();

/// The file being written, empty when none is open.
QString logPath();

/// Names the window a message is shown over (the program's active window); without one the
/// program's name is written.
void setWindowNameSource(std::function<QString()> source);

/// One line "início" / "fim" with the program's version and revision, the schema version the
/// program expects, and the workstation's name.
void logStart(int programSchemaVersion);
void logEnd(int exitCode);

/// The workstation's name as the log and the database record it (the host name).
QString workstationName();

} // namespace support

} // namespace lumetra
