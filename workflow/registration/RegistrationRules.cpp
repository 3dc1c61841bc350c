#include "RegistrationRules.h"

#include <QRegularExpression>

#include <algorithm>

namespace lumetra {

bool isValidCpf(const QString& cpf)
{
    if (cpf.size() != 11)
        return false;
    int d[11];
    for (int i = 0; i < 11; ++i) {
        if (!cpf[i].isDigit() || cpf[i].unicode() > u'9')
            return false;
        d[i] = cpf[i].unicode() - u'0';
    }
    // Eleven equal digits pass the arithmetic but are no one's number.
    if (std::all_of(d, d + 11, [&](int x) { return x == d[0]; }))
        return false;
    for (int check = 9; check <= 10; ++check) {
        int sum = 0;
        for (int i = 0; i < check; ++i)
            sum += d[i] * (check + 1 - i);
        const int digit = (sum * 10) % 11 % 10;
        if (digit != d[check])
            return false;
    }
    return true;
}

bool isValidBirthDate(const QString& text, const QDate& today)
{
    const QDate date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    return date.isValid() && date <= today && date.year() >= 1880;
}

namespace registration {

QString cpfDigits(const QString& typed)
{
    static const QRegularExpression punctuated(QStringLiteral("^\\d{3}\\.\\d{3}\\.\\d{3}-\\d{2}$"));
    const QString t = typed.trimmed();
    if (!punctuated.match(t).hasMatch())
        return typed;
    QString digits;
    for (const QChar c : t)
        if (c.isDigit())
            digits.append(c);
    return digits;
}

void addSharedRules(FormModel& form, std::function<QDate()> today)
{
    const auto atencao = QStringLiteral("Atenção");
    if (form.hasField(QStringLiteral("CPF")))
        form.addRule([atencao](const FormModel& f) -> std::optional<FormError> {
            const QString cpf = cpfDigits(f.text(QStringLiteral("CPF")));
            if (f.changed(QStringLiteral("CPF")) && !cpf.isEmpty() && !isValidCpf(cpf))
                return FormError{QStringLiteral("CPF inválido: confira os 11 dígitos (somente números, ou "
                                                "no formato 000.000.000-00)."),
                                 atencao, MsgIcon::Information, QStringLiteral("CPF")};
            return std::nullopt;
        });
    if (form.hasField(QStringLiteral("DATANASCIMENTO")))
        form.addRule([atencao, today](const FormModel& f) -> std::optional<FormError> {
            const QString date = f.text(QStringLiteral("DATANASCIMENTO"));
            if (f.changed(QStringLiteral("DATANASCIMENTO")) && !date.isEmpty() &&
                !isValidBirthDate(date, today()))
                return FormError{QStringLiteral("Data de nascimento inválida: digite dia/mês/ano como "
                                                "dd/mm/aaaa (por exemplo 05/03/1980)."),
                                 atencao, MsgIcon::Information, QStringLiteral("DATANASCIMENTO")};
            return std::nullopt;
        });
    // A state box that takes typing still stores only a state of the list.
    form.addRule([atencao](const FormModel& f) -> std::optional<FormError> {
        for (const FormField& field : f.fields()) {
            const QString value = f.text(field.column);
            if (!field.stateCode || !f.changed(field.column) || value.isEmpty() ||
                field.choices.contains(value))
                continue;
            const QString label = field.caption.endsWith(u':') ? field.caption.chopped(1) : field.caption;
            return FormError{QStringLiteral("O estado \"%1\" não existe. Escolha o campo \"%2\" na lista "
                                            "(por exemplo SP).")
                                 .arg(value, label),
                             atencao, MsgIcon::Information, field.column};
        }
        return std::nullopt;
    });
}

} // namespace registration
} // namespace lumetra
