// The main window's "Médicos" reaches the doctors' window through the program's opener, on the
// workstation's database, showing the active doctor first.
#include "RegistrationTestSupport.h"
#include "TestApp.h"

#include "Globals.h"
#include "Program.h"
#include "registration/UfrmCadastroMedicos.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

using namespace lumetra;
using lumetra::test::RegistrationDb;

class RegistrationOpener : public RegistrationDb
{
protected:
    void SetUp() override
    {
        testApp();
        RegistrationDb::SetUp();
    }
};

TEST_F(RegistrationOpener, MedicosOpensTheDoctorsWindowOnTheActiveDoctor)
{
    addDoctor("Dr. Primeiro");
    addDoctor("Dra. Ativa");
    QTemporaryDir workstation;
    // The workstation's own settings file, with the active doctor typed in another case.
    const QString ini = workstation.filePath("VK1200.ini");
    ASSERT_TRUE(QFile::copy(LUMETRA_STAGE_DIR "/VK1200.ini", ini));
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    TBIniSettings settings;
    settings.setFileNameOverride(ini);
    ASSERT_TRUE(settings.WriteValue("Str", "CLINICA", "MEDICOATIVO", "dra. ativa"));
    settings.LoadAll();
    Settings = &settings;

    QString shownTitle, shownName;
    {
        Program program(*dm, workstation.path());
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<TfrmCadastroMedicos*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            shownTitle = w->windowTitle();
            shownName = w->findChild<QLineEdit*>("edtNome")->text();
            w->close();
        });
        program.services().opener->openDoctors();
        Settings = nullptr; // the program's steps own the one they load, not this one
    }
    EXPECT_EQ(shownTitle, "Cadastro de Médicos");
    EXPECT_EQ(shownName, "Dra. Ativa");
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join('|').toStdString();
}
