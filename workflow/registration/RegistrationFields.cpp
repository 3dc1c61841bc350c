#include "RegistrationFields.h"

#include "RegistrationRules.h"

namespace lumetra::registration {

namespace {

FormField text(const char* column, const char* caption, int maxLength)
{
    FormField f;
    f.column = QString::fromLatin1(column);
    f.caption = QString::fromUtf8(caption);
    f.maxLength = maxLength;
    return f;
}

FormField choice(const char* column, const char* caption, int maxLength, const QStringList& choices,
                 const QStringList& stored, const QString& defaultValue = {})
{
    FormField f = text(column, caption, maxLength);
    f.choices = choices;
    f.stored = stored;
    f.defaultValue = defaultValue;
    return f;
}

FormField state(const char* column, const QStringList& choices, bool freeText = false)
{
    FormField f = choice(column, "Estado:", 2, choices, {});
    f.stateCode = true;
    f.freeText = freeText;
    return f;
}

} // namespace

QList<FormField> patientFields()
{
    return {
        text("NOME", "Nome:", 50),
        text("RG", "RG:", 15),
        text("CPF", "CPF:", kCpfTypedLength),
        choice("SEXO", "Sexo:", 1, kSexoChoices, kSexoStored),
        choice("ESTADOCIVIL", "Est. Civil:", 1, kEstadoCivilChoices, kEstadoCivilStored, QStringLiteral("S")),
        text("DATANASCIMENTO", "Data Nascto.:", 10),
        text("CONJUGE", "Cônjuge:", 25),
        text("NATURALIDADE", "Naturalidade:", 40),
        state("NATURALIDADEESTADO", kEstados),
        text("PAI", "Pai:", 50),
        text("MAE", "Mãe:", 50),
        text("PROFISSAO", "Profissão:", 40),
        text("CONVENIO", "Convênio:", 50),
        choice("TIPOSANG", "Tipo Sanguíneo:", 3, kTiposSanguineos, {}),
        text("RUA", "Rua:", 40),
        text("COMPLEMENTO", "Complemento:", 25),
        text("BAIRRO", "Bairro:", 30),
        text("CIDADE", "Cidade:", 40),
        state("ESTADO", kEstados),
        text("CEP", "CEP:", 9),
        text("FONE", "Fone:", 11),
        text("CELULAR", "Celular:", 11),
    };
}

QList<FormField> doctorFields()
{
    // The address state starts with an empty entry so that a doctor can be saved without one;
    // "AC" stays in the list after it.
    return {
        text("NOME", "Nome:", 50),
        text("RG", "RG:", 15),
        text("CPF", "CPF:", kCpfTypedLength),
        text("CRM", "CRM:", 15),
        choice("SEXO", "Sexo:", 1, kSexoChoices, kSexoStored),
        text("DATANASCIMENTO", "Data Nascimento:", 10),
        choice("ESTADOCIVIL", "Est. Civil:", 1, kEstadoCivilChoices, kEstadoCivilStored, QStringLiteral("S")),
        text("CONJUGE", "Cônjuge:", 25),
        text("NATURALIDADE", "Naturalidade:", 40),
        state("NATURALIDADEESTADO", kEstados, true),
        text("PAI", "Pai:", 50),
        text("MAE", "Mãe:", 50),
        text("RUA", "Rua:", 40),
        text("COMPLEMENTO", "Complemento:", 25),
        text("BAIRRO", "Bairro:", 30),
        text("CIDADE", "Cidade:", 40),
        text("CEP", "CEP:", 9),
        text("FONE", "Fone:", 11),
        text("CELULAR", "Celular:", 11),
        state("ESTADO", QStringList{QString()} + kEstados, true),
    };
}

} // namespace lumetra::registration
