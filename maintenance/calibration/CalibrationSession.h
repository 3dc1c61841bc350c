#pragma once
/// \file
/// The calibration window's state without its widgets: which sphere is current, what the
/// picture of each calibrator shows, which commands are enabled, the four measurements of this
/// session and the fit they give. The window (TfrmCalib) maps it to widgets; tests drive it
/// through tables.
///
/// Spheres are numbered 1..4; EsferaAtual 5 means every sphere has been passed and the process
/// button saves. Saving needs all four spheres measured in this session: measurements are held
/// here, never taken back from sphere files of an earlier day or another cone.

#include "CalibrationFit.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace lumetra {

enum class CalibratorKind { Square = 0, Circular = 1 };

inline const QString kProcessCaption = QStringLiteral("Processar Esfera");
inline const QString kSaveCaption = QStringLiteral("Salvar Calibração");

/// The turn of the circular calibrator's disc that is loaded: from sphere `from` on top to
/// sphere `to` on top (forward: to = from + 1). The Part's movies cbr_movN.dat (N -> N+1) and
/// cbr_movN_ant.dat (N+1 -> N) are these turns, drawn by the window.
struct DiscTurn
{
    int from = 1;
    int to = 2;
    bool operator==(const DiscTurn&) const = default;
};

/// Check marks of the circular picture by position (top holds the current sphere; clockwise
/// from it the spheres k-1, k-2, k-3).
struct DiscMarks
{
    bool top = false, right = false, bottom = false, left = false;
    bool operator==(const DiscMarks&) const = default;
};

class CalibrationSession
{
public:
    /// kind: TIPOCALIBRADOR as read at start (anything but 0 is the circular calibrator).
    explicit CalibrationSession(CalibratorKind kind = CalibratorKind::Circular);

    // ---- events -----------------------------------------------------------------------------
    /// FormShow: sphere 1, animation stopped.
    void show();
    /// A sphere measured and its file written: records it and moves on (Algorithm 1.3/1.4).
    void sphereMeasured(const SphereMeasurement& measurement);
    /// "Próxima esfera" (sbtNextClick).
    void next();
    /// "Esfera anterior" (sbtPrevClick).
    void previous();
    /// The 1200 ms timer (TimerTimer): pictures back, buttons and marks.
    void timerFired();
    /// "Tipo de Calibrador" (rgpTpCalibClick): the caller stores the index in TIPOCALIBRADOR.
    void calibratorChanged(CalibratorKind kind);

    // ---- state ------------------------------------------------------------------------------
    int esferaAtual() const { return m_atual; }
    int esferaAnterior() const { return m_anterior; }
    bool esferaFeita(int sphere) const { return m_feita[index(sphere)]; }
    CalibratorKind calibrator() const { return m_kind; }
    /// The radius label: the current sphere's radius ("7.73"); the last one stays at 5.
    QString radiusText() const { return m_radiusText; }

    QString processCaption() const { return m_atual >= 5 ? kSaveCaption : kProcessCaption; }
    bool processEnabled() const;
    bool previousEnabled() const { return m_prevEnabled; }
    bool nextEnabled() const { return m_nextEnabled; }
    bool calibratorChoiceEnabled() const { return m_choiceEnabled; }
    bool timerRunning() const { return m_timer; }

    /// The outline of position k (1..4): solid when set.
    bool outlined(int position) const { return m_outline[index(position)]; }
    /// Outlines and check marks are hidden while the disc turns.
    bool positionPicturesVisible() const { return m_picturesVisible; }
    /// The square calibrator's check mark of position k.
    bool squareMark(int position) const { return m_squareMark[index(position)]; }
    DiscMarks discMarks() const { return m_discMarks; }
    DiscTurn loadedTurn() const { return m_turn; }
    bool turnPlaying() const { return m_playing; }
    /// The sphere on top of the disc when it is still.
    int discTopSphere() const { return m_atual > 4 ? 4 : m_atual; }

    // ---- measurements of this session ------------------------------------------------------
    bool measuredInSession(int sphere) const { return m_measured[index(sphere)].has_value(); }
    bool anyMeasuredInSession() const { return missingSpheres().size() < 4; }
    /// Spheres 1..4 still to be measured before saving.
    std::vector<int> missingSpheres() const;
    /// True in state 5 with all four spheres measured.
    bool canSave() const;
    /// The fit and checks of the four measurements (ok false with the reason when one is missing).
    CalibrationFit fit(int ringCount) const;

private:
    static size_t index(int sphere) { return size_t(sphere < 1 ? 0 : sphere > 4 ? 3 : sphere - 1); }
    void selecionaEsfera(int k);
    void play();

    CalibratorKind m_kind;
    int m_atual = 1;
    int m_anterior = 0;
    std::array<bool, 4> m_feita{};
    std::array<bool, 4> m_outline{};
    std::array<bool, 4> m_squareMark{};
    DiscMarks m_discMarks;
    DiscTurn m_turn;
    bool m_playing = false;
    bool m_picturesVisible = true;
    bool m_prevEnabled = false, m_nextEnabled = true, m_choiceEnabled = true, m_timer = false;
    QString m_radiusText;
    std::array<std::optional<SphereMeasurement>, 4> m_measured;
};

} // namespace lumetra
