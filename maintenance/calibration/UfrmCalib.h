#pragma once
/// \file
/// The calibration window (TfrmCalib, "Calibração"): the operator measures the four reference
/// spheres with either calibrator and saves the per-ring coefficients. The state and rules are
/// CalibrationSession's; the module calls and the saving are CalibrationRun's. Frees itself
/// when closed, so every opening starts from sphere 1 with nothing measured.

#include "calibration/CalibrationRun.h"
#include "calibration/CalibrationSession.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class QGroupBox;
class QTableWidget;

namespace lumetra {

class TBIniSettings;
class SquareCalibratorPicture;
class DiscCalibratorPicture;

inline constexpr int kCalibrationHelpContext = 3;
inline constexpr int kTurnDuration_ms = 1200;

class TfrmCalib : public QDialog
{
    Q_OBJECT
public:
    /// settings: the program's Settings (ULTIMACALIB, the module paths and the calibration
    /// directory; TIPOCALIBRADOR is written there); info: the device record handed to the
    /// modules (DeviceInfo), whose CalibratorType chooses the calibrator.
    TfrmCalib(TBIniSettings& settings, TInfosVK& info, QWidget* parent = nullptr);
    ~TfrmCalib() override;

    const CalibrationSession& session() const { return m_session; }
    /// The clock of the calibration date (tests set it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    void sbtProcEsfClick();
    void sbtPrevClick();
    void sbtNextClick();
    void rgpTpCalibClick(int index);
    void TimerTimer();
    void btnAjudaClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void FormShow();
    void processSphere();
    void saveCalibration();
    /// The widgets from the session.
    void refresh();
    void refreshSummary();
    void startTurn();

    TBIniSettings& m_settings;
    TInfosVK& m_info;
    CalibrationPlace m_place;
    CalibrationSession m_session;
    QString m_ultimaCalibracao;
    bool m_busy = false;

    QTimer m_timer;
    QLabel* m_lblRaio;
    QLabel* m_lblUltimaCalib;
    QLabel* m_lblEstado;
    QGroupBox* m_rgpTpCalib;
    QRadioButton* m_rbCalib[2];
    QWidget* m_pnlCalibQuad;
    QWidget* m_pnlCalibRedondo;
    SquareCalibratorPicture* m_square;
    DiscCalibratorPicture* m_disc;
    QPushButton* m_sbtProcEsf;
    QPushButton* m_sbtPrev;
    QPushButton* m_sbtNext;
    QPushButton* m_btnAjuda;
    QPushButton* m_btnFechar;
    QGroupBox* m_grpResumo;
    QTableWidget* m_tblResumo;
    QLabel* m_lblVariacao;
};

/// The open calibration window, or nullptr; cleared when the window is freed.
extern TfrmCalib* frmCalib;

} // namespace lumetra
