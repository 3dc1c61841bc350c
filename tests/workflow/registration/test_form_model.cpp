// The form model alone: the working copy, the dirty flag, fixed lists and the values they store,
// stored values outside a list, and the field limits.
#include "registration/FormModel.h"
#include "registration/RegistrationFields.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace lumetra;

namespace {

FormModel patientForm()
{
    return FormModel(registration::patientFields());
}

} // namespace

TEST(FormModel, WorkingCopyDirtyCancelAndSaved)
{
    FormModel f = patientForm();
    EXPECT_EQ(f.text("SEXO"), "") << "unknown until chosen";
    EXPECT_EQ(f.text("ESTADOCIVIL"), "S");
    EXPECT_FALSE(f.isDirty());

    f.load({{"NOME", "Ana"}, {"CIDADE", QVariant()}, {"cep", "13000-000"}});
    EXPECT_EQ(f.text("NOME"), "Ana");
    EXPECT_EQ(f.text("CIDADE"), "");       // null
    EXPECT_EQ(f.text("CEP"), "13000-000"); // columns matched without regard to case
    EXPECT_EQ(f.text("SEXO"), "");         // a loaded record has no defaults
    EXPECT_FALSE(f.isDirty());

    f.setText("NOME", "Ana Maria");
    EXPECT_TRUE(f.isDirty());
    EXPECT_TRUE(f.changed("NOME"));
    f.setText("NOME", "Ana");
    EXPECT_FALSE(f.isDirty()) << "typing back the loaded value is no change";

    f.setText("NOME", "Beatriz");
    f.cancel();
    EXPECT_EQ(f.text("NOME"), "Ana");
    EXPECT_FALSE(f.isDirty());

    f.setText("NOME", "Beatriz");
    f.markSaved();
    EXPECT_FALSE(f.isDirty());
    EXPECT_EQ(f.loadedText("NOME"), "Beatriz");

    EXPECT_THROW(f.text("NOMEE"), std::out_of_range);
    EXPECT_THROW(f.setText("NOMEE", "x"), std::out_of_range);
}

TEST(FormModel, ChoicesStoreTheirLetters)
{
    struct Case
    {
        const char* column;
        int index;
        const char* stored;
    };
    const Case cases[] = {
        {"SEXO", 0, "M"},
        {"SEXO", 1, "F"},
        {"ESTADOCIVIL", 0, "C"},
        {"ESTADOCIVIL", 1, "S"},
        {"ESTADOCIVIL", 2, "D"},
        {"TIPOSANG", 0, "AB+"},
        {"TIPOSANG", 7, "O-"},
        {"ESTADO", 0, "AC"},
        {"ESTADO", 18, "RR"},
        {"ESTADO", 26, "TO"},
        {"NATURALIDADEESTADO", 25, "SP"},
    };
    for (const Case& c : cases) {
        FormModel f = patientForm();
        f.setChoice(c.column, c.index);
        EXPECT_EQ(f.text(c.column), QString::fromLatin1(c.stored)) << c.column << " " << c.index;
        EXPECT_EQ(f.choiceIndex(c.column), c.index) << c.column;
        f.load({{c.column, c.stored}});
        EXPECT_EQ(f.choiceIndex(c.column), c.index) << c.column << " read back";
        f.setChoice(c.column, -1);
        EXPECT_EQ(f.text(c.column), "");
        EXPECT_EQ(f.choiceIndex(c.column), -1);
    }
    EXPECT_EQ(registration::kEstados.size(), 27);
    EXPECT_FALSE(registration::kEstados.contains("RD"));
}

TEST(FormModel, StoredValuesOutsideTheListAreShownAndKept)
{
    struct Case
    {
        const char* column;
        const char* stored;
        int listSize;
    };
    const Case cases[] = {{"ESTADO", "RD", 27},
                          {"NATURALIDADEESTADO", "XX", 27},
                          {"TIPOSANG", "A2", 8},
                          {"SEXO", "I", 2},
                          {"ESTADOCIVIL", "V", 3}};
    for (const Case& c : cases) {
        FormModel f = patientForm();
        f.load({{c.column, c.stored}});
        const QStringList captions = f.choiceCaptions(c.column);
        ASSERT_EQ(captions.size(), c.listSize + 1) << c.column;
        EXPECT_EQ(captions.last(), QString::fromLatin1(c.stored));
        EXPECT_EQ(f.choiceIndex(c.column), c.listSize) << c.column;
        // Choosing the shown stored value again keeps it; nothing changed.
        f.setChoice(c.column, c.listSize);
        EXPECT_EQ(f.text(c.column), QString::fromLatin1(c.stored));
        EXPECT_FALSE(f.isDirty());
        EXPECT_FALSE(f.validate()) << c.column;
        // Choosing a listed value replaces it; the extra caption goes.
        f.setChoice(c.column, 0);
        EXPECT_EQ(f.choiceCaptions(c.column).size(), c.listSize);
    }
}

