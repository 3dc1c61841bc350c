#pragma once
/// \file
/// One clinic backup at a time. The workstation that backs the clinic up holds a lock file in
/// the clinic's shared folder (its name, process and start time); another that starts
/// meanwhile is told who is backing up and since when. A lock left by a process of this same
/// workstation that has ended is taken over; one of another workstation is never removed here
/// (its process cannot be seen from here): the message names the file for the technician.

#include <QDateTime>
#include <QString>

namespace lumetra {

class ClinicBackupLock
{
public:
    ClinicBackupLock() = default;
    ~ClinicBackupLock();
    ClinicBackupLock(const ClinicBackupLock&) = delete;
    ClinicBackupLock& operator=(const ClinicBackupLock&) = delete;

    static QString fileName() { return QStringLiteral("BACKUP-EM-ANDAMENTO.txt"); }

    /// Takes the lock in folder for workstation; false, with refusal() saying who holds it (or
    /// why the file could not be made), when it cannot.
    bool acquire(const QString& folder, const QString& workstation);
    /// Removes the lock file (only the one this object made).
    void release();
    bool held() const { return !m_path.isEmpty(); }
    QString refusal() const { return m_refusal; }

private:
    QString m_path;
    QByteArray m_content;
    QString m_refusal;
};

} // namespace lumetra
