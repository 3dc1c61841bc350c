#pragma once
/// \file
/// The windows of the comparison modules: the selection dialog of "Wizard" and the comparison
/// window of "ProcessaMapas" (the maps on one scale, the cursor read-out over every map, the
/// SimK of each exam, the PNG export of the whole window).

#include "CompareCommon.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;

namespace lumetra::mapdraw {
class ColourBarWidget;
class MapView;
} // namespace lumetra::mapdraw

namespace lumetra::compare {

/// The help page of the selection dialogs and comparison windows ("topico30.html"): F1 in the
/// host's process opens the page of the window's "helpContext".
inline constexpr int kCompareHelpContext = 30;

class CompareWizard : public QDialog
{
    Q_OBJECT
public:
    CompareWizard(const CompareInfo& info, std::vector<Candidate> candidates, QWidget* parent);

    /// Entries of the checked candidates, in list order, without the type letter.
    QStringList pickedEntries() const;
    bool absoluteScale() const;
    void setChecked(const std::vector<int>& rows);

private:
    void update();

    const CompareInfo& m_info;
    std::vector<Candidate> m_candidates;
    QListWidget* m_list = nullptr;
    QCheckBox* m_absolute = nullptr;
    QLabel* m_problem = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

class CompareWindow : public QDialog
{
    Q_OBJECT
public:
    CompareWindow(ComparePresentation presentation, QWidget* parent);

    const ComparePresentation& presentation() const { return m_p; }
    /// The whole window as a PNG; false when the file cannot be written.
    bool exportPng(const QString& path);
    QList<mapdraw::MapView*> mapViews() const { return m_views; }

private:
    void exportClicked();

    ComparePresentation m_p;
    QList<mapdraw::MapView*> m_views;
    QLabel* m_cursor = nullptr;
};

} // namespace lumetra::compare
