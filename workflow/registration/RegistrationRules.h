#pragma once
/// \file
/// The checks the patient and the doctor registrations share: a CPF with its check digits, a
/// birth date that exists, a state from the list. Each rule holds only a value the user changed
/// to it, so an old record stored before the checks can still be saved with other edits.

#include "FormModel.h"

#include <QDate>

#include <functional>

namespace lumetra {

/// A CPF of 11 digits whose two check digits agree (the digits only, no punctuation).
bool isValidCpf(const QString& cpf);
/// A date typed as dd/mm/aaaa that exists and is not in the future.
bool isValidBirthDate(const QString& text, const QDate& today);

namespace registration {

/// The CPF as the column stores it: "529.982.247-25" typed with its punctuation is
/// "52998224725"; anything else is kept as typed (the CPF rule then names the problem).
QString cpfDigits(const QString& typed);

/// The CPF box takes the number with its punctuation ("000.000.000-00"), so a pasted CPF is
/// never cut short; the stored value is its 11 digits.
inline constexpr int kCpfTypedLength = 14;

/// Adds the CPF, birth-date and state-list rules to a registration's form.
void addSharedRules(FormModel& form, std::function<QDate()> today);

} // namespace registration
} // namespace lumetra