TEST(FormModel, FieldLimitsAndTheirMessages)
{
    struct Case
    {
        const char* column;
        QString value;
        const char* message; ///< empty: accepted
    };
    const Case cases[] = {
        {"NOME", QString(50, u'a'), ""},
        {"NOME", QString(51, u'a'), "O campo \"Nome\" aceita no máximo 50 caracteres."},
        {"CONJUGE", QString(26, u'b'), "O campo \"Cônjuge\" aceita no máximo 25 caracteres."},
        {"CEP", QStringLiteral("13000-0000"), "O campo \"CEP\" aceita no máximo 9 caracteres."},
        {"NOME", QStringLiteral("João Ñandú Œuvre €"), ""},
        {"NOME", QStringLiteral("Łukasz"),
         "O campo \"Nome\" contém caracteres que não podem ser gravados.\n"
         "Use apenas letras, números e sinais comuns."},
        {"MAE", QStringLiteral("Mãe 😀"),
         "O campo \"Mãe\" contém caracteres que não podem ser gravados.\n"
         "Use apenas letras, números e sinais comuns."},
        {"ESTADO", QStringLiteral("SP"), ""},
        {"ESTADO", QStringLiteral("sp"),
         "O campo \"Estado\" aceita apenas a sigla do estado: duas letras maiúsculas "
         "(por exemplo SP)."},
        {"NATURALIDADEESTADO", QStringLiteral("S1"),
         "O campo \"Estado\" aceita apenas a sigla do estado: duas "
         "letras maiúsculas (por exemplo SP)."},
        // Control characters break the report's lines and the DICOM name: never stored.
        {"NOME", QStringLiteral("Ana\nSouza"),
         "O campo \"Nome\" contém uma quebra de linha, que não pode ser gravado. Retire-o e grave "
         "novamente."},
        {"NOME", QStringLiteral("Ana\rSouza"),
         "O campo \"Nome\" contém um retorno de carro, que não pode ser gravado. Retire-o e grave "
         "novamente."},
        {"MAE", QStringLiteral("Maria\tJosé"),
         "O campo \"Mãe\" contém uma tabulação, que não pode ser gravado. Retire-o e grave novamente."},
        {"CIDADE", QStringLiteral("Campinas\x1b[2J"),
         "O campo \"Cidade\" contém o caractere invisível de código 27, que não pode ser gravado. Retire-o e "
         "grave "
         "novamente."},
        {"NOME", QStringLiteral("Ana") + QChar(0x07),
         "O campo \"Nome\" contém o caractere invisível de código 7, que não pode ser gravado. Retire-o e "
         "grave "
         "novamente."},
        {"NOME", QStringLiteral("Ana") + QChar(0x7f),
         "O campo \"Nome\" contém o caractere invisível de código 127, que não pode ser gravado. Retire-o e "
         "grave "
         "novamente."},
    };
    for (const Case& c : cases) {
        FormModel f = patientForm();
        f.setText(c.column, c.value);
        const std::optional<FormError> error = f.validate();
        if (QString::fromUtf8(c.message).isEmpty()) {
            EXPECT_FALSE(error) << c.column << " " << c.value.toStdString();
            continue;
        }
        ASSERT_TRUE(error) << c.column << " " << c.value.toStdString();
        EXPECT_EQ(error->text, QString::fromUtf8(c.message));
        EXPECT_EQ(error->caption, "Atenção");
        EXPECT_EQ(error->column, QString::fromLatin1(c.column));
        // The same value as stored in an old record is not held against a save of other fields.
        FormModel old = patientForm();
        old.load({{c.column, c.value}});
        old.setText("CIDADE", "Campinas");
        EXPECT_FALSE(old.validate()) << c.column;
    }
}

TEST(FormModel, RulesRunAfterTheFieldsInOrder)
{
    FormModel f = patientForm();
    f.addRule([](const FormModel& m) -> std::optional<FormError> {
        if (m.text("NOME").isEmpty())
            return FormError{"sem nome", "X", MsgIcon::Information, "NOME"};
        return std::nullopt;
    });
    f.addRule([](const FormModel&) -> std::optional<FormError> {
        return FormError{"segunda", "X", MsgIcon::Information, {}};
    });
    EXPECT_EQ(f.validate()->text, "sem nome");
    f.setText("NOME", "Ana");
    EXPECT_EQ(f.validate()->text, "segunda");
    f.setText("CEP", QString(10, u'1'));
    EXPECT_EQ(f.validate()->column, "CEP");
}
