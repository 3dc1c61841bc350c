// The calibration window off-screen against the staged reference modules, with the message
// service answering: the whole calibration of an instrument with a working-distance error,
// and the failures an operator can meet.
#include "CalibrationWorkstation.h"

#include "calibration/UfrmCalib.h"

#include "ErrorHandler.h"
#include "HelpHook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include <cmath>

using namespace lumetra;
using lumetra::test::CalibrationWorkstation;

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "test_calibration_window";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new TBApplication(argc, argv);
    return *a;
}

template <class T = QPushButton> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

/// Runs the event loop until the window's turn timer has fired (or the time is up).
void waitForTimer(const QPointer<TfrmCalib>& w, int limit_ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (w && w->session().timerRunning() && clock.elapsed() < limit_ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

class CalibrationWindow : public ::testing::Test
{
protected:
    void SetUp() override { app(); }
    RecordingMessageService messages;
    ScopedMessageService scope{&messages};
};

} // namespace

TEST_F(CalibrationWindow, CalibratesAnInstrumentWithAWorkingDistanceError)
{
    CalibrationWorkstation ws(1);
    ws.setDistanceError(0.6);
    const double before7 = ws.sphereError_D(7.0), before9 = ws.sphereError_D(9.0);
    EXPECT_GT(std::fabs(before7), 0.3);
    EXPECT_GT(std::fabs(before9), 0.3);
    ws.setDistanceError(0.6);

    QPointer<TfrmCalib> w = new TfrmCalib(ws.settings, DeviceInfo);
    w->show();
    EXPECT_EQ(child<QLabel>(w, "lblUltimaCalib")->text(),
              QStringLiteral("Última calibração: nunca calibrado"));
    QPushButton* process = child(w, "sbtProcEsf");
    for (int sphere = 1; sphere <= 4; ++sphere) {
        EXPECT_EQ(child<QLabel>(w, "lblRaio")->text(), calibrationSphereText(sphere));
        EXPECT_EQ(process->text(), kProcessCaption);
        process->click();
        ASSERT_EQ(w->session().esferaAtual(), sphere + 1) << messages.texts().join(" | ").toStdString();
        EXPECT_TRUE(QFile::exists(QDir(ws.calibrationDir()).filePath(sphereFileName(sphere))));
        waitForTimer(w);
    }
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(" | ").toStdString();
    EXPECT_EQ(process->text(), kSaveCaption);
    ASSERT_TRUE(process->isEnabled());
    // The summary shows every ring before saving.
    EXPECT_EQ(child<QTableWidget>(w, "tblResumo")->rowCount(), 32);
    EXPECT_TRUE(child<QLabel>(w, "lblVariacao")->text().contains("7.80 mm"));

    w->now = [] { return QDateTime(QDate(2026, 12, 21), QTime(9, 30, 15)); };
    process->click();
    ASSERT_EQ(messages.texts(), QStringList{kCalibrationSucceeded});
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull()) << "the window closes and frees itself after saving";
    EXPECT_EQ(ws.setting("MODULOS", "ULTIMACALIB"), QStringLiteral("21/12/2026 09:30:15"));
    EXPECT_EQ(ws.settings.lastCalibration(), QStringLiteral("21/12/2026 09:30:15"));

    EXPECT_NEAR(ws.sphereError_D(7.0), 0.0, 0.02);
    EXPECT_NEAR(ws.sphereError_D(9.0), 0.0, 0.02);
}

