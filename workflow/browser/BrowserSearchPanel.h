#pragma once
/// \file
/// The exam browser's "Localizar Paciente" panel (pnlFindPac): its modes, doctor entry, text,
/// "&Localizar", "&Ver paciente", the result grid and the tips check box. The panel runs its
/// searches on the patient search query and keeps its state in a SearchSession; what was chosen
/// goes back to the browser, which selects it and closes the panel.

#include "browser/BrowserQueries.h"
#include "browser/SearchSession.h"

#include <QWidget>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace lumetra {

class GridAdapter;
class TDMPrincipal;

class BrowserSearchPanel : public QWidget
{
    Q_OBJECT
public:
    BrowserSearchPanel(TDMPrincipal& dm, QWidget* parent = nullptr);
    ~BrowserSearchPanel() override;

    const SearchSession& session() const { return m_search; }

    /// Opening: answers whether the tips window is to be shown first (DICAS).
    bool open(bool dicasSetting);
    /// After the tips: the doctor entries with "*** Todos" chosen, the grid bound and filled,
    /// the text cleared and focused.
    void fill(const QList<DoctorFilter>& entries);
    /// Closing: the query closed; answers the DICAS value to store.
    bool close();

    /// The state onto the controls.
    void refresh();
    void focusText();
    /// The controls whose keys the browser's key rule handles.
    QList<QWidget*> keyWidgets() const;

signals:
    /// "&Ver paciente" or a double click: the patient (and, in the exam modes, its exam and the
    /// detail page to open) under the doctor entry to show it under.
    void chosen(int patientCode, int examCode, const QString& entry, int detailPage);

private:
    DoctorFilter chosenDoctor() const;
    int todosIndex() const;
    void runGrid();
    void modeChosen(int mode);
    void textChanged(const QString& text);
    void localizar();
    void gridClicked();
    void ver();

    TDMPrincipal& m_dm;
    SearchSession m_search;
    QList<DoctorFilter> m_entries;
    std::unique_ptr<GridAdapter> m_grid;
    QButtonGroup* m_modes = nullptr;
    QList<QWidget*> m_modeButtons;
    QLabel* m_doctorLabel = nullptr;
    QComboBox* m_doctor = nullptr;
    QLineEdit* m_text = nullptr;
    QPushButton* m_localizar = nullptr;
    QPushButton* m_ver = nullptr;
    QTableView* m_results = nullptr;
    QCheckBox* m_dicas = nullptr;
};

} // namespace lumetra
