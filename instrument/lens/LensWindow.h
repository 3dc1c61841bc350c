#pragma once
/// \file
/// The contact-lens window: the fluorescein picture with the thickness under the cursor, the
/// lens parameters (base curve, diameter, optic zone), the suggested first lens, the readouts,
/// the central capture and the PNG export. A thin shell over LensSession.

#include "LensSession.h"

#include <QDialog>

class QDoubleSpinBox;
class QLabel;

namespace lumetra::lens {

class FluoresceinView;

class LensWindow : public QDialog
{
    Q_OBJECT
public:
    LensWindow(std::unique_ptr<LensSession> session, QWidget* parent);
    ~LensWindow() override;

    LensSession& session() { return *m_session; }
    /// Writes the window's page as PNG; false when the file cannot be written.
    bool exportPng(const QString& path) const;

private:
    void designEdited();
    void useSuggested();
    void refresh();
    void exportClicked();

    std::unique_ptr<LensSession> m_session;
    FluoresceinView* m_view = nullptr;
    QDoubleSpinBox* m_baseCurve = nullptr;
    QDoubleSpinBox* m_diameter = nullptr;
    QDoubleSpinBox* m_opticZone = nullptr;
    QLabel* m_readouts = nullptr;
    QLabel* m_cursor = nullptr;
    bool m_updating = false;
};

} // namespace lumetra::lens
