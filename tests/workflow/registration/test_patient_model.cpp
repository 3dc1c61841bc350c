// The patient form model on a real embedded database: every field to its procedure parameter
// and back, Add versus Atualiza, the name, CPF and birth-date rules with their messages, the
// duplicate-name warning, stored values outside the lists kept, and Cancel.
#include "RegistrationTestSupport.h"

#include "registration/PatientFormModel.h"
#include "registration/RegistrationQueries.h"

using namespace lumetra;
using lumetra::test::RegistrationDb;

namespace {

const QDate kToday(2025, 6, 30);

// A distinct value for every field, each at the column's full length where it has one.
const QList<QPair<QString, QString>> kAllFields = {
    {"NOME", QString(50, u'N')},
    {"RG", QString(15, u'R')},
    {"CPF", "52998224725"},
    {"SEXO", "F"},
    {"ESTADOCIVIL", "D"},
    {"DATANASCIMENTO", "05/03/1980"},
    {"CONJUGE", QString(25, u'C')},
    {"NATURALIDADE", QString(40, u'T')},
    {"NATURALIDADEESTADO", "RR"},
    {"PAI", QString(50, u'P')},
    {"MAE", QStringLiteral("Mãe Ção")},
    {"PROFISSAO", QString(40, u'O')},
    {"CONVENIO", QString(50, u'V')},
    {"TIPOSANG", "AB-"},
    {"RUA", QString(40, u'U')},
    {"COMPLEMENTO", QString(25, u'L')},
    {"BAIRRO", QString(30, u'B')},
    {"CIDADE", QString(40, u'I')},
    {"ESTADO", "SP"},
    {"CEP", "13000-000"},
    {"FONE", QString(11, u'1')},
    {"CELULAR", QString(11, u'9')},
};

} // namespace

class PatientModel : public RegistrationDb
{
protected:
    PatientFormModel model() const
    {
        PatientFormModel m(*dm);
        m.setToday([] { return kToday; });
        return m;
    }
};

TEST_F(PatientModel, EveryFieldReachesItsColumnOnAddAndUpdate)
{
    PatientFormModel m = model();
    m.prepareAdd();
    for (const auto& [column, value] : kAllFields)
        m.form().setText(column, value);
    const std::optional<SavedPatient> saved = m.save();
    ASSERT_TRUE(saved) << messages.texts().join('|').toStdString();
    EXPECT_GT(saved->codigo, 0);
    EXPECT_EQ(saved->nome, QString(50, u'N'));
    EXPECT_EQ(saved->codigo, TDPacientes(*dm).LastCodigoPacientes());

    QVariantMap stored = row("PACIENTES", saved->codigo);
    for (const auto& [column, value] : kAllFields)
        EXPECT_EQ(stored.value(column).toString(), value) << column.toStdString();
    EXPECT_EQ(stored.value("DTCADASTRO").toDate(), kToday);
    EXPECT_EQ(stored.value("TOTALEXAMES").toInt(), 0);

    // Atualiza: every field again, reversed values; the registration date stays.
    PatientFormModel u = model();
    ASSERT_TRUE(u.prepareUpdate(saved->codigo));
    EXPECT_EQ(u.mode(), RegistrationMode::Atualiza);
    for (const auto& [column, value] : kAllFields)
        EXPECT_EQ(u.form().text(column), value) << "loaded " << column.toStdString();
    u.form().setText("NOME", "Outro Nome");
    u.form().setText("CIDADE", "Campinas");
    u.form().setChoice("SEXO", 0);
    u.form().setChoice("ESTADO", -1);
    u.setToday([] { return QDate(2030, 1, 1); });
    ASSERT_TRUE(u.save());
    stored = row("PACIENTES", saved->codigo);
    EXPECT_EQ(stored.value("NOME").toString(), "Outro Nome");
    EXPECT_EQ(stored.value("CIDADE").toString(), "Campinas");
    EXPECT_EQ(stored.value("SEXO").toString(), "M");
    EXPECT_EQ(stored.value("ESTADO").toString(), "");
    EXPECT_EQ(stored.value("DTCADASTRO").toDate(), kToday);
    EXPECT_EQ(count("PACIENTES"), 1);
}

TEST_F(PatientModel, AddPreparesDefaultsAndTheTypedName)
{
    PatientFormModel m = model();
    m.prepareAdd("Maria");
    EXPECT_EQ(m.codeCaption(), "Adicionando um novo paciente");
    EXPECT_FALSE(m.codeVisible());
    EXPECT_EQ(m.form().text("SEXO"), "") << "unknown until chosen";
    EXPECT_EQ(m.form().text("ESTADOCIVIL"), "S");
    EXPECT_EQ(m.form().text("NOME"), "Maria");
    EXPECT_EQ(m.initialFocus(), "RG");
    EXPECT_FALSE(m.form().isDirty());
    m.prepareAdd();
    EXPECT_EQ(m.initialFocus(), "NOME");
    EXPECT_FALSE(m.prepareUpdate(999)) << "no such patient";
}

