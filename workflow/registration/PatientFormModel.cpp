#include "PatientFormModel.h"

#include "RegistrationQueries.h"
#include "RegistrationRules.h"

#include "MessageService.h"

namespace lumetra {

namespace {

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

PatientFormModel::PatientFormModel(TDMPrincipal& dm) : m_dm(dm), m_form(registration::patientFields())
{
    addRules();
}

void PatientFormModel::addRules()
{
    m_form.addRule([this](const FormModel& f) -> std::optional<FormError> {
        // A name of blanks only is no name: adding refuses it; updating keeps the stored one.
        if (m_mode == RegistrationMode::Add && blank(f.text(QStringLiteral("NOME"))))
            return FormError{kPatientNameMissing, QStringLiteral("Atenção"), MsgIcon::Information,
                             QStringLiteral("NOME")};
        return std::nullopt;
    });
    registration::addSharedRules(m_form, [this] { return m_today(); });
}

void PatientFormModel::prepareAdd(const QString& typedName)
{
    m_mode = RegistrationMode::Add;
    m_codigo = 0;
    m_form.loadDefaults();
    m_form.setText(QStringLiteral("NOME"), typedName);
    // The typed name counts as the loaded copy: closing untouched asks nothing.
    m_form.markSaved();
}

bool PatientFormModel::prepareUpdate(int codigo)
{
    const std::optional<QVariantMap> record = registration::selectPacienteRecord(m_dm, codigo);
    if (!record)
        return false;
    m_mode = RegistrationMode::Atualiza;
    m_codigo = codigo;
    m_form.load(*record);
    return true;
}

QString PatientFormModel::codeCaption() const
{
    return m_mode == RegistrationMode::Add ? QStringLiteral("Adicionando um novo paciente")
                                           : QStringLiteral("Código:");
}

QString PatientFormModel::initialFocus() const
{
    return m_form.text(QStringLiteral("NOME")).isEmpty() ? QStringLiteral("NOME") : QStringLiteral("RG");
}

PacienteDados PatientFormModel::dados() const
{
    auto t = [this](const char* column) { return m_form.text(QString::fromLatin1(column)); };
    PacienteDados p;
    p.Nome = t("NOME");
    if (m_mode == RegistrationMode::Atualiza && blank(p.Nome))
        p.Nome = m_form.loadedText(QStringLiteral("NOME"));
    p.Rg = t("RG");
    p.Cpf = registration::cpfDigits(t("CPF"));
    p.Sexo = t("SEXO");
    p.EstadoCivil = t("ESTADOCIVIL");
    p.Conjuge = t("CONJUGE");
    p.DataNascimento = t("DATANASCIMENTO");
    p.Naturalidade = t("NATURALIDADE");
    p.NaturalidadeEstado = t("NATURALIDADEESTADO");
    p.Pai = t("PAI");
    p.Mae = t("MAE");
    p.Rua = t("RUA");
    p.Complemento = t("COMPLEMENTO");
    p.Bairro = t("BAIRRO");
    p.Cidade = t("CIDADE");
    p.Estado = t("ESTADO");
    p.Cep = t("CEP");
    p.Fone = t("FONE");
    p.Celular = t("CELULAR");
    p.Convenio = t("CONVENIO");
    p.Profissao = t("PROFISSAO");
    p.TipoSang = t("TIPOSANG");
    return p;
}

std::optional<SavedPatient> PatientFormModel::save(QString* focus)
{
    if (const std::optional<FormError> error = m_form.validate()) {
        showFormError(*error);
        if (focus)
            *focus = error->column;
        return std::nullopt;
    }
    const PacienteDados p = dados();
    TDPacientes pacientes(m_dm);
    if (m_mode == RegistrationMode::Add) {
        const QList<registration::NamedRecord> same = registration::pacientesComNome(m_dm, p.Nome);
        if (!same.isEmpty()) {
            const registration::NamedRecord& first = same.first();
            const QString text =
                QStringLiteral("Já existe um paciente com o nome \"%1\" (código %2, RG %3).\n"
                               "Deseja cadastrar outro paciente com o mesmo nome?")
                    .arg(first.nome)
                    .arg(first.codigo)
                    .arg(first.rg.isEmpty() ? QStringLiteral("não informado") : first.rg);
            if (showMessage(text, QStringLiteral("Atenção"), MsgButtons::YesNo, MsgIcon::Question) !=
                MsgAnswer::Yes) {
                if (focus)
                    *focus = QStringLiteral("NOME");
                return std::nullopt;
            }
        }
        m_codigo = pacientes.InsertPacientes(p, m_today(), 0);
        m_mode = RegistrationMode::Atualiza;
    } else {
        pacientes.UpdatePacientesByCodigo(m_codigo, p);
    }
    m_form.setText(QStringLiteral("NOME"), p.Nome);
    m_form.markSaved();
    return SavedPatient{m_codigo, p.Nome};
}

} // namespace lumetra
