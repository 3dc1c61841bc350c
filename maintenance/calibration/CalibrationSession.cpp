/*
 * Keeps the calibration position as a small state machine: spheres 1 to 4, then state 5 for
 * saving. An event notes the sphere being left in m_anterior, lets selecionaEsfera move m_atual
 * and, where a turn or a pause follows, sets m_timer; the window then runs its timer and calls
 * timerFired, which brings back pictures, buttons and marks. Comparing m_anterior with m_atual
 * tells forward from back, so m_anterior has to be set before the move. The measurements are kept
 * apart from the position and survive moving around.
 */
#include "calibration/CalibrationSession.h"

#include <algorithm>

namespace lumetra {

CalibrationSession::CalibrationSession(CalibratorKind kind) : m_kind(kind)
{
    m_radiusText = calibrationSphereText(1);
}

void CalibrationSession::show()
{
    selecionaEsfera(1);
    m_playing = false;
}

// Clamps to 1..5 and sets the outline, radius and buttons of the new sphere. On the circular
// calibrator, going from 2 to 3 loads the turn 2 to 3; going back from 3 to 2 loads 3 to 2,
// removes the outline of 3 and clears the done flag of 2. The measurement of 2 stays until it is
// taken again.
void CalibrationSession::selecionaEsfera(int k)
{
    m_atual = std::clamp(k, 1, 5);
    if (m_kind == CalibratorKind::Circular) {
        if (m_atual <= 4) {
            m_outline[index(m_atual)] = true;
            m_radiusText = calibrationSphereText(m_atual);
            if (m_anterior < m_atual) {
                // No turn leads forward into sphere 1, so there the turn from 1 to 2 is loaded
                // ready for the first move.
                m_turn = m_atual <= 2 ? DiscTurn{1, 2} : DiscTurn{m_atual - 1, m_atual};
            } else {
                m_feita[index(m_atual)] = false;
                if (m_atual <= 3) {
                    m_turn = DiscTurn{m_atual + 1, m_atual};
                    m_outline[index(m_atual + 1)] = false;
                }
            }
            m_prevEnabled = false;
            m_nextEnabled = m_atual == 1;
        }
    } else {
        m_outline.fill(false);
        if (m_atual <= 4) {
            m_outline[index(m_atual)] = true;
            m_radiusText = calibrationSphereText(m_atual);
        }
        m_prevEnabled = m_atual != 1;
        m_nextEnabled = m_atual != 4;
    }
}

void CalibrationSession::play()
{
    if (m_kind == CalibratorKind::Circular)
        m_playing = true;
}

void CalibrationSession::sphereMeasured(const SphereMeasurement& measurement)
{
    // index() maps 5 to the slot of sphere 4, so without this return a measurement in state 5
    // would overwrite that sphere.
    if (m_atual > 4)
        return;
    m_measured[index(m_atual)] = measurement;
    if (m_kind == CalibratorKind::Circular) {
        m_feita[index(m_atual)] = true;
        m_picturesVisible = false;
        m_anterior = m_atual;
        selecionaEsfera(m_atual + 1);
        m_prevEnabled = false;
        m_nextEnabled = false;
        // Sphere 4 stays on top in state 5 and no turn is played, so the work of the timer is done
        // at once.
        if (m_atual == 5) {
            timerFired();
        } else {
            play();
            m_timer = true;
        }
    } else {
        // Marks run from 1 to the sphere just measured: measuring 2 again after all four clears
        // the marks of 3 and 4, though their measurements remain.
        for (int p = 1; p <= 4; ++p)
            m_squareMark[index(p)] = p <= m_atual;
        selecionaEsfera(m_atual + 1);
    }
}

void CalibrationSession::next()
{
    m_picturesVisible = false;
    m_anterior = m_atual;
    selecionaEsfera(m_atual + 1);
    play();
    if (m_atual > 1)
        m_choiceEnabled = false;
    m_timer = true;
}

void CalibrationSession::previous()
{
    m_picturesVisible = false;
    m_anterior = m_atual;
    // From 5 back to 4 nothing is played because sphere 4 is already on top; the timer still runs
    // to restore buttons and marks.
    selecionaEsfera(m_atual - 1);
    if (m_atual < 4)
        play();
    m_timer = true;
}

// Ends a move. The marks follow the disc: with sphere 3 on top, 2 is at the right, 1 at the bottom
// and 4 at the left. A position that a case does not name keeps its mark from before.
void CalibrationSession::timerFired()
{
    m_picturesVisible = true;
    m_playing = false;
    if (m_atual > 1)
        m_prevEnabled = true;
    if (m_atual < 4)
        m_nextEnabled = true;
    if (m_atual == 1)
        m_choiceEnabled = true;
    m_timer = false;
    const auto feita = [this](int j) { return m_feita[index(j)]; };
    DiscMarks& m = m_discMarks;
    if (m_atual < m_anterior) {
        switch (m_atual) {
        case 1:
            m.right = feita(4);
            break;
        case 2:
            m.bottom = feita(4);
            m.right = feita(1);
            break;
        case 3:
            m.left = feita(4);
            m.bottom = feita(1);
            m.right = feita(2);
            break;
        case 4:
            m.top = feita(4);
            break;
        default:
            break;
        }
    } else {
        switch (m_atual) {
        case 2:
            m.right = feita(1);
            break;
        case 3:
            m.right = feita(2);
            m.bottom = feita(1);
            break;
        case 4:
            m.right = feita(3);
            m.bottom = feita(2);
            m.left = feita(1);
            break;
        case 5:
            m.top = feita(4);
            break;
        default:
            break;
        }
    }
}

void CalibrationSession::calibratorChanged(CalibratorKind kind)
{
    m_kind = kind;
    selecionaEsfera(1);
    m_playing = false;
}

bool CalibrationSession::processEnabled() const
{
    // State 5 can be reached with "next" without measuring, so there the button also needs all
    // four measurements.
    return m_atual <= 4 || canSave();
}

std::vector<int> CalibrationSession::missingSpheres() const
{
    std::vector<int> missing;
    for (int s = 1; s <= 4; ++s)
        if (!measuredInSession(s))
            missing.push_back(s);
    return missing;
}

bool CalibrationSession::canSave() const
{
    return m_atual == 5 && missingSpheres().empty();
}

CalibrationFit CalibrationSession::fit(int ringCount) const
{
    const std::vector<int> missing = missingSpheres();
    // Names the lowest missing sphere. Past this check every optional holds a value, which the
    // dereference below relies on.
    if (!missing.empty()) {
        CalibrationFit f;
        f.error = QStringLiteral("A esfera %1 não foi medida nesta calibração.").arg(missing.front());
        return f;
    }
    std::array<SphereMeasurement, kCalibrationSphereCount> spheres;
    for (int s = 0; s < 4; ++s)
        spheres[size_t(s)] = *m_measured[size_t(s)];
    return fitCalibration(spheres, ringCount);
}

} // namespace lumetra
