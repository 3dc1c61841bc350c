// The doctor registration's state machine on a real embedded database (state × button →
// enabled buttons, captions, messages), the name rules, deletion, closing, and the search
// (mode × text with accents, an apostrophe and wildcards).
#include "RegistrationTestSupport.h"

#include "registration/DoctorRegistrationSession.h"
#include "registration/DoctorSearch.h"

using namespace lumetra;
using lumetra::test::RegistrationDb;

namespace {

DoctorControls browsing(bool any)
{
    DoctorControls c;
    c.navigation = c.adicionar = true;
    c.alterar = c.processo = c.localizar = c.codeVisible = any;
    c.processCaption = "Excluir";
    c.processHint = "Excluir o registro atual";
    c.codeCaption = any ? "Código:" : "Nenhum médico cadastrado!";
    return c;
}

DoctorControls editing(bool adding)
{
    DoctorControls c;
    c.processo = c.atualizar = c.editable = true;
    c.codeVisible = !adding;
    c.processCaption = "Cancelar";
    c.processHint = "Cancelar inclusão ou alteração do registro";
    c.codeCaption = adding ? "Adicionando um novo médico" : "Código:";
    return c;
}

std::string describe(const DoctorControls& c)
{
    return QStringLiteral("nav=%1 add=%2 alt=%3 proc=%4 atu=%5 loc=%6 edit=%7 code=%8 '%9' '%10'")
        .arg(c.navigation)
        .arg(c.adicionar)
        .arg(c.alterar)
        .arg(c.processo)
        .arg(c.atualizar)
        .arg(c.localizar)
        .arg(c.editable)
        .arg(c.codeVisible)
        .arg(c.processCaption, c.codeCaption)
        .toStdString();
}

} // namespace

class DoctorSession : public RegistrationDb
{
protected:
    QStringList names()
    {
        QStringList out;
        for (const CodeName& c : TDMedicos(*dm).SelectMedicosOrderByNome())
            out << c.Nome;
        return out;
    }
};

TEST_F(DoctorSession, StatesAndButtonsFromAnEmptyTable)
{
    DoctorRegistrationSession s(*dm);
    s.open({});
    EXPECT_EQ(s.controls(), browsing(false)) << describe(s.controls());

    s.adicionar();
    EXPECT_EQ(s.state(), DoctorState::Editing);
    EXPECT_EQ(s.controls(), editing(true)) << describe(s.controls());
    EXPECT_EQ(s.doctor().form().text("SEXO"), "") << "unknown until chosen";
    EXPECT_EQ(s.doctor().form().text("ESTADOCIVIL"), "S");

    s.processo(); // "Cancelar"
    EXPECT_EQ(s.controls(), browsing(false)) << describe(s.controls());
    EXPECT_EQ(s.doctor().form().text("NOME"), "");

    s.adicionar();
    s.doctor().form().setText("NOME", "Dra. Ana");
    ASSERT_TRUE(s.atualizar());
    EXPECT_EQ(s.controls(), browsing(true)) << describe(s.controls());
    EXPECT_EQ(s.doctor().form().text("NOME"), "Dra. Ana");
    EXPECT_GT(s.currentCodigo(), 0);

    s.alterar();
    EXPECT_EQ(s.controls(), editing(false)) << describe(s.controls());
    s.doctor().form().setText("CRM", "123");
    s.processo(); // "Cancelar": nothing saved, the stored doctor shown again
    EXPECT_EQ(s.controls(), browsing(true));
    EXPECT_EQ(s.doctor().form().text("CRM"), "");
    EXPECT_EQ(row("MEDICOS", s.currentCodigo()).value("CRM").toString(), "");

    // Buttons that are disabled in a state do nothing if reached anyway.
    s.adicionar();
    s.alterar();
    s.move(DoctorRegistrationSession::Move::Last);
    EXPECT_EQ(s.doctor().mode(), RegistrationMode::Add);
    s.close();
}

