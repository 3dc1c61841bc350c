#pragma once
/// \file
/// TfrmFerramentas ("Ferramentas"): the installed map modules, the workstation's system tools,
/// the clinic data and logo, the software settings and the database status with the backup
/// reset. The preferences are a working copy (ToolsPreferences): "OK" checks and writes them and
/// reloads the preferences into DeviceInfo; "Cancelar", Esc and the title bar write nothing.

#include "SystemTools.h"
#include "ToolsPreferences.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class frmFerramentas;
}

namespace lumetra {

class TBIniSettings;
class TDMPrincipal;

class TfrmFerramentas : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kHelpContext = 9;

    /// Loads every control from the settings cache, the logo from the data root and the database
    /// size and path (FormCreate). moduleList holds four entries per map module.
    TfrmFerramentas(TBIniSettings& settings, TDMPrincipal& dm, const QStringList& moduleList,
                    QWidget* parent = nullptr);
    ~TfrmFerramentas() override;

    /// How system tools are started (tests record instead of starting).
    void setProgramStarter(ProgramStarter starter) { m_start = std::move(starter); }
    /// How long "OK" and "Cancelar" stay locked after the camera tool starts (10 s).
    void setCameraLockInterval(int ms);
    /// The picture file chosen for the logo (tests skip the file dialog).
    void setLogoChooser(std::function<QString()> chooser) { m_chooseLogo = std::move(chooser); }

    /// The working copy as the controls hold it now.
    const ToolsPreferences& preferences();
    /// The logo shown now (null when none).
    QImage logo() const { return m_logo; }

    // ---- events, public so that tests drive them as a user does --------------------------------
    /// The database counts, generator indices and backup counts (FormShow).
    void StatusBD();
    /// Algorithm of the logo: the chosen picture, resized on request, saved in the data root.
    void LogoClinicaDblClick();
    /// Loads the picture file as the logo (what a double click does after the file dialog).
    bool loadLogo(const QString& file);
    /// Starts the entry at row of the applications list.
    void tlvAplicativosDblClick(int row);
    void btnZerarBackupClick();
    /// Checks and writes the preferences, reloads them and closes. Stays open on a bad value.
    void btnOKClick();
    void btnCancelarClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void loadControls();
    void collectControls();
    void updateEnabledControls();
    void fillDatabaseFile();
    void fillModuleList();
    void showLogo(const QImage& image);
    void setLocked(bool locked);
    /// After the camera tool: its connectors into DeviceInfo, with the message.
    void rereadConnectors();
    bool askDiscard();

    TBIniSettings& m_settings;
    TDMPrincipal& m_dm;
    QStringList m_moduleList;
    ToolsPreferences m_prefs;
    ProgramStarter m_start = defaultProgramStarter();
    std::function<QString()> m_chooseLogo;
    QImage m_logo;
    bool m_cameraToolStarted = false;
    bool m_locked = false;
    bool m_closing = false;
    bool m_shownOnce = false;

    std::unique_ptr<Ui::frmFerramentas> m_ui; ///< the form (UfrmFerramentas.ui)
    QHash<QString, QWidget*> m_controls;      ///< each preference key's control
    QTabWidget* pgcFerramentas = nullptr;
    QTreeWidget* lvwModulos = nullptr;
    QTreeWidget* tlvAplicativos = nullptr;
    QLabel* LogoClinica = nullptr;
    QPushButton* btnZerarBackup = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancelar = nullptr;
    QPushButton* btnAjuda = nullptr;
    QTimer* tmrCameras = nullptr;
};

} // namespace lumetra
