#include "report/UfrmWizLaudo.h"

#include "report/ReportComposer.h"
#include "report/UfrmLaudo.h"

#include "MessageService.h"
#include "ScopeGuards.h"
#include "UBMapOperation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumetra::report {

TfrmWizLaudo::TfrmWizLaudo(const ReportEnvironment& env, ReportContext& context, QWidget* parent)
    : QDialog(parent), m_env(env), m_context(context)
{
    setObjectName(QStringLiteral("frmWizLaudo"));
    setWindowTitle(QStringLiteral("Assistente de Laudo"));
    setProperty("helpContext", 26);

    auto* outer = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Seleção de Exames e Laudos"), this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    outer->addWidget(heading);

    auto* grid = new QGridLayout;
    rgNovoLau = new QRadioButton(QStringLiteral("Gerar novo laudo"), this);
    rgNovoLau->setObjectName(QStringLiteral("rgNovoLau"));
    lblOD = new QLabel(QStringLiteral("Olho Direito"), this);
    lblOS = new QLabel(QStringLiteral("Olho Esquerdo"), this);
    cmbOD = new QComboBox(this);
    cmbOD->setObjectName(QStringLiteral("cmbOD"));
    cmbOS = new QComboBox(this);
    cmbOS->setObjectName(QStringLiteral("cmbOS"));
    auto* tipo = new QGroupBox(QStringLiteral("Tipo Mapa"), this);
    tipo->setObjectName(QStringLiteral("rgTipoMapa"));
    auto* tipoLayout = new QHBoxLayout(tipo);
    rbAxial = new QRadioButton(QStringLiteral("Axial"), tipo);
    rbTangencial = new QRadioButton(QStringLiteral("Tangencial"), tipo);
    rbAxial->setChecked(true);
    tipoLayout->addWidget(rbAxial);
    tipoLayout->addWidget(rbTangencial);
    rbLauExist = new QRadioButton(QStringLiteral("Abrir laudo existente"), this);
    rbLauExist->setObjectName(QStringLiteral("rbLauExist"));
    cmbEscLaudo = new QComboBox(this);
    cmbEscLaudo->setObjectName(QStringLiteral("cmbEscLaudo"));
    rbExcLaudo = new QRadioButton(QStringLiteral("Excluir laudo"), this);
    rbExcLaudo->setObjectName(QStringLiteral("rbExcLaudo"));
    cmbExcLaudo = new QComboBox(this);
    cmbExcLaudo->setObjectName(QStringLiteral("cmbExcLaudo"));
    for (QComboBox* c : {cmbOD, cmbOS, cmbEscLaudo, cmbExcLaudo})
        c->setMinimumWidth(260);

    grid->addWidget(rgNovoLau, 0, 0, 1, 2);
    grid->addWidget(lblOD, 1, 0);
    grid->addWidget(cmbOD, 1, 1);
    grid->addWidget(lblOS, 2, 0);
    grid->addWidget(cmbOS, 2, 1);
    chkMapas = new QCheckBox(QStringLiteral("Imprimir os &mapas dos olhos no laudo"), this);
    chkMapas->setObjectName(QStringLiteral("chkMapas"));
    chkMapas->setToolTip(
        QStringLiteral("Uma segunda página com o mapa de cada olho, do tipo escolhido acima"));
    chkMapas->setChecked(m_env.printMaps);
    grid->addWidget(tipo, 3, 0, 1, 2);
    grid->addWidget(chkMapas, 4, 0, 1, 2);
    grid->addWidget(rbLauExist, 5, 0, 1, 2);
    grid->addWidget(cmbEscLaudo, 6, 1);
    grid->addWidget(rbExcLaudo, 7, 0, 1, 2);
    grid->addWidget(cmbExcLaudo, 8, 1);
    outer->addLayout(grid);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancelar"));
    outer->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QRadioButton* r : {rgNovoLau, rbLauExist, rbExcLaudo})
        connect(r, &QRadioButton::toggled, this, [this] { optionChanged(); });

    rgNovoLau->setChecked(true);
    fillLists();
    optionChanged();
}

TfrmWizLaudo::~TfrmWizLaudo() = default;

std::function<void(TfrmLaudo*)>& TfrmWizLaudo::editorHook()
{
    static std::function<void(TfrmLaudo*)> hook;
    return hook;
}

