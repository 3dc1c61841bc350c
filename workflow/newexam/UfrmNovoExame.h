#pragma once
/// \file
/// `TfrmNovoExame`, "Assistente para criação do exame": the four steps of each eye (capture,
/// ring detection, first map, save) for the patient it was opened for. The step machine is a
/// NewExamSession, the module calls and the save a NewExamWork; this window maps them to
/// widgets.

#include "newexam/NewExamSession.h"
#include "newexam/NewExamWork.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;

namespace lumetra {

constexpr int kNewExamHelpContext = 7;

struct NewExamOptions
{
    int patientCode = 0;
    bool orto = false;
    /// The browser's doctor filter text: the doctor preselected when it names one.
    QString doctorFilterText;
    /// After each successful save: the exams stored (the browser shows the last).
    std::function<void(const SaveResult&, const QString& doctorName)> onSaved;
    /// The worklist entry's study the exams join; empty: the run is a study of its own.
    ExamStudy study;
    /// Tests: a fixed clock; null for the system's.
    const ExamClock* clock = nullptr;
};

class TfrmNovoExame : public QDialog
{
    Q_OBJECT
public:
    TfrmNovoExame(TDMPrincipal& dm, NewExamOptions options, QWidget* parent = nullptr);
    ~TfrmNovoExame() override;

    const NewExamSession& session() const { return m_session; }
    NewExamWork& work() { return *m_work; }

    /// "Executar" of an eye (`sbtExecutarDClick` / `sbtExecutarSClick`).
    void ExecutaPasso(ExamEye eye);
    /// A click on an eye's step label (Tag 1..4).
    void lblClick(ExamEye eye, int tag);

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct EyeWidgets
    {
        QGroupBox* box = nullptr;
        std::array<QLabel*, 4> labels{};
        std::array<QLabel*, 4> marks{};
        std::array<QLabel*, 4> arrows{};
        QPushButton* execute = nullptr;
        QLabel* preview = nullptr;
        QLabel* confidence = nullptr;
        QWidget* panel = nullptr;
        QPlainTextEdit* diagnosis = nullptr;
        QPlainTextEdit* observations = nullptr;
    };

    void buildUi();
    void buildEye(ExamEye eye, QWidget* parent);
    void CarregaMedicos(const QString& filterText);
    void refresh();
    void refreshClock();
    void showTimes(const QList<QDateTime>& times);
    void showPreview(ExamEye eye);
    bool runStep(ExamEye eye, int step);
    EyeWidgets& w(ExamEye eye) { return m_eyes[eye == ExamEye::Right ? 1 : 0]; }

    TDMPrincipal& m_dm;
    NewExamOptions m_options;
    SystemExamClock m_systemClock;
    NewExamSession m_session;
    std::unique_ptr<NewExamWork> m_work;
    std::array<EyeWidgets, 2> m_eyes;

    QComboBox* ComboMedicos = nullptr;
    QLabel* DBlblPaciente = nullptr;
    QLabel* lblData = nullptr;
    QLabel* lblHora = nullptr;
    QLabel* lblMens3 = nullptr;
    QLabel* Image4 = nullptr;
    QRadioButton* rbtAxial = nullptr;
    QRadioButton* rbtTangencial = nullptr;
    QRadioButton* rbtMultiOrto = nullptr;
    QPushButton* btnFEC = nullptr;
    QTimer* Timer1 = nullptr;
};

/// Opens the wizard modally for the patient (the browser's "Novo Exame" and "Orto").
void openNewExamWizard(TDMPrincipal& dm, NewExamOptions options, QWidget* parent);

} // namespace lumetra
