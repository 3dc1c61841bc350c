#pragma once
/// \file
/// The backup state file "BackUp.ini" (section BACKUP) in the data root (DIRCT): the medium
/// type, the current disc and the backup counters. The program is its only writer (the backup
/// module may read it); a copy of it goes to the medium with every backup.

#include <QDateTime>
#include <QString>

namespace lumetra {

class TBBackupState
{
public:
    explicit TBBackupState(const QString& rootDir);
    static QString fileName() { return QStringLiteral("BackUp.ini"); }

    QString path() const { return m_path; }
    bool exists() const;

    /// TipoBkp, upper case: "ZIP", "CDR" or anything else (no preparation step).
    QString mediumType() const;
    /// DiscoAtual, 0 when missing.
    int currentDisc() const;
    /// UltBkp; invalid when missing or unreadable.
    QDateTime lastBackup() const;

    /// A new disc n: DiscoAtual n, ArquivoAtual 1, NumArquivos, NumArquivosLau, NumExamDisco and
    /// NumLauDisco 0.
    bool startDisc(int n);
    /// A completed copy to the current disc: NumExamDisco, NumLauDisco, NumExamGeral,
    /// NumArquivos and ArquivosGeral grow by the run's counts, UltBkp := when (UltDsk too when it
    /// is the disc's first backup).
    bool recordBackup(int exams, int reports, int files, const QDateTime& when);
    /// The tools window's reset: disc 1, counters 0, dates "01/01/2007 00:00:00", BackupZerado + 1.
    bool reset();

    /// Reads UltBkp of any state file (a medium's copy).
    static QDateTime lastBackupOf(const QString& stateFile);

private:
    QString m_path;
};

} // namespace lumetra
