#pragma once
/// \file
/// TfrmLaudo: the report editor. The state is a ReportSession; the window maps it to the phrase
/// tree, the five boxes, the "Mesmo laudo para ambos os olhos" check box and the buttons.

#include "report/ReportContext.h"
#include "report/ReportEnvironment.h"
#include "report/ReportSession.h"
#include "report/ReportStore.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumetra::report {

class TfrmLaudo : public QDialog
{
    Q_OBJECT
public:
    TfrmLaudo(const ReportEnvironment& env, ReportContext& context, QWidget* parent = nullptr);
    ~TfrmLaudo() override;

    /// A new report from the composition (ok only).
    void showComposed(const ComposedReport& composed);
    /// AbreLaudo: false (and the window is not to be shown) when the report cannot be read.
    bool AbreLaudo(int reportCode);

    ReportSession& session() { return m_session; }
    /// The current box (the placeholder box last clicked), CM when none.
    Box currentBox() const { return m_current; }
    void selectBox(Box box);
    QPlainTextEdit* box(Box b) const { return m_boxes[int(b)]; }

    void btnSalvarClick();
    void btnVisualizarClick();
    void btnImprimirClick();
    void btnFecharClick();
    /// The phrase double-clicked in the tree (a group node does nothing).
    void trwLaudoDblClick(QTreeWidgetItem* item);

    /// Esc: closes like "Fechar" (asking first when unsaved).
    void reject() override;

    /// The page as it would print now.
    ReportPageData pageData() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTree();
    void colour(Box box);
    void refreshBoxes();
    void applyState();
    void boxTextChanged(Box box);
    bool confirmClose();
    /// The unfilled-boxes check of saving and printing: shows which boxes and goes back to
    /// the first; true when it stopped. action: "imprimir o laudo", ...
    bool stopOnUnfilled(const QString& action);

    ReportEnvironment m_env;
    ReportContext& m_context;
    ReportSession m_session;
    Box m_current = Box::CM;
    Box m_lastLeft = Box::CM;
    bool m_updating = false;
    bool m_closing = false;

    QLabel* lblNome = nullptr;
    QLabel* lblCaixaSelec = nullptr;
    QTreeWidget* trwLaudo = nullptr;
    std::array<QPlainTextEdit*, kBoxCount> m_boxes{};
    std::array<QLabel*, kBoxCount> m_captions{};
    QCheckBox* chkMesmoLau = nullptr;
    QPushButton* btnImprimir = nullptr;
    QPushButton* btnVisualizar = nullptr;
    QPushButton* btnSalvar = nullptr;
    QPushButton* btnFechar = nullptr;
    QPushButton* btnAjuda = nullptr;
};

} // namespace lumetra::report
