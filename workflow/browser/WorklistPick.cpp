#include "browser/WorklistPick.h"

#include "MessageService.h"
#include "UfrmDataModule.h"
#include "worklist/WorklistPatients.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumetra {

PickerResult pickWorklistEntry(TDMPrincipal& dm, BrowserLinks& links, const WorklistEntry& entry,
                               const QString& filterText, QWidget* parent)
{
    PickerResult r;
    if (entry.patientId.isEmpty()) {
        showMessage(
            QStringLiteral(
                "Este agendamento da lista de trabalho não tem identificação do paciente (Patient ID): "
                "escolha o paciente pelo nome."),
            QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Warning);
        return r;
    }
    try {
        if (const int code = findWorklistPatient(dm, entry.patientId); code != 0) {
            r.kind = PickerResult::Existing;
            r.patientCode = code;
        } else {
            if (showMessage(
                    QStringLiteral(
                        "O paciente %1 (identificação %2 na lista de trabalho) ainda não está cadastrado.\n"
                        "Cadastrá-lo com os dados da lista de trabalho?")
                        .arg(entry.name, entry.patientId),
                    QStringLiteral("Lista de trabalho"), MsgButtons::YesNo,
                    MsgIcon::Question) != MsgAnswer::Yes)
                return r;
            PatientFormRequest request;
            request.mode = PatientFormRequest::Add;
            request.name = entry.name;
            request.doctorFilterText = filterText;
            if (entry.birthDate.isValid())
                request.values.insert(QStringLiteral("DATANASCIMENTO"),
                                      entry.birthDate.toString(QStringLiteral("dd/MM/yyyy")));
            if (entry.sex == QLatin1String("M") || entry.sex == QLatin1String("F"))
                request.values.insert(QStringLiteral("SEXO"), entry.sex);
            const int added = links.openPatientForm(request, parent);
            if (added == 0)
                return r;
            linkWorklistPatient(dm, added, entry.patientId);
            r.kind = PickerResult::Added;
            r.patientCode = added;
        }
    } catch (const fb::DbError& e) {
        qWarning("worklist pick: %s", qPrintable(e.message()));
        showMessage(QStringLiteral(
                        "Não foi possível procurar ou vincular o paciente da lista de trabalho. Verifique a "
                        "conexão com o banco de dados e tente novamente."),
                    QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        return PickerResult{};
    }
    links.setWorklistStudy(r.patientCode, entry.study());
    r.openWizard = true;
    return r;
}

WorklistDialog::WorklistDialog(const TBIniSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("frmListaTrabalho"));
    setWindowTitle(QStringLiteral("Lista de trabalho"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* dateLabel = new QLabel(QStringLiteral("&Data:"), this);
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setObjectName(QStringLiteral("edtData"));
    m_date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_date->setCalendarPopup(true);
    dateLabel->setBuddy(m_date);
    auto* search = new QPushButton(QStringLiteral("C&onsultar"), this);
    search->setObjectName(QStringLiteral("btnConsultar"));
    top->addWidget(dateLabel);
    top->addWidget(m_date);
    top->addWidget(search);
    top->addStretch();
    v->addLayout(top);
    m_table = new QTableWidget(0, 6, this);
    m_table->setObjectName(QStringLiteral("gridListaTrabalho"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Horário"), QStringLiteral("Paciente"),
                                        QStringLiteral("Identificação"), QStringLiteral("Nascimento"),
                                        QStringLiteral("Acesso"), QStringLiteral("Procedimento")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(m_table, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblSituacao"));
    m_status->setWordWrap(true);
    v->addWidget(m_status);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_choose = new QPushButton(QStringLiteral("&Escolher"), this);
    m_choose->setObjectName(QStringLiteral("btnEscolher"));
    m_choose->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("btnCancelar"));
    buttons->addWidget(m_choose);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    resize(760, 420);
    connect(search, &QPushButton::clicked, this, &WorklistDialog::query);
    connect(m_choose, &QPushButton::clicked, this, &WorklistDialog::choose);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &WorklistDialog::choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void WorklistDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_queried)
        query();
}

void WorklistDialog::query()
{
    m_queried = true;
    m_status->setText(QStringLiteral("Consultando a lista de trabalho..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_result = queryWorklist(worklistQueryFromSettings(m_settings, m_date->date()));
    QApplication::restoreOverrideCursor();
    m_table->setRowCount(int(m_result.entries.size()));
    for (int row = 0; row < m_result.entries.size(); ++row) {
        const WorklistEntry& e = m_result.entries[row];
        const QString time = e.scheduledTime.size() >= 4
                                 ? e.scheduledTime.left(2) + u':' + e.scheduledTime.mid(2, 2)
                                 : QString();
        const QStringList cells{time,        e.name,
                                e.patientId, e.birthDate.toString(QStringLiteral("dd/MM/yyyy")),
                                e.accession, e.procedure};
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    m_table->resizeColumnsToContents();
    if (!m_result.entries.isEmpty())
        m_table->selectRow(0);
    m_choose->setEnabled(!m_result.entries.isEmpty());
    m_status->setText(statusText());
}

QString WorklistDialog::statusText() const
{
    if (!m_result.ok || m_result.entries.isEmpty())
        return m_result.message;
    return QStringLiteral("%1 agendamento(s). Escolha o paciente e pressione \"Escolher\".")
        .arg(m_result.entries.size());
}

void WorklistDialog::choose()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_result.entries.size())
        return;
    m_chosen = m_result.entries[row];
    accept();
}

} // namespace lumetra
