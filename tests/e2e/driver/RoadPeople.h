#pragma once
// The people and texts of the clinic's day, shared by the driver's steps (which type them) and
// the checks (which find them stored). Later stages find the patient examined by these names.
#include <QList>

namespace lumetra::road {

inline constexpr const char kDoctor[] = "Dra. Helena Vasconcelos";
/// Registered first; her name is a prefix of the second patient's. She is never examined.
inline constexpr const char kFirstPatient[] = "Maria Silva";
/// The patient examined today.
inline constexpr const char kSecondPatient[] = "Maria Silva Santos";
/// The diagnosis typed for both eyes of the normal exam (searched for later in the day).
inline constexpr const char kDiagnosis[] = "ceratocone suspeito";
inline constexpr const char kObservationOD[] = "Olho direito: topografia de controle em 6 meses.";
inline constexpr const char kObservationOS[] = "Olho esquerdo: sem queixas.";
/// The diagnosis of the orthokeratology exam (right eye only).
inline constexpr const char kOrthoDiagnosis[] = "adaptação de lente de ortoceratologia";

/// A field of a registration form: the control's object name, the value typed or chosen, and
/// the database column it is stored in with the stored value ("" for the typed text).
struct Field
{
    const char* control;
    const char* value;
    const char* column;
    const char* stored = "";
};

inline QList<Field> doctorFields()
{
    return {{"edtNome", kDoctor, "NOME"},
            {"edtRg", "23.456.789-0", "RG"},
            {"edtCpf", "31415926590", "CPF"}, // a CPF whose check digits agree: the form refuses others
            {"edtCrm", "123456-SP", "CRM"},
            {"cmbSexo", "Feminino", "SEXO", "F"},
            {"edtDatanascimento", "14/08/1975", "DATANASCIMENTO"},
            {"cmbEstadocivil", "Casado(a)", "ESTADOCIVIL", "C"},
            {"edtCidade", "Campinas", "CIDADE"},
            {"cmbEstado", "SP", "ESTADO"},
            {"edtFone", "1932324545", "FONE"}};
}

inline QList<Field> firstPatientFields()
{
    return {{"edtRg", "12.345.678-9", "RG"},
            {"edtCpf", "12345678909", "CPF"},
            {"cmbSexo", "Feminino", "SEXO", "F"},
            {"cmbEstadocivil", "Casado(a)", "ESTADOCIVIL", "C"},
            {"edtDatanascimento", "03/05/1962", "DATANASCIMENTO"},
            {"edtConvenio", "Unimed", "CONVENIO"},
            {"edtProfissao", "Professora", "PROFISSAO"},
            {"edtRua", "Rua Barão de Jaguara, 900", "RUA"},
            {"edtBairro", "Centro", "BAIRRO"},
            {"edtCidade", "Campinas", "CIDADE"},
            {"cmbEstado", "SP", "ESTADO"},
            {"edtCep", "13015-000", "CEP"},
            {"edtFone", "1932561200", "FONE"}};
}

inline QList<Field> secondPatientFields()
{
    return {{"edtRg", "98.765.432-1", "RG"},
            {"edtCpf", "98765432100", "CPF"},
            {"cmbSexo", "Feminino", "SEXO", "F"},
            {"cmbEstadocivil", "Solteiro(a)", "ESTADOCIVIL", "S"},
            {"edtDatanascimento", "21/11/1994", "DATANASCIMENTO"},
            {"edtConvenio", "Particular", "CONVENIO"},
            {"edtProfissao", "Engenheira", "PROFISSAO"},
            {"cmbTiposang", "O+", "TIPOSANG"},
            {"edtRua", "Avenida Norte-Sul, 1500", "RUA"},
            {"edtComplemento", "Apto 82", "COMPLEMENTO"},
            {"edtBairro", "Cambuí", "BAIRRO"},
            {"edtCidade", "Campinas", "CIDADE"},
            {"cmbEstado", "SP", "ESTADO"},
            {"edtCep", "13024-000", "CEP"},
            {"edtCelular", "19991234567", "CELULAR"}};
}

} // namespace lumetra::road
