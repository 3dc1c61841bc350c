#pragma once
/// \file
/// TfrmWizLaudo: the report wizard of the current patient: a new report from one right-eye and
/// one left-eye exam, an existing report opened, or one deleted. Reports are listed when the
/// browser's doctor is responsible for their right-eye exam, or else their left-eye exam.

#include "report/ReportContext.h"
#include "report/ReportEnvironment.h"
#include "report/ReportStore.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace lumetra::report {

class TfrmLaudo;

class TfrmWizLaudo : public QDialog
{
    Q_OBJECT
public:
    TfrmWizLaudo(const ReportEnvironment& env, ReportContext& context, QWidget* parent = nullptr);
    ~TfrmWizLaudo() override;

    /// "&OK". The editor, when one is opened, runs modally before this returns.
    void btnOKClick();

    /// Called with the editor before it is shown modally (tests drive it, then close it).
    static std::function<void(TfrmLaudo*)>& editorHook();

    QComboBox* cmbOD = nullptr;
    QComboBox* cmbOS = nullptr;
    QComboBox* cmbEscLaudo = nullptr;
    QComboBox* cmbExcLaudo = nullptr;
    QRadioButton* rgNovoLau = nullptr;
    QRadioButton* rbLauExist = nullptr;
    QRadioButton* rbExcLaudo = nullptr;
    QRadioButton* rbAxial = nullptr;
    QRadioButton* rbTangencial = nullptr;
    QCheckBox* chkMapas = nullptr; ///< the maps page is printed (remembered in the settings)

private:
    void fillLists();
    void optionChanged();
    void runEditor(TfrmLaudo& editor);

    ReportEnvironment m_env;
    ReportContext& m_context;
    QList<ReportEntry> m_reports;
    QLabel* lblOD = nullptr;
    QLabel* lblOS = nullptr;
};

} // namespace lumetra::report
