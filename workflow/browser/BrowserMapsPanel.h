#pragma once
/// \file
/// The map side of the exam browser: the map buttons' clicks, the mini map with its screening
/// line, and the "Exemplos" page's grid. The browser window hands over the widgets it built and
/// a few questions about its state; everything else happens here.

#include "browser/BrowserData.h"
#include "browser/BrowserMapDisplay.h"
#include "browser/BrowserMiniMap.h"

#include "MapButtons.h"

#include <QObject>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QTableWidget;
class QWidget;

namespace lumetra {

class TDMPrincipal;

struct BrowserMapsWidgets
{
    QWidget* window = nullptr;
    QListWidget* examList = nullptr;
    QLabel* miniMap = nullptr;
    QCheckBox* automatico = nullptr;
    QWidget* examplesPage = nullptr; ///< the "Exemplos" tab; the grid is put on it
    QWidget* miniMapBox = nullptr;   ///< the mini map's group; the screening line goes under it
};

struct BrowserMapsState
{
    std::function<bool()> examplesMode;
    std::function<bool()> detailVisible;
    /// The selected exam's code (0 = none) and the exam list as the browser holds it.
    std::function<int()> selectedExamCode;
    std::function<QList<ExamItem>()> examList;
};

class BrowserMapsPanel : public QObject
{
    Q_OBJECT
public:
    BrowserMapsPanel(TDMPrincipal& dm, const BrowserMapsWidgets& widgets, BrowserMapsState state,
                     QObject* parent = nullptr);

    /// A map button of the exam toolbar.
    void mapClicked(const MapButton& button);
    /// The detail panel was filled for the selected exam: draw or clear the mini map.
    void detailFilled();
    /// "Exemplos" chosen: the grid's first row.
    void examplesShown();
    /// Row of GridExemplos chosen: the exam list holds its items.
    void exampleRowChosen(int row);
    /// "DesenhaMiniMapa".
    void drawMiniMap();
    void forgetMiniMap();

    QTableWidget* examplesGrid() const { return m_grid; }
    QLabel* screeningLabel() const { return m_screening; }
    BrowserMiniMap& miniMap() { return m_mini; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearMiniMap();
    void showScreening(const QString& line);

    TDMPrincipal& m_dm;
    BrowserMapsWidgets m_w;
    BrowserMapsState m_state;
    std::unique_ptr<BrowserMapDisplay> m_display;
    BrowserMiniMap m_mini;
    QTableWidget* m_grid = nullptr;
    QLabel* m_screening = nullptr;
};

} // namespace lumetra
