#pragma once
/// \file
/// The two calibrators as the window draws them: the square plate with its four sphere
/// positions in a column, and the round disc with the four spheres at top, right, bottom and
/// left that the operator turns by hand (its turn animated forward and back).

#include "calibration/CalibrationSession.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <array>

namespace lumetra {

/// What both pictures show of the session: outlines and check marks, hidden while the disc turns.
struct CalibratorView
{
    std::array<bool, 4> outlined{};
    std::array<bool, 4> squareMarks{};
    DiscMarks discMarks;
    bool picturesVisible = true;
    int topSphere = 1;
};
CalibratorView calibratorView(const CalibrationSession& session);

class SquareCalibratorPicture : public QWidget
{
    Q_OBJECT
public:
    explicit SquareCalibratorPicture(QWidget* parent = nullptr);
    void setView(const CalibratorView& view);
    QSize sizeHint() const override { return {260, 380}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CalibratorView m_view;
};

class DiscCalibratorPicture : public QWidget
{
    Q_OBJECT
public:
    explicit DiscCalibratorPicture(QWidget* parent = nullptr);
    void setView(const CalibratorView& view);
    /// Loads a turn; a stopped disc shows the view's top sphere.
    void loadTurn(const DiscTurn& turn) { m_turn = turn; }
    /// Plays the loaded turn once over duration_ms (no looping).
    void play(int duration_ms);
    void stop();
    bool playing() const { return m_frames.isActive(); }
    /// Disc rotation in degrees clockwise: 90 x the sphere on top when still.
    double rotation_deg() const { return m_rotation_deg; }
    QSize sizeHint() const override { return {300, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void frame();

    CalibratorView m_view;
    DiscTurn m_turn;
    double m_rotation_deg = 90.0;
    int m_duration_ms = 1200;
    QElapsedTimer m_clock;
    QTimer m_frames;
};

} // namespace lumetra
