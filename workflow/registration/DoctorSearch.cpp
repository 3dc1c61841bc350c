#include "DoctorSearch.h"

#include "SearchPattern.h"
#include "UBExamFiles.h"
#include "UDMedicos.h"

namespace lumetra {

namespace {

struct SearchColumn
{
    const char* name;
    int length;
};

// The column is never taken from text the user can change.
SearchColumn columnOf(DoctorSearchBy by)
{
    switch (by) {
    case DoctorSearchBy::Rg:
        return {"RG", 15};
    case DoctorSearchBy::Cpf:
        return {"CPF", 11};
    case DoctorSearchBy::Crm:
        return {"CRM", 15};
    case DoctorSearchBy::Nome:
        break;
    }
    return {"NOME", 50};
}

} // namespace

QList<CodeName> searchDoctors(TDMPrincipal& dm, DoctorSearchBy by, const QString& typed)
{
    const SearchColumn column = columnOf(by);
    const SearchPattern pattern = SearchPattern::containing(MaiusculaAcentuada(typed), column.length);
    DataSet q(dm.IBTransaction);
    q.setSql(QStringLiteral("SELECT Codigo, Nome FROM Medicos WHERE ") +
             pattern.condition(QString::fromLatin1(column.name), QStringLiteral("Pesquisa")) +
             QStringLiteral(" ORDER BY Nome"));
    q.setParam(QStringLiteral("Pesquisa"), pattern.value());
    q.open();
    QList<CodeName> found;
    for (; !q.eof(); q.next())
        found.append(CodeName{q.asInteger(QStringLiteral("CODIGO")), q.asString(QStringLiteral("NOME"))});
    q.close();
    return found;
}

} // namespace lumetra
