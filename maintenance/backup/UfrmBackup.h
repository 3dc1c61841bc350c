#pragma once
/// \file
/// The backup window (TfrmBackup, caption "Backup"): the summary of the medium, the counts of
/// exams and reports without backup, the automatic-backup options, and "Iniciar", "Restaurar",
/// "Fechar". The work is BackupSession's; the window shows its progress and keeps itself
/// open while a step runs.

#include "AutoBackupOptions.h"
#include "BackupSession.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace lumetra {

class TDMPrincipal;

/// The backup paths and settings of the running program (Paths, Settings).
BackupPaths currentBackupPaths(const QString& programDir);

/// The module's summary as the window shows it: the reset's placeholder date
/// ("01/01/2007 00:00:00", no backup yet) reads "nenhum", and one exam or report is singular.
/// The summary itself (detailsLines()) keeps the module's format, which the start-up check reads.
QStringList summaryForDisplay(const QStringList& moduleLines);

class TfrmBackup : public QDialog, private BackupProgress
{
    Q_OBJECT
public:
    TfrmBackup(TDMPrincipal& dm, BackupPaths paths, QWidget* parent = nullptr);
    ~TfrmBackup() override;

    /// The summary and counts; "Iniciar" enabled only with something to back up.
    void AtualizaResumo();
    /// Asks "Backup automático inicializado... deseja continuar?"; on Yes shows the window
    /// modally and starts the backup at once.
    void BackupAutomatico();

    QStringList detailsLines() const;
    QString pendingCountText() const;
    bool autoStart() const { return m_autoStart; }
    bool isRunning() const { return m_running; }
    const BackupResult& lastBackup() const { return m_lastBackup; }
    const RestoreResult& lastRestore() const { return m_lastRestore; }
    BackupSession& session() { return m_session; }

    /// The options as the controls show them.
    AutoBackupOptions shownOptions() const;

public slots:
    void btnIniciarBkpClick();
    void btnRestaurarClick();
    void sbtFecharClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void FormShow();
    void setStatus(const QString& text) override;
    void setRange(int maximum) override;
    void setValue(int value) override;
    void setDetail(const QString& text) override;
    /// Runs a step with the buttons off and the window held open; an exception becomes a message.
    void runStep(const std::function<void()>& step, const QString& failure);

    TDMPrincipal& m_dm;
    BackupSession m_session;
    BackupResult m_lastBackup;
    RestoreResult m_lastRestore;
    bool m_autoStart = false;
    bool m_running = false;

    QPlainTextEdit* memResumo;
    QStringList m_summaryLines; ///< as the module wrote them
    QLabel* lblExamesSemBackup;
    QLabel* lblLaudosSemBackup;
    QRadioButton* rbNunca;
    QRadioButton* rbPeriodo;
    QRadioButton* rbExames;
    QSpinBox* spnPeriodo;
    QComboBox* cmbUnidade;
    QSpinBox* spnExames;
    QProgressBar* pbBackup;
    QLabel* lblStatus;
    QLabel* lblDetalhe;
    QPushButton* btnIniciarBkp;
    QPushButton* btnRestaurar;
    QPushButton* btnAjuda;
    QPushButton* sbtFechar;
};

} // namespace lumetra