TEST_F(DoctorSession, BrowsesInCodeOrderAndOpensOnTheActiveDoctor)
{
    const int a = addDoctor("Dr. Antônio");
    const int b = addDoctor("Dra. Beatriz");
    const int c = addDoctor("Dr. Carlos");
    DoctorRegistrationSession s(*dm);
    s.open("DRA. BEATRIZ");
    EXPECT_EQ(s.currentCodigo(), b);
    using M = DoctorRegistrationSession::Move;
    const struct
    {
        M move;
        int expected;
    } steps[] = {{M::Next, c}, {M::Next, c}, {M::First, a}, {M::Prior, a}, {M::Last, c}, {M::Prior, b}};
    for (const auto& step : steps) {
        s.move(step.move);
        EXPECT_EQ(s.currentCodigo(), step.expected);
        EXPECT_EQ(s.doctor().codigo(), step.expected);
    }
    EXPECT_TRUE(s.locate(a));
    EXPECT_EQ(s.doctor().form().text("NOME"), "Dr. Antônio");
    EXPECT_FALSE(s.locate(999));
}

TEST_F(DoctorSession, AfterAnInsertOrUpdateTheSavedDoctorIsCurrent)
{
    addDoctor("Dr. Primeiro");
    addDoctor("Dr. Segundo");
    DoctorRegistrationSession s(*dm);
    s.open({});
    s.adicionar();
    s.doctor().form().setText("NOME", "Dr. Terceiro");
    s.doctor().form().setText("CRM", "CRM-SP 1");
    ASSERT_TRUE(s.atualizar());
    const int novo = s.currentCodigo();
    EXPECT_EQ(novo, TDMedicos(*dm).LastCodigoMedicos());
    EXPECT_EQ(s.doctor().form().text("NOME"), "Dr. Terceiro");

    s.move(DoctorRegistrationSession::Move::First);
    s.alterar();
    s.doctor().form().setText("NOME", "Dr. Primeiro Alterado");
    const int first = s.doctor().codigo();
    ASSERT_TRUE(s.atualizar());
    EXPECT_EQ(s.currentCodigo(), first);
    EXPECT_EQ(row("MEDICOS", first).value("NOME").toString(), "Dr. Primeiro Alterado");
}

TEST_F(DoctorSession, NameRules)
{
    addDoctor("Dr. João Conceição");
    struct Case
    {
        QString name;
        QString message; ///< empty: saved
    };
    const QString required = "Campo NOME é obrigatório!";
    const QString taken = "Já existe um médico com o nome \"Dr. João Conceição\" (código 1).\n"
                          "Cada médico precisa de um nome diferente.";
    const Case cases[] = {
        {"", required},
        {"   ", required},
        {"DR. JOAO CONCEICAO", taken},
        {"dr.  joão   conceição ", taken},
        {"*** Todos", "O nome \"*** Todos\" é usado pelo filtro de médicos do navegador.\nEscolha outro nome "
                      "para o médico."},
        {"*** sem exames", "O nome \"*** Sem Exames\" é usado pelo filtro de médicos do navegador.\n"
                           "Escolha outro nome para o médico."},
        {"Dr. João Conceição Filho", {}},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        DoctorRegistrationSession s(*dm);
        s.open({});
        s.adicionar();
        s.doctor().form().setText("NOME", c.name);
        QString focus;
        const bool saved = s.atualizar(&focus);
        EXPECT_EQ(saved, c.message.isEmpty()) << c.name.toStdString();
        if (!saved) {
            ASSERT_EQ(messages.shown.size(), 1) << c.name.toStdString();
            EXPECT_EQ(messages.shown[0].text, c.message);
            EXPECT_EQ(messages.shown[0].caption, "Informação");
            EXPECT_EQ(focus, "NOME");
            EXPECT_EQ(s.state(), DoctorState::Editing);
        }
    }
    // A doctor keeps his own name when other fields change.
    DoctorRegistrationSession s(*dm);
    s.open("Dr. João Conceição");
    s.alterar();
    s.doctor().form().setText("CRM", "99");
    EXPECT_TRUE(s.atualizar()) << messages.texts().join('|').toStdString();
}