TEST_F(PatientModel, NameRulesOnAddAndUpdate)
{
    struct Case
    {
        QString name;
        bool accepted;
        const char* refusal = "Digite o nome do paciente ...";
    };
    const Case cases[] = {{"", false},
                          {" ", false},
                          {"  ", false},
                          // a tab is a control character, refused in every field before the rules
                          {"\t ", false,
                           "O campo \"Nome\" contém uma tabulação, que não pode ser gravado. Retire-o e "
                           "grave novamente."},
                          {" Ana ", true},
                          {"Zé", true}};
    for (const Case& c : cases) {
        messages.shown.clear();
        PatientFormModel m = model();
        m.prepareAdd();
        m.form().setText("NOME", c.name);
        QString focus;
        const std::optional<SavedPatient> saved = m.save(&focus);
        EXPECT_EQ(bool(saved), c.accepted) << "'" << c.name.toStdString() << "'";
        if (!c.accepted) {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].text, QString::fromUtf8(c.refusal));
            EXPECT_EQ(messages.shown[0].caption, "Atenção");
            EXPECT_EQ(focus, "NOME");
        } else {
            EXPECT_EQ(row("PACIENTES", saved->codigo).value("NOME").toString(), c.name) << "stored as typed";
        }
    }

    // Updating with a blank name keeps the stored one and saves the rest.
    const int codigo = addPatient("Guardado");
    PatientFormModel u = model();
    ASSERT_TRUE(u.prepareUpdate(codigo));
    u.form().setText("NOME", "   ");
    u.form().setText("BAIRRO", "Centro");
    const std::optional<SavedPatient> saved = u.save();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->nome, "Guardado");
    EXPECT_EQ(row("PACIENTES", codigo).value("NOME").toString(), "Guardado");
    EXPECT_EQ(row("PACIENTES", codigo).value("BAIRRO").toString(), "Centro");
}

TEST_F(PatientModel, CpfAndBirthDateChecks)
{
    struct Case
    {
        const char* column;
        const char* value;
        bool accepted;
    };
    const Case cases[] = {
        {"CPF", "52998224725", true},
        {"CPF", "52998224724", false},
        {"CPF", "11111111111", false},
        {"CPF", "5299822472", false},
        {"CPF", "529.982.247", false},
        {"CPF", "529.982.247-25", true}, // typed with its punctuation, stored as its digits
        {"CPF", "123.456.789-00", false},
        {"CPF", "", true},
        {"CPF", "00000000191", true},
        {"DATANASCIMENTO", "05/03/1980", true},
        {"DATANASCIMENTO", "29/02/2024", true},
        {"DATANASCIMENTO", "29/02/2023", false},
        {"DATANASCIMENTO", "5/3/1980", false},
        {"DATANASCIMENTO", "1980-03-05", false},
        {"DATANASCIMENTO", "01/07/2025", false}, // after today
        {"DATANASCIMENTO", "30/06/2025", true},
        {"DATANASCIMENTO", "", true},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        PatientFormModel m = model();
        m.prepareAdd(QStringLiteral("Paciente %1 %2").arg(QLatin1String(c.column), QLatin1String(c.value)));
        m.form().setText(c.column, c.value);
        QString focus;
        EXPECT_EQ(bool(m.save(&focus)), c.accepted) << c.column << " " << c.value;
        if (!c.accepted) {
            EXPECT_EQ(focus, c.column);
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown[0].text.contains(
                QString::fromUtf8(c.column[0] == 'C' ? "CPF inválido" : "dd/mm/aaaa")))
                << messages.shown[0].text.toStdString();
        }
    }

    // A birth date stored before the check existed does not block saving other fields.
    PacienteDados p;
    p.Nome = "Antigo";
    p.DataNascimento = "1/2/85";
    p.Cpf = "123";
    const int codigo = TDPacientes(*dm).InsertPacientes(p, QDate(2001, 1, 1), 0);
    PatientFormModel u = model();
    ASSERT_TRUE(u.prepareUpdate(codigo));
    u.form().setText("CIDADE", "Santos");
    EXPECT_TRUE(u.save());
}

