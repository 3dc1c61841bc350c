#pragma once
/// \file
/// The exam browser `TfrmExames` ("Navegador do VK1200"): patients by doctor on the left,
/// the current patient's exams on the right with the detail panel, the search panel, and the
/// picker behind "Novo Paciente". The window maps BrowserSession onto its widgets; the search
/// panel (BrowserSearchPanel), the detail panel with its memo model (ExamDetailPanel) and the
/// map side (BrowserMapsPanel) are widgets of their own; reads and writes go through
/// BrowserData. Patients and exams are held by code.

#include "browser/BrowserData.h"
#include "browser/BrowserLinks.h"
#include "browser/BrowserMapsPanel.h"
#include "browser/BrowserSession.h"
#include "browser/SearchSession.h"

#include "GridAdapter.h"
#include "MapButtons.h"

#include <QDialog>

#include <memory>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;
class QWidget;

namespace lumetra {

class BrowserSearchPanel;
class ExamDetailPanel;

/// What the browser remembers between openings (and in CLINICA/MEDICOATIVO, PACIENTEATIVO):
/// the doctor entry and the patient, whose code is kept in memory so that two patients of
/// one name are told apart within a run.
struct BrowserMemory
{
    QString doctor;
    QString patientName;
    int patientCode = 0;
};
BrowserMemory& browserMemory();

class TfrmExames : public QDialog
{
    Q_OBJECT
public:
    /// `links` is not owned and must outlive the window.
    TfrmExames(TDMPrincipal& dm, const MapToolbarModel& maps, BrowserLinks& links, QWidget* parent = nullptr);
    ~TfrmExames() override;

    // Browser routines other windows use.
    void CarregaFiltroMedicos();
    /// Sets the filter entry (by its text), reloads the patients in the current order and
    /// makes the patient of this code current (the first one when it is not listed).
    void SelecionaPaciente(int patientCode, const QString& filterText);
    void CarregaPacientes(PatientOrder order);
    void CarregaExames();
    /// Finds the exam again by its code; false when it is gone.
    bool LocalizaExame(int examCode);
    void MostraDetalheExame(int page);
    void VisaoPacientes();
    void VisaoExames();

    /// The selected exam for the map buttons and the mini map; none without a selection.
    std::optional<SelectedExam> selectedExam() const;
    int currentPatientCode() const;
    QString NomePacienteAtual() const { return m_nomePacienteAtual; }
    const BrowserSession& session() const { return m_session; }
    const SearchSession& search() const;
    DoctorFilter currentFilter() const;

    /// Command handlers (also the toolbar buttons' clicks).
    void tbtCadPacienteClick();
    void tbtAlterarPacienteClick();
    void tbtExcluirPacienteClick();
    void tbNovoExameClick(bool orto);
    void tbtExcluirExameClick();
    void tbLaudoClick();
    void tbEvolucaoClick();
    /// Opens (true) or closes (false) the search panel.
    void setSearchOpen(bool open);
    /// Selects the exam item of this code in the list (and its detail page when asked).
    bool selectExamItem(int examCode, std::optional<int> detailPage = std::nullopt);

signals:
    /// The selected exam changed (none: code 0).
    void selectedExamChanged(int examCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi(const MapToolbarModel& maps);
    QWidget* buildNavigation();
    QWidget* buildSearchPanel();
    QWidget* buildContent(const MapToolbarModel& maps);
    QWidget* buildDetail();
    void applyState();
    void onPatientChanged(int code);
    void onFilterChanged();
    void onOrderClicked(PatientOrder order);
    void onExamSelectionChanged();
    void onExamListDoubleClicked();
    void onDoctorNameClicked();
    void onQuickFind(const QString& text);
    void onMapClicked(const MapButton& button);
    void onSearchChosen(int patient, int exam, const QString& entry, int detailPage);
    void saveMemo(int page, const QString& text);
    /// An unsaved memo edit: asks and saves or drops it. False when the user keeps editing.
    bool settleMemoEdit();
    void layoutPatientColumn();
    void rememberOnClose();
    KeyFocus focusOf(QObject* watched) const;
    void runKeyAction(KeyAction action);
    int filterIndexOf(const QString& text) const;

    TDMPrincipal& m_dm;
    BrowserLinks& m_links;
    std::unique_ptr<BrowserData> m_data;
    BrowserSession m_session;
    std::unique_ptr<GridAdapter> m_patients;
    QList<DoctorFilter> m_filters;
    QList<ExamItem> m_exams;
    std::unique_ptr<BrowserMapsPanel> m_mapsPanel;
    std::optional<ExamDetail> m_detail;
    QString m_nomePacienteAtual;
    void reselect(const Reselection& r, int patientCode);
    int m_totalExames = 0; ///< the current patient's TOTALEXAMES as read
    QString m_legendaExame;
    int m_codigoPacienteExame = 0;
    bool m_loading = false;
    bool m_firstLoad = true;
    bool m_closing = false;

    // Navigation panel.
    QToolButton* tbOrdemCriacao = nullptr;
    QToolButton* tbOrdemAlfa = nullptr;
    QTabWidget* pcExames = nullptr;
    QComboBox* CBMedicos = nullptr;
    QTableView* DBGridPacientes = nullptr;
    QCheckBox* CBoxExames = nullptr;
    QWidget* pnlPaciente = nullptr;
    QLineEdit* edtFindGrid = nullptr;
    QToolButton* bbtnBuscaAv = nullptr;
    QLabel* lblID = nullptr;
    QLabel* lblNome = nullptr;
    QLabel* lblConvenio = nullptr;
    QLabel* lblUltimoExame = nullptr;
    QLabel* lblTotalExames = nullptr;
    QStackedWidget* m_patientColumn = nullptr;
    // Search panel.
    BrowserSearchPanel* m_searchPanel = nullptr;
    // Content.
    QLabel* lblTitulo = nullptr;
    QToolBar* tlbPaciente = nullptr;
    QToolBar* tlbExame = nullptr;
    QWidget* m_examBar = nullptr;         ///< tlbExame and the map scroller
    QStackedWidget* m_toolbars = nullptr; ///< tlbPaciente or m_examBar, in one slot
    QWidget* m_examplesPage = nullptr;
    QToolBar* tlbMapas = nullptr;
    QScrollArea* m_mapScroller = nullptr;
    QAction* tbNovoExamePac = nullptr;
    QAction* tbExameOrtoPac = nullptr;
    QAction* tbtCadPaciente = nullptr;
    QAction* tbtAlterarPaciente = nullptr;
    QAction* tbtExcluirPaciente = nullptr;
    QAction* tbLocPacExam = nullptr;
    QAction* tbNovoExame = nullptr;
    QAction* tbExameOrto = nullptr;
    QAction* tbtExcluirExame = nullptr;
    QAction* tbLaudo = nullptr;
    QAction* tbEvolucao = nullptr;
    QAction* tbExportar = nullptr;
    QListWidget* lswPrincipal = nullptr;
    ExamDetailPanel* m_detailPanel = nullptr; ///< pnlInfoExame
};

} // namespace lumetra
