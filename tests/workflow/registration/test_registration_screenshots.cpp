// Screenshots of each tab of the patient and doctor forms and of the doctor search, shown as
// real top-level windows on an X server (Xvfb) and saved under LUMETRA_ARTIFACTS_DIR. Without
// an X server the test skips, except in CI where it fails.
#include "DbTestSupport.h"
#include "XvfbServer.h"

#include "MessageService.h"
#include "UDMedicos.h"
#include "registration/UfrmCadastroMedicos.h"
#include "registration/UfrmCadastroPacientes.h"
#include "registration/UfrmConsultaMedicos.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QThread>
#include <QWindow>

using namespace lumetra;
using lumetra::test::XvfbServer;

namespace {

// The X server and its application live until the tests end and go down before static
// destruction, the application first so that it never sees its display vanish.
struct ScreenshotDisplay
{
    XvfbServer server;
    QApplication* app = nullptr;
};

ScreenshotDisplay* g_display = nullptr;

class DisplayEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (!g_display)
            return;
        delete g_display->app;
        g_display->app = nullptr;
        g_display->server.stop();
    }
};

[[maybe_unused]] ::testing::Environment* const kDisplayEnvironment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

QApplication* guiApp()
{
    static QApplication* app = []() -> QApplication* {
        g_display = new ScreenshotDisplay;
        if (!g_display->server.started())
            return nullptr;
        qputenv("DISPLAY", g_display->server.display().toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "lumetra-registration-screenshots";
        static char* argv[] = {name, nullptr};
        g_display->app = new QApplication(argc, argv);
        return g_display->app;
    }();
    return app;
}

bool requireDisplay()
{
    if (guiApp())
        return true;
    if (qEnvironmentVariable("CI") == QStringLiteral("true"))
        ADD_FAILURE() << "no X server could be started (Xvfb)";
    return false;
}

int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

void settle()
{
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(25);
    }
}

QImage grab(QWidget& w)
{
    settle();
    QScreen* screen = w.windowHandle() ? w.windowHandle()->screen() : QGuiApplication::primaryScreen();
    return screen->grabWindow(w.winId()).toImage();
}

void saveShot(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("LUMETRA_ARTIFACTS_DIR", QStringLiteral(LUMETRA_DEFAULT_ARTIFACTS_DIR));
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(QDir(dir).filePath(name))) << name.toStdString();
    EXPECT_FALSE(image.isNull()) << name.toStdString();
    // A form has its background, its text, edit boxes and buttons: far more than a few colours.
    EXPECT_GE(distinctColours(image), 8) << name.toStdString() << " came out blank";
}

void showActive(QWidget& w)
{
    w.show();
    w.raise();
    w.activateWindow();
    settle();
}

// Each tab of a form, in turn.
void shootTabs(QWidget& w, const QString& prefix)
{
    auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("pgcCadastro"));
    ASSERT_NE(tabs, nullptr);
    const char* names[] = {"pessoais", "residenciais"};
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        saveShot(grab(w), QStringLiteral("%1-%2.png").arg(prefix, QLatin1String(names[i])));
    }
}

class RegistrationScreenshots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!requireDisplay())
            GTEST_SKIP() << "no X server";
        db = std::make_unique<test::TestDatabase>(test::Backend::Embedded);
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

    std::unique_ptr<test::TestDatabase> db;
    std::unique_ptr<TDMPrincipal> dm;
    RecordingMessageService messages;
    ScopedMessageService scope{&messages};
};

} // namespace

TEST_F(RegistrationScreenshots, PatientForm)
{
    TfrmCadastroPacientes w(*dm);
    w.prepareAdd(QStringLiteral("Maria da Conceição Souza"));
    showActive(w);
    shootTabs(w, QStringLiteral("cadastro-pacientes"));
    messages.defaultAnswer = MsgAnswer::No;
    w.close();
}

TEST_F(RegistrationScreenshots, DoctorForm)
{
    TfrmCadastroMedicos w(*dm, QStringLiteral("Dra. Ana Conceição"));
    showActive(w);
    shootTabs(w, QStringLiteral("cadastro-medicos"));
    w.close();
}

TEST_F(RegistrationScreenshots, DoctorSearch)
{
    TfrmConsultaMedicos w(*dm);
    showActive(w);
    w.findChild<QLineEdit*>(QStringLiteral("edtPesquisa"))->setText(QStringLiteral("dr"));
    w.sbtLocalizarClick();
    saveShot(grab(w), QStringLiteral("consulta-medicos.png"));
    w.close();
}