void TfrmWizLaudo::fillLists()
{
    for (const ReportExam& e : m_context.exams()) {
        QComboBox* target = e.olho == QLatin1String("OD") ? cmbOD : cmbOS;
        target->addItem(e.caption(), e.codigo);
    }
    cmbOD->addItem(QStringLiteral("Nenhum"), 0);
    cmbOS->addItem(QStringLiteral("Nenhum"), 0);
    cmbOD->setCurrentIndex(-1);
    cmbOS->setCurrentIndex(-1);

    m_reports = listReports(*m_env.dm, m_context.patientCode(), m_context.doctorCode());
    for (const ReportEntry& r : m_reports) {
        cmbEscLaudo->addItem(r.text(), r.codigo);
        cmbExcLaudo->addItem(r.text(), r.codigo);
    }
    cmbEscLaudo->setCurrentIndex(-1);
    cmbExcLaudo->setCurrentIndex(-1);
    rbLauExist->setEnabled(!m_reports.isEmpty());
    rbExcLaudo->setEnabled(!m_reports.isEmpty());
}

void TfrmWizLaudo::optionChanged()
{
    const bool novo = rgNovoLau->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(cmbOD), static_cast<QWidget*>(cmbOS),
                       static_cast<QWidget*>(lblOD), static_cast<QWidget*>(lblOS)})
        w->setEnabled(novo);
    cmbEscLaudo->setEnabled(rbLauExist->isChecked());
    cmbExcLaudo->setEnabled(rbExcLaudo->isChecked());
}

void TfrmWizLaudo::runEditor(TfrmLaudo& editor)
{
    if (editorHook())
        editorHook()(&editor);
    else
        editor.exec();
}

void TfrmWizLaudo::btnOKClick()
{
    // The choice is the doctor's for every report from now on (a stored report prints with it too).
    storePrintMaps(m_env, chkMapas->isChecked());
    if (rgNovoLau->isChecked()) {
        ComposeInputs in;
        auto choice = [](QComboBox* c) {
            if (c->currentIndex() < 0)
                return ExamChoice{};
            const int code = c->currentData().toInt();
            return code == 0 ? ExamChoice::none() : ExamChoice::exam(code);
        };
        in.right = choice(cmbOD);
        in.left = choice(cmbOS);
        in.map = rbTangencial->isChecked() ? MapKind::Tangential : MapKind::Axial;
        in.params = m_env.params;
        in.examsDir = m_env.examsDir;
        ComposedReport composed;
        {
            WaitWindowScope wait;
            TBMapOperation local;
            composed = compose(m_context, in, m_env.exam ? *m_env.exam : local);
        }
        if (!composed.ok)
            return; // the message named what failed; the wizard stays for another choice
        for (const QString& note : composed.notes)
            showMessage(note, QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Information);
        TfrmLaudo editor(m_env, m_context, this);
        editor.showComposed(composed);
        runEditor(editor);
        accept();
        return;
    }
    if (rbLauExist->isChecked()) {
        if (cmbEscLaudo->currentIndex() < 0) {
            showMessage(QStringLiteral("Por favor, selecione um laudo para ser aberto."),
                        QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Information);
            return;
        }
        TfrmLaudo editor(m_env, m_context, this);
        bool opened = false;
        {
            WaitWindowScope wait;
            opened = editor.AbreLaudo(cmbEscLaudo->currentData().toInt());
        }
        if (opened) {
            runEditor(editor);
            accept();
        }
        return;
    }
    if (rbExcLaudo->isChecked()) {
        const int index = cmbExcLaudo->currentIndex();
        if (index < 0) {
            showMessage(QStringLiteral("Por favor, selecione um laudo para ser excluído."),
                        QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Information);
            return;
        }
        const ReportEntry entry = m_reports.at(index);
        if (showMessage(QStringLiteral("Confirma exclusão do ") + entry.text() + u'?',
                        QStringLiteral("Informação"), MsgButtons::YesNo,
                        MsgIcon::Question) == MsgAnswer::Yes &&
            deleteReport(*m_env.dm, m_env.reportsDir, m_context.patientCode(), entry)) {
            m_reports.removeAt(index);
            cmbEscLaudo->removeItem(index);
            cmbExcLaudo->removeItem(index);
            cmbEscLaudo->setCurrentIndex(-1);
        }
        accept();
    }
}

} // namespace lumetra::report
