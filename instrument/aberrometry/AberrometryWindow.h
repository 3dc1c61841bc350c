#pragma once
/// \file
/// The aberrometry window: the wavefront map, the point-spread function, the table of Zernike
/// terms and the summary, with the pupil and the terms shown to choose. It is not modal and
/// outlives the call that opened it: it belongs to the calling window (so it is usable over a
/// modal caller and goes with it), deletes itself when closed, and every one still open is
/// deleted when the application is about to quit.

#include "AberrometrySession.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QTableWidget;

namespace lumetra::aberrometry {

class AberrometryWindow : public QWidget
{
    Q_OBJECT
public:
    AberrometryWindow(std::unique_ptr<AberrometrySession> session, QWidget* parent);
    ~AberrometryWindow() override;

    AberrometrySession& session() { return *m_session; }
    bool exportPng(const QString& path) const;
    /// Windows of this module still open.
    static int openCount();

private:
    void refresh();
    void exportClicked();

    std::unique_ptr<AberrometrySession> m_session;
    QComboBox* m_pupil = nullptr;
    QComboBox* m_terms = nullptr;
    QLabel* m_map = nullptr;
    QLabel* m_psf = nullptr;
    QLabel* m_summary = nullptr;
    QTableWidget* m_table = nullptr;
};

} // namespace lumetra::aberrometry
