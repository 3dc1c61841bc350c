#pragma once
/// \file
/// What the backup window does, without widgets: the summary, the backup run and the restore.
/// Messages go through the message service; progress through BackupProgress; the backup
/// module is loaded for each operation and released after it.
///
/// Nothing clinical is ever deleted here. Items whose files are missing stay in the database
/// without a mark (and are listed in the logs); labels are stored only when the module
/// answered one valid label per item; the database on the medium is replaced only by a copy
/// that was synced and verified; a restore keeps the live database as a safety copy and
/// never overwrites a local exam or report file.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumetra {

class TBIniSettings;
class TDMPrincipal;

/// The directories and settings a backup needs (from Paths and the settings file).
struct BackupPaths
{
    QString rootDir;      ///< DIRCT: BackUp.ini and the logs
    QString examsDir;     ///< EXAMES
    QString reportsDir;   ///< LAUDOS
    QString databaseDir;  ///< BANCODADOS
    QString programDir;   ///< the workstation directory
    QString backupModule; ///< BACKUP/MODULO
    QString mediumTool;   ///< BACKUP/FERRAMENTAMIDIA: program and arguments, started without a shell
};

/// The paths of a loaded settings file; programDir is the workstation directory.
BackupPaths backupPathsFrom(const TBIniSettings& settings, const QString& programDir);

/// Where the window shows the run's progress (a test records it).
class BackupProgress
{
public:
    virtual ~BackupProgress() = default;
    virtual void setStatus(const QString& text) = 0;
    virtual void setRange(int maximum) = 0;
    virtual void setValue(int value) = 0;
    /// The file being copied and the bytes so far (empty to clear).
    virtual void setDetail(const QString& text) = 0;
};

struct BackupSummary
{
    QStringList lines; ///< the module's summary, then "Drive: " + root
    QString mediumRoot;
    int pendingExams = 0;
    int pendingReports = 0;
    bool moduleLoaded = false;
};

struct SkippedItem
{
    QString kind; ///< "exame" or "laudo"
    int codigo = 0;
    int codPaciente = 0;
    QString reason;
};

struct BackupResult
{
    bool ok = false;
    int exams = 0; ///< items copied and marked
    int reports = 0;
    QList<SkippedItem> skipped;
    qint64 databaseBytes = 0;
    QString databaseSha256;
    QString mediumRoot;
    QString message; ///< the final message, or the one that refused or failed the run
};

struct RestoreResult
{
    bool ok = false;
    int filesLeftAlone = 0; ///< conflicts and refused names the module logged
    QString safetyCopy;     ///< where the live database was kept
    qint64 databaseBytes = 0;
    QString databaseSha256; ///< of the database restored (as the medium's manifest lists it)
    QString message;
};

class BackupSession
{
public:
    /// window: the calling window handed to the module (nullptr headless).
    BackupSession(TDMPrincipal& dm, BackupPaths paths, void* window = nullptr,
                  BackupProgress* progress = nullptr);

    /// AtualizaResumo: the module's summary and medium, and the counts.
    BackupSummary summary();
    /// btnIniciarBkpClick.
    BackupResult runBackup();
    /// btnRestaurarClick.
    RestoreResult runRestore();

    /// Free bytes on the medium (QStorageInfo; a test gives a small figure).
    std::function<qint64(const QString& root)> freeBytes;
    /// Starts the medium tool (program, arguments) without a shell; false when it cannot start.
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
    /// Waits after the medium tool has started (7 s in the program).
    std::function<void()> waitForMediumTool;
    QDateTime (*now)() = &QDateTime::currentDateTime;

private:
    struct Item
    {
        int codigo = 0;
        int codPaciente = 0;
        QStringList names; ///< relative to the exams or reports directory
    };
    struct Prepared;

    /// The medium the module names; nullopt when the module cannot be bound.
    std::optional<QString> mediumRootFromModule();
    QString mediumProblem(const QString& root, bool forWriting) const;
    bool prepare(Prepared& p, BackupResult& result);
    bool ensureRoom(const QString& root, qint64 needed, BackupResult& result);
    enum class DiscOutcome { Ready, Cancelled, Stop };
    DiscOutcome newDisc(const QString& root, BackupResult& result);
    /// The program's manifest on the medium gets every file the module copied (its digest
    /// checked against the workstation's file), and the state file the run's counts.
    bool listOnMedium(const QString& root, const Prepared& p, const QMap<QString, QString>& reported,
                      QString* error);
    bool markItems(const QList<Item>& exams, const QStringList& examLabels, const QList<Item>& reports,
                   const QStringList& reportLabels, QString* error);
    bool copyDatabase(const QString& root, BackupResult& result);
    void writeLogs(const QList<SkippedItem>& skipped);
    QString configuredDatabase() const;
    bool serverMode() const;
    BackupResult fail(BackupResult result, const QString& text,
                      const QString& caption = QStringLiteral("Backup"));
    void status(const QString& text);

    TDMPrincipal& m_dm;
    BackupPaths m_paths;
    void* m_window;
    BackupProgress* m_progress;
};

/// "VK13" + four digits (VK130007 for disc 7, VK139999 from 9999 on).
QString RotuloDisco(int discNumber);

} // namespace lumetra
