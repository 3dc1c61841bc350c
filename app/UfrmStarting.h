#pragma once
/// \file
/// The splash of the start-up sequence (TfrmIniciando) and the progress object that drives it.

#include "StartupProgress.h"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace lumetra {

class TfrmIniciando : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmIniciando(QWidget* parent = nullptr);
    ~TfrmIniciando() override;

    /// The tick of step 1..4.
    QLabel* stepTick(int step) const;
    QProgressBar* progressBar() const { return m_PBProgress; }

private:
    QLabel* m_ImgStep[4];
    QProgressBar* m_PBProgress;
};

/// The splash, or nullptr; cleared when the window is freed.
extern TfrmIniciando* frmIniciando;

/// Drives the global splash: creates it when asked to show and it does not exist, closes it
/// (which frees it) at the end.
class SplashProgress : public StartupProgress
{
public:
    explicit SplashProgress(QWidget* owner = nullptr) : m_owner(owner) {}
    void showSplash() override;
    void showTick(int step) override;
    void setProgress(int percent) override;
    void advanceProgress(int percent) override;
    void repaintNow() override;
    void closeSplash() override;

private:
    QWidget* m_owner;
};

} // namespace lumetra