TEST_F(PatientModel, ExistingNameWarnsWithCodeAndRgAndTheAnswerDecides)
{
    const int first = addPatient("José da Silva", "12.345.678-9");
    for (MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        messages.shown.clear();
        messages.answers = {answer};
        PatientFormModel m = model();
        m.prepareAdd("JOSÉ DA SILVA");
        QString focus;
        const std::optional<SavedPatient> saved = m.save(&focus);
        ASSERT_EQ(messages.shown.size(), 1);
        const Message& q = messages.shown[0];
        EXPECT_EQ(q.buttons, MsgButtons::YesNo);
        EXPECT_EQ(q.icon, MsgIcon::Question);
        EXPECT_EQ(q.text,
                  QStringLiteral(
                      "Já existe um paciente com o nome \"José da Silva\" (código %1, RG 12.345.678-9).\n"
                      "Deseja cadastrar outro paciente com o mesmo nome?")
                      .arg(first));
        if (answer == MsgAnswer::No) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(focus, "NOME");
            EXPECT_EQ(count("PACIENTES"), 1);
        } else {
            ASSERT_TRUE(saved);
            EXPECT_NE(saved->codigo, first) << "the new patient's own code";
            EXPECT_EQ(count("PACIENTES"), 2);
        }
    }
    // A name that only starts like an existing one asks nothing.
    messages.shown.clear();
    PatientFormModel m = model();
    m.prepareAdd("José da Silva Filho");
    EXPECT_TRUE(m.save());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(PatientModel, StoredValuesOutsideTheListsSurviveASave)
{
    PacienteDados p;
    p.Nome = "Roraima";
    p.Estado = "RD";
    p.NaturalidadeEstado = "rd";
    p.TipoSang = "0+";
    p.Sexo = "X";
    p.EstadoCivil = "V";
    const int codigo = TDPacientes(*dm).InsertPacientes(p, QDate(2001, 1, 1), 0);
    PatientFormModel u = model();
    ASSERT_TRUE(u.prepareUpdate(codigo));
    EXPECT_EQ(u.form().choiceCaptions("ESTADO").last(), "RD");
    u.form().setText("CIDADE", "Boa Vista");
    ASSERT_TRUE(u.save()) << messages.texts().join('|').toStdString();
    const QVariantMap stored = row("PACIENTES", codigo);
    EXPECT_EQ(stored.value("ESTADO").toString(), "RD");
    EXPECT_EQ(stored.value("NATURALIDADEESTADO").toString(), "rd");
    EXPECT_EQ(stored.value("TIPOSANG").toString(), "0+");
    EXPECT_EQ(stored.value("SEXO").toString(), "X");
    EXPECT_EQ(stored.value("ESTADOCIVIL").toString(), "V");
    EXPECT_EQ(stored.value("CIDADE").toString(), "Boa Vista");
}

TEST_F(PatientModel, CancelLeavesTheDatabaseAsItWas)
{
    const int codigo = addPatient("Intacto", "1");
    const QVariantMap before = row("PACIENTES", codigo);
    PatientFormModel u = model();
    ASSERT_TRUE(u.prepareUpdate(codigo));
    u.form().setText("NOME", "Mudado");
    u.form().setText("RG", "2");
    EXPECT_TRUE(u.form().isDirty());
    u.form().cancel();
    EXPECT_FALSE(u.form().isDirty());
    EXPECT_EQ(u.form().text("NOME"), "Intacto");
    EXPECT_EQ(row("PACIENTES", codigo), before);
    EXPECT_EQ(count("PACIENTES"), 1);
}

TEST_F(PatientModel, FieldLimitsAreTheColumnSizes)
{
    DataSet q(dm->IBTransaction);
    q.setSql("SELECT TRIM(RF.RDB$FIELD_NAME) AS COLUNA, F.RDB$CHARACTER_LENGTH AS TAMANHO "
             "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
             "WHERE RF.RDB$RELATION_NAME = :Tabela");
    for (const auto& [table, fields] : {std::pair{QStringLiteral("PACIENTES"), registration::patientFields()},
                                        std::pair{QStringLiteral("MEDICOS"), registration::doctorFields()}}) {
        q.setParam("Tabela", table);
        q.open();
        QMap<QString, int> sizes;
        for (; !q.eof(); q.next())
            sizes.insert(q.asString("COLUNA"), q.asInteger("TAMANHO"));
        q.close();
        for (const FormField& f : fields) {
            ASSERT_TRUE(sizes.contains(f.column)) << table.toStdString() << "." << f.column.toStdString();
            // The CPF box takes the punctuated number; what is stored is its 11 digits.
            if (f.column == "CPF") {
                EXPECT_EQ(f.maxLength, registration::kCpfTypedLength);
                EXPECT_EQ(sizes.value(f.column), 11) << table.toStdString();
                continue;
            }
            EXPECT_EQ(f.maxLength, sizes.value(f.column))
                << table.toStdString() << "." << f.column.toStdString();
        }
    }
    EXPECT_EQ(registration::patientFields().size(), 22);
    EXPECT_EQ(registration::doctorFields().size(), 20);
}
