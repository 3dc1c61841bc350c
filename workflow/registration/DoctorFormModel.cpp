#include "DoctorFormModel.h"

#include "RegistrationRules.h"

#include "MessageService.h"

namespace lumetra {

QString doctorNameKey(const QString& name)
{
    const QString decomposed = name.simplified().normalized(QString::NormalizationForm_D);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            key.append(c);
    return key.toUpper();
}

DoctorFormModel::DoctorFormModel(TDMPrincipal& dm) : m_dm(dm), m_form(registration::doctorFields())
{
    m_form.addRule([](const FormModel& f) -> std::optional<FormError> {
        if (f.text(QStringLiteral("NOME")).trimmed().isEmpty())
            return FormError{kDoctorNameMissing, QStringLiteral("Informação"), MsgIcon::Information,
                             QStringLiteral("NOME")};
        return std::nullopt;
    });
    // The browser filters everything by doctor name: two doctors of one name would mix their
    // patients, and a filter entry's name would hide the doctor behind the filter.
    m_form.addRule([](const FormModel& f) -> std::optional<FormError> {
        const QString key = doctorNameKey(f.text(QStringLiteral("NOME")));
        for (const QString& reserved : {registration::kFiltroTodos, registration::kFiltroSemExames})
            if (key == doctorNameKey(reserved))
                return FormError{QStringLiteral("O nome \"%1\" é usado pelo filtro de médicos do navegador.\n"
                                                "Escolha outro nome para o médico.")
                                     .arg(reserved),
                                 QStringLiteral("Informação"), MsgIcon::Information, QStringLiteral("NOME")};
        return std::nullopt;
    });
    m_form.addRule([this](const FormModel& f) -> std::optional<FormError> {
        const QString key = doctorNameKey(f.text(QStringLiteral("NOME")));
        for (const CodeName& other : TDMedicos(m_dm).SelectMedicosOrderByNome())
            if (other.Codigo != m_codigo && doctorNameKey(other.Nome) == key)
                return FormError{QStringLiteral("Já existe um médico com o nome \"%1\" (código %2).\n"
                                                "Cada médico precisa de um nome diferente.")
                                     .arg(other.Nome)
                                     .arg(other.Codigo),
                                 QStringLiteral("Informação"), MsgIcon::Information, QStringLiteral("NOME")};
        return std::nullopt;
    });
    registration::addSharedRules(m_form, [this] { return m_today(); });
}

void DoctorFormModel::prepareAdd()
{
    m_mode = RegistrationMode::Add;
    m_codigo = 0;
    m_form.loadDefaults();
}

void DoctorFormModel::prepareUpdate(const QVariantMap& record)
{
    m_mode = RegistrationMode::Atualiza;
    m_form.load(record);
    m_codigo = record.value(QStringLiteral("CODIGO")).toInt();
}

MedicoDados DoctorFormModel::dados() const
{
    auto t = [this](const char* column) { return m_form.text(QString::fromLatin1(column)); };
    MedicoDados m;
    m.Nome = t("NOME");
    m.Rg = t("RG");
    m.Cpf = registration::cpfDigits(t("CPF"));
    m.Crm = t("CRM");
    m.Sexo = t("SEXO");
    m.EstadoCivil = t("ESTADOCIVIL");
    m.Conjuge = t("CONJUGE");
    m.DataNascimento = t("DATANASCIMENTO");
    m.Naturalidade = t("NATURALIDADE");
    m.NaturalidadeEstado = t("NATURALIDADEESTADO");
    m.Pai = t("PAI");
    m.Mae = t("MAE");
    m.Rua = t("RUA");
    m.Complemento = t("COMPLEMENTO");
    m.Bairro = t("BAIRRO");
    m.Cidade = t("CIDADE");
    m.Estado = t("ESTADO");
    m.Cep = t("CEP");
    m.Fone = t("FONE");
    m.Celular = t("CELULAR");
    return m;
}

std::optional<int> DoctorFormModel::save(QString* focus)
{
    if (const std::optional<FormError> error = m_form.validate()) {
        showFormError(*error);
        if (focus)
            *focus = error->column;
        return std::nullopt;
    }
    TDMedicos medicos(m_dm);
    if (m_mode == RegistrationMode::Add) {
        m_codigo = medicos.InsertMedicos(dados());
        m_mode = RegistrationMode::Atualiza;
    } else {
        medicos.UpdateMedicosByCodigo(m_codigo, dados());
    }
    m_form.markSaved();
    return m_codigo;
}

} // namespace lumetra