TEST_F(CalibrationWindow, SkippedSpheresCannotBeSavedEvenWithOldFilesOnDisk)
{
    CalibrationWorkstation ws(0, QStringLiteral("01/12/2026 08:00:00"));
    // Sphere files of an earlier day lie in the directory.
    for (int s = 1; s <= 4; ++s) {
        QFile f(QDir(ws.calibrationDir()).filePath(sphereFileName(s)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(calibrationSphereText(s).toLatin1() + "\r\n");
    }
    QPointer<TfrmCalib> w = new TfrmCalib(ws.settings, DeviceInfo);
    w->show();
    EXPECT_EQ(child<QLabel>(w, "lblUltimaCalib")->text(),
              QStringLiteral("Última calibração: 01/12/2026 08:00:00"));
    EXPECT_TRUE(child<QWidget>(w, "pnlCalibQuad")->isVisible());
    EXPECT_FALSE(child<QWidget>(w, "pnlCalibRedondo")->isVisible());
    child(w, "sbtProcEsf")->click(); // sphere 1 measured
    // Enter after a sphere goes on with the calibration: the focus is not left on "Ajuda".
    EXPECT_NE(QApplication::focusWidget(), child(w, "btnAjuda"));
    EXPECT_EQ(child(w, "btnAjuda")->focusPolicy(), Qt::NoFocus);
    for (int i = 0; i < 2; ++i) { // 2 and 3 skipped
        child(w, "sbtNext")->click();
        waitForTimer(w);
    }
    EXPECT_FALSE(child(w, "sbtNext")->isEnabled());
    child(w, "sbtProcEsf")->click(); // sphere 4 measured
    ASSERT_EQ(w->session().esferaAtual(), 5);
    EXPECT_EQ(child(w, "sbtProcEsf")->text(), kSaveCaption);
    EXPECT_FALSE(child(w, "sbtProcEsf")->isEnabled());
    EXPECT_TRUE(child<QLabel>(w, "lblEstado")->text().contains("2, 3"));
    w->sbtProcEsfClick();
    EXPECT_FALSE(w.isNull());
    EXPECT_FALSE(QFile::exists(QDir(ws.calibrationDir()).filePath(kCoefficientFileName)));
    EXPECT_EQ(ws.setting("MODULOS", "ULTIMACALIB"), QStringLiteral("01/12/2026 08:00:00"));
    messages.answers = {MsgAnswer::Yes};
    w->close();
}

TEST_F(CalibrationWindow, AFailedSaveKeepsTheWindowOpenAndTheOldCalibration)
{
    CalibrationWorkstation ws(0, QStringLiteral("01/12/2026 08:00:00"));
    ws.setDistanceError(0.3);
    QPointer<TfrmCalib> w = new TfrmCalib(ws.settings, DeviceInfo);
    w->show();
    for (int s = 1; s <= 4; ++s)
        child(w, "sbtProcEsf")->click();
    ASSERT_TRUE(w->session().canSave()) << messages.texts().join(" | ").toStdString();
    // The calibration directory went away (a removed share, a full disk): nothing is recorded.
    ASSERT_TRUE(QDir(ws.calibrationDir()).removeRecursively());
    child(w, "sbtProcEsf")->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(kCalibrationFailed))
        << messages.shown[0].text.toStdString();
    EXPECT_TRUE(messages.shown[0].text.contains("Calibração")) << "the failure names the directory";
    EXPECT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(ws.setting("MODULOS", "ULTIMACALIB"), QStringLiteral("01/12/2026 08:00:00"));

    // Closing with measured spheres not saved asks first, by the button and by Esc.
    messages.shown.clear();
    messages.answers = {MsgAnswer::No};
    child(w, "btnFechar")->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(w->isVisible());
    messages.answers = {MsgAnswer::Yes};
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &esc);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST_F(CalibrationWindow, ModuleFailuresTable)
{
    const QString testModules = QStringLiteral(LUMETRA_TEST_BINARY_DIR);
    struct Case
    {
        const char* name;
        QString capture, processing;
        QString message; // parts separated by "|"; empty: nothing is said
        QString caption;
        bool cancel = false;          // the operator cancels the capture window
        bool removeDirectory = false; // the calibration directory is gone
    };
    const Case cases[] = {
        // The module named, what could not be done, and the coded text.
        {"capture module missing",
         "/nao/existe/Captura.so",
         {},
         QStringLiteral("Não foi possível capturar a esfera: o módulo \"Captura.so\"") + "|" +
             fatalModuleMessage(300),
         "Erro"},
        {"processing module missing",
         {},
         "/nao/existe/Processamento.so",
         QStringLiteral("Não foi possível medir a esfera: o módulo \"Processamento.so\"") + "|" +
             fatalModuleMessage(301),
         "Erro"},
        {"processing refuses",
         {},
         testModules + "/calib_refusing_processing.so",
         QStringLiteral("Esfera não processada (código 7)"),
         "Informação"},
        {"processing answers garbage",
         {},
         testModules + "/calib_garbage_processing.so",
         QStringLiteral("Esfera não processada: o módulo de processamento devolveu um resultado inválido."),
         "Informação"},
        {"capture cancelled", {}, {}, {}, {}, true},
        {"sphere file cannot be created",
         {},
         {},
         QStringLiteral("Não foi possível criar o arquivo") + "|1.txt",
         "Informação",
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalibrationWorkstation ws(1);
        if (!c.capture.isEmpty())
            ws.settings.WriteValue("Str", "MODULOS", "DIGITALIZACAO", c.capture);
        if (!c.processing.isEmpty())
            ws.settings.WriteValue("Str", "MODULOS", "PROCESSAMENTO", c.processing);
        ws.settings.LoadAll();
        messages.shown.clear();
        if (c.removeDirectory) {
            ASSERT_TRUE(QDir(ws.calibrationDir()).removeRecursively());
        }
        QPointer<TfrmCalib> w = new TfrmCalib(ws.settings, DeviceInfo);
        w->show();
        QTimer cancel;
        if (c.cancel) {
            DeviceInfo.AutoCapture = 0;
            QObject::connect(&cancel, &QTimer::timeout, [] {
                if (QWidget* dialog = QApplication::activeModalWidget())
                    if (auto* b = dialog->findChild<QPushButton*>("btnCancelar"))
                        b->click();
            });
            cancel.start(50);
        }
        child(w, "sbtProcEsf")->click();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(" | ").toStdString();
        } else {
            ASSERT_EQ(messages.shown.size(), 1);
            for (const QString& part : c.message.split(u'|'))
                EXPECT_TRUE(messages.shown[0].text.contains(part)) << messages.shown[0].text.toStdString();
            EXPECT_EQ(messages.shown[0].caption, c.caption);
        }
        EXPECT_EQ(w->session().esferaAtual(), 1);
        EXPECT_FALSE(w->session().measuredInSession(1));
        EXPECT_TRUE(child(w, "sbtProcEsf")->isEnabled()) << "the buttons come back after the failure";
        EXPECT_FALSE(QFile::exists(QDir(ws.calibrationDir()).filePath("1.txt")));
        w->close();
    }
}

TEST_F(CalibrationWindow, TheCalibratorChoiceIsStored)
{
    CalibrationWorkstation ws(1);
    QPointer<TfrmCalib> w = new TfrmCalib(ws.settings, DeviceInfo);
    w->show();
    EXPECT_TRUE(child<QWidget>(w, "pnlCalibRedondo")->isVisible());
    child<QRadioButton>(w, "rbCalibrador1")->click();
    EXPECT_EQ(ws.setting("OPCOES", "TIPOCALIBRADOR"), QStringLiteral("0"));
    EXPECT_EQ(DeviceInfo.CalibratorType, 0);
    EXPECT_TRUE(child<QWidget>(w, "pnlCalibQuad")->isVisible());
    EXPECT_FALSE(child<QWidget>(w, "pnlCalibRedondo")->isVisible());
    EXPECT_EQ(w->session().calibrator(), CalibratorKind::Square);
    EXPECT_EQ(w->property("helpContext").toInt(), 3);
    QList<int> help;
    setHelpHandler([&help](int context) { help << context; });
    child(w, "btnAjuda")->click();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(w, &f1);
    setHelpHandler({});
    EXPECT_EQ(help, (QList<int>{3, 3}));
    EXPECT_EQ(child(w, "btnFechar")->toolTip(), QStringLiteral("Fechar a tela de calibração"));
    child(w, "btnFechar")->click();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    // The next opening of the run starts with the calibrator chosen last.
    QPointer<TfrmCalib> again = new TfrmCalib(ws.settings, DeviceInfo);
    again->show();
    EXPECT_EQ(again->session().calibrator(), CalibratorKind::Square);
    EXPECT_TRUE(child<QWidget>(again, "pnlCalibQuad")->isVisible());
    again->close();
}
