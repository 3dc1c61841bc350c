// Screenshots of each tab of the patient and doctor forms and of the doctor search, shown as
// real, active top-level windows on an X server (Xvfb, with a window manager when installed),
// saved under LUMETRA_ARTIFACTS_DIR. Without an X server the test skips, except in CI.
#include "DbTestSupport.h"
#include "Readability.h"
#include "ScreenshotDisplay.h"

#include "MessageService.h"
#include "UDMedicos.h"
#include "registration/UfrmCadastroMedicos.h"
#include "registration/UfrmCadastroPacientes.h"
#include "registration/UfrmConsultaMedicos.h"

#include <QLineEdit>
#include <QTabWidget>

using namespace lumetra;
using namespace lumetra::test;

namespace {

// Saved, and failing when blank or when a button's text cannot be read: a form has its
// background, its texts, edit boxes and buttons, far more than a few colours.
void checkShot(QWidget& w, const QString& name)
{
    bool active = false;
    QImage shot = grabActive(w, &active);
    // On a loaded machine the window can be active and exposed before its frame's geometry
    // arrives (frameGeometry() still 1 x 1) or before its first paint: give it a moment.
    processUntil(
        [&] {
            const QRect frame = w.frameGeometry();
            if (frame.width() >= w.width() && frame.height() >= w.height() && distinctColours(shot) >= 8)
                return true;
            shot = grabFrame(w);
            return false;
        },
        5000);
    saveArtifact(shot, name);
    EXPECT_TRUE(active) << name.toStdString() << " was not the active window";
    EXPECT_GE(distinctColours(shot), 8)
        << name.toStdString() << " came out blank; frame " << w.frameGeometry().x() << ","
        << w.frameGeometry().y() << " " << w.frameGeometry().width() << "x" << w.frameGeometry().height()
        << ", own rendering " << distinctColours(w.grab().toImage()) << " colours, exposed "
        << (w.windowHandle() && w.windowHandle()->isExposed());
    // A disabled button is faint on purpose ("Atualizar" while browsing).
    QList<TextReadability> enabled;
    for (const TextReadability& r : buttonReadability(w, shot, w.frameGeometry().topLeft())) {
        const QWidget* control = w.findChild<QWidget*>(r.control);
        if (!control || control->isEnabled())
            enabled.append(r);
    }
    EXPECT_EQ(unreadable(enabled).join(QStringLiteral("; ")).toStdString(), "") << name.toStdString();
}

// Each tab of a form, in turn.
void shootTabs(QWidget& w, const QString& prefix)
{
    auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("pgcCadastro"));
    ASSERT_NE(tabs, nullptr);
    const char* names[] = {"pessoais", "residenciais"};
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        checkShot(w, QStringLiteral("%1-%2.png").arg(prefix, QLatin1String(names[i])));
    }
}

class RegistrationScreenshots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!requireScreenshotDisplay())
            GTEST_SKIP() << "no X server";
        db = std::make_unique<TestDatabase>(Backend::Embedded);
        dm = db->connect();
        MedicoDados m;
        m.Nome = QStringLiteral("Dra. Ana Conceição");
        m.Crm = QStringLiteral("CRM-SP 12345");
        m.Sexo = QStringLiteral("F");
        m.EstadoCivil = QStringLiteral("C");
        m.Cidade = QStringLiteral("Campinas");
        m.Estado = QStringLiteral("SP");
        TDMedicos(*dm).InsertMedicos(m);
        m.Nome = QStringLiteral("Dr. João D'Ávila");
        TDMedicos(*dm).InsertMedicos(m);
    }
    void TearDown() override
    {
        dm.reset();
        db.reset();
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDMPrincipal> dm;
    RecordingMessageService messages;
    ScopedMessageService scope{&messages};
};

} // namespace

TEST_F(RegistrationScreenshots, PatientForm)
{
    TfrmCadastroPacientes w(*dm);
    w.prepareAdd(QStringLiteral("Maria da Conceição Souza"));
    shootTabs(w, QStringLiteral("cadastro-pacientes"));
    messages.defaultAnswer = MsgAnswer::No;
    w.close();
}

TEST_F(RegistrationScreenshots, DoctorForm)
{
    TfrmCadastroMedicos w(*dm, QStringLiteral("Dra. Ana Conceição"));
    shootTabs(w, QStringLiteral("cadastro-medicos"));
    w.close();
}

TEST_F(RegistrationScreenshots, DoctorSearch)
{
    TfrmConsultaMedicos w(*dm);
    w.findChild<QLineEdit*>(QStringLiteral("edtPesquisa"))->setText(QStringLiteral("dr"));
    w.sbtLocalizarClick();
    checkShot(w, QStringLiteral("consulta-medicos.png"));
    w.close();
}