// The doctor form holds the patient form's checks; a refused value keeps the window in
// Editing with the field focused, and what is accepted is stored as the column keeps it.
TEST_F(DoctorSession, CpfDateAndStateChecksAndTheSexLeftUnknown)
{
    struct Case
    {
        const char* column;
        QString typed;
        QString stored; ///< null: refused
    };
    const Case cases[] = {
        {"CPF", "123.456.789-00", {}}, // wrong check digits: refused, not cut to "123.456.789"
        {"CPF", "123.456.789-09", "12345678909"},
        {"CPF", "52998224725", "52998224725"},
        {"CPF", "5299822472", {}},
        {"DATANASCIMENTO", "31/02/1970", {}},
        {"DATANASCIMENTO", "28/02/1970", "28/02/1970"},
        {"NATURALIDADEESTADO", "XZ", {}},
        {"NATURALIDADEESTADO", "RR", "RR"},
        {"ESTADO", "XZ", {}},
        {"ESTADO", "", ""},
        {"SEXO", "", ""}, // "Dra. Maria" is not made male by a default
    };
    int n = 0;
    for (const Case& c : cases) {
        messages.shown.clear();
        DoctorRegistrationSession s(*dm);
        s.open({});
        s.adicionar();
        s.doctor().form().setText("NOME", QStringLiteral("Dra. Maria %1").arg(++n));
        s.doctor().form().setText(c.column, c.typed);
        QString focus;
        const bool saved = s.atualizar(&focus);
        EXPECT_EQ(saved, !c.stored.isNull()) << c.column << " " << c.typed.toStdString();
        if (saved) {
            EXPECT_EQ(row("MEDICOS", s.doctor().codigo()).value(c.column).toString(), c.stored) << c.column;
        } else {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(focus, c.column);
            EXPECT_EQ(s.state(), DoctorState::Editing);
        }
    }
    // A stored state from before the list ("RD") still saves with other edits.
    MedicoDados old;
    old.Nome = "Dr. Antigo";
    old.Estado = "RD";
    old.Cpf = "123";
    const int codigo = TDMedicos(*dm).InsertMedicos(old);
    DoctorRegistrationSession s(*dm);
    s.open({});
    ASSERT_TRUE(s.locate(codigo));
    s.alterar();
    s.doctor().form().setText("CRM", "77");
    EXPECT_TRUE(s.atualizar()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(row("MEDICOS", codigo).value("ESTADO").toString(), "RD");
}

TEST_F(DoctorSession, DeletionRuleQuestionAndTheLastDoctor)
{
    const int comExame = addDoctor("Dr. Com Exame");
    const int semExame = addDoctor("Dr. Sem Exame");
    addExam(addPatient("Paciente"), comExame);
    DoctorRegistrationSession s(*dm);
    s.open("Dr. Com Exame");

    s.processo();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "Não é possível excluir o Dr(a) Dr. Com Exame.\n"
                                      "Para excluir é preciso excluir todos os pacientes vinculados.");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Information);
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(count("MEDICOS"), 2);

    ASSERT_TRUE(s.locate(semExame));
    messages.shown.clear();
    messages.answers = {MsgAnswer::No};
    s.processo();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "Deseja excluir o médico Dr. Sem Exame?");
    EXPECT_EQ(messages.shown[0].caption, "Excluir médico");
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Question);
    EXPECT_FALSE(messages.shown[0].defaultAnswer) << "the safe default: Não";
    EXPECT_EQ(count("MEDICOS"), 2);

    messages.answers = {MsgAnswer::Yes};
    s.processo();
    EXPECT_EQ(count("MEDICOS"), 1);
    EXPECT_EQ(s.controls(), browsing(true));

    // The last doctor: no exams once his exam and patient are gone.
    dm->executeProcedure("DELETE FROM EXAMES", {}, true);
    s.open({});
    messages.answers = {MsgAnswer::Yes};
    s.processo();
    EXPECT_EQ(count("MEDICOS"), 0);
    EXPECT_EQ(s.controls(), browsing(false)) << describe(s.controls());
}

TEST_F(DoctorSession, ClosingWhileEditingAsks)
{
    addDoctor("Dr. Existente");
    struct Case
    {
        QString name;
        MsgAnswer answer;
        bool closes;
        int doctors;
    };
    const Case cases[] = {
        {"Dr. Novo", MsgAnswer::No, true, 1},
        {"Dr. Novo", MsgAnswer::Cancel, false, 1}, // back to the record being edited
        {"Dr. Novo", MsgAnswer::Yes, true, 2},
        {"  ", MsgAnswer::Yes, false, 2}, // the name message, and the window stays in Editing
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        messages.answers = {c.answer};
        DoctorRegistrationSession s(*dm);
        s.open({});
        EXPECT_TRUE(s.mayClose()) << "browsing closes without a question";
        EXPECT_TRUE(messages.shown.isEmpty());
        s.adicionar();
        s.doctor().form().setText("NOME", c.name);
        QString focus;
        EXPECT_EQ(s.mayClose(&focus), c.closes) << c.name.toStdString();
        ASSERT_GE(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, "Deseja salvar as alterações?");
        EXPECT_EQ(messages.shown[0].caption, "Informação");
        EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(count("MEDICOS"), c.doctors);
        if (c.answer == MsgAnswer::Cancel) {
            EXPECT_EQ(s.state(), DoctorState::Editing);
            EXPECT_EQ(s.doctor().form().text("NOME"), c.name) << "what was typed is kept";
        } else if (!c.closes) {
            EXPECT_EQ(s.state(), DoctorState::Editing);
            EXPECT_EQ(focus, "NOME");
            EXPECT_EQ(messages.shown.last().text, "Campo NOME é obrigatório!");
        }
    }
}

TEST_F(DoctorSession, ClosingAnUnchangedRecordAsksNothing)
{
    addDoctor("Dr. Existente");
    for (const bool adding : {true, false}) {
        messages.shown.clear();
        DoctorRegistrationSession s(*dm);
        s.open({});
        adding ? s.adicionar() : s.alterar();
        EXPECT_TRUE(s.mayClose()) << adding;
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(s.state(), DoctorState::Browsing);
    }
}

TEST_F(DoctorSession, SearchByEachColumnWithAccentsApostrophesAndWildcards)
{
    MedicoDados m;
    m.Nome = "DR. JOÃO DA CONCEIÇÃO";
    m.Rg = "12.345.678-X";
    m.Cpf = "52998224725";
    m.Crm = "CRM-SP 1234";
    const int joao = TDMedicos(*dm).InsertMedicos(m);
    const int davila = addDoctor("Dra. Ana D'Ávila", "CRM-RJ 50%");
    const int beto = addDoctor("Dr. Beto", "CRM-MG 5012");
    struct Case
    {
        DoctorSearchBy by;
        QString text;
        QList<int> expected;
    };
    const Case cases[] = {
        {DoctorSearchBy::Nome, "ção", {joao}},
        {DoctorSearchBy::Nome, "joão da", {joao}},
        {DoctorSearchBy::Nome, "d'á", {davila}},
        {DoctorSearchBy::Nome, "'", {davila}},
        {DoctorSearchBy::Nome, "dr", {joao, beto, davila}}, // ordered by name as stored
        {DoctorSearchBy::Nome, "", {joao, beto, davila}},
        {DoctorSearchBy::Nome, "%", {}},
        {DoctorSearchBy::Nome, "_", {}},
        {DoctorSearchBy::Nome, QString(60, u'x'), {}},
        {DoctorSearchBy::Crm, "50%", {davila}},
        {DoctorSearchBy::Crm, "50", {beto, davila}},
        {DoctorSearchBy::Crm, "sp", {joao}},
        {DoctorSearchBy::Rg, "678-x", {joao}},
        {DoctorSearchBy::Cpf, "8224", {joao}},
        {DoctorSearchBy::Cpf, "ção", {}},
    };
    for (const Case& c : cases) {
        QList<int> found;
        for (const CodeName& d : searchDoctors(*dm, c.by, c.text))
            found << d.Codigo;
        EXPECT_EQ(found, c.expected) << int(c.by) << " '" << c.text.toStdString() << "'";
    }
}
