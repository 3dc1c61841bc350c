// The browser's map display on a real database and real exam files: the entry every map file
// gets (recorded by the echo modules), the device record during and after each call, the
// comparison flow stopping on an entry it cannot find, and the mini map with its mends.
#include "ClinicFixture.h"
#include "FileDigests.h"

#include "browser/BrowserLinks.h"
#include "browser/BrowserMapDisplay.h"
#include "browser/BrowserMiniMap.h"
#include "browser/UfrmExames.h"

#include "ExamFixtures.h"
#include "Globals.h"
#include "MessageService.h"
#include "UBAberrometriaDLL.h"
#include "UBExamFiles.h"
#include "UfrmAguarde.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::test;

namespace {

// The trailing slash matters: tests append a bare file name to these two directories. The modules
// under testmodules report how they were called, while the staged Mapas directory holds the ones
// that open a real window.
const QString kTestModules = QStringLiteral(LUMETRA_TEST_BINARY_DIR "/../../modules/testmodules/");
const QString kStageMaps = QStringLiteral(LUMETRA_STAGE_DIR "/Mapas/");

class BrowserMapDisplayTest : public ::testing::Test
{
protected:
    // Widgets need a QApplication, and Qt allows one per process, so an existing one is reused.
    // argc and argv are static because QApplication keeps references to them for as long as it
    // lives.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_browser_map_display";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    void SetUp() override
    {
        // The echo path and every module copy live in this directory, so nothing below makes sense
        // without it.
        ASSERT_TRUE(m_maps.isValid());
        m_echo = m_maps.filePath(QStringLiteral("echo.txt"));
        // The modules are separate libraries with no link to the fixture, so the environment
        // carries the echo path to them. It must be set before the first module call.
        qputenv("LUMETRA_TEST_ECHO", m_echo.toLocal8Bit());
        // Set again before each test, so a test that changes the answer, such as the cancel case
        // with "0", does not affect the next one.
        qputenv("LUMETRA_TEST_RESULT", "1");
        // Copied before the assignments below, since TearDown puts this copy back.
        m_savedInfo = DeviceInfo;
        // 32 rings and cone "4" are the resting values that tests expect again after each call.
        // Exams meant to show the switch use other values, such as 16 and "2"; otherwise a missing
        // restore would go unnoticed.
        DeviceInfo.RingCount = 32;
        DeviceInfo.ConeType = "4";
        DeviceInfo.CorrectionFactor = 0.02;
        DeviceInfo.Z0 = 60.0;
        doctor = clinic.doctor(QStringLiteral("Dra. Lima"));
        other = clinic.doctor(QStringLiteral("Dr. Bruno"));
        patient = clinic.patient(QStringLiteral("Ana Souza"), QStringLiteral("12.345.678-9"));
    }
    void TearDown() override
    {
        // DeviceInfo is global to the process, so values left here would reach the next test.
        DeviceInfo = m_savedInfo;
        qunsetenv("LUMETRA_TEST_ECHO");
    }

    /// An exam of the patient with real files of the given ring count and cone.
    int exam(const QString& eye, const QString& type, int rings, const QString& cone, int by,
             const QTime& time)
    {
        TDExames exames(clinic.dm());
        const int code = exames.InsertExames(patient, by, QDate(2024, 12, 19), time, eye, 96.5, type,
                                             QString(), QString(), QString(), rings, cone);
        if (type == QLatin1String("O"))
            exames.InsertExamesOrto(code, 1.25, 0.5, 7.8, 0.65);
        const maps::test::ExamArrays a = maps::test::makeExam(maps::test::toricField(43.0, 44.5, 90));
        ExamFileContext ctx;
        ctx.examsDir = clinic.examsDir;
        ctx.reportsDir = clinic.reportsDir;
        ctx.ringCount = 32;
        GravaArquivoD(ctx, patient, code, a.matrizD);
        GravaArquivoM(ctx, patient, code, a.matrizM);
        GravaArquivoA(ctx, patient, code, a.aneis, a.centroX, a.centroY, a.auxiliares);
        // As the save records them, so that the exam loads without the "saved before" note.
        recordExamDigest(clinic.dm(), code, examFilesDigest(examFilePrefix(clinic.examsDir, patient, code)));
        clinic.dm().PCommitDataBase();
        return code;
    }

    // Puts a module into the map directory under the name the test wants. A failed ASSERT leaves
    // only this helper, not the calling test, which then goes on without the module.
    void module(const QString& source, const QString& as)
    {
        // QFile::copy does not overwrite. Without the removal, swapping the module behind a name
        // already in use, as the mini map test does with Axial.so, would fail.
        QFile::remove(m_maps.filePath(as));
        ASSERT_TRUE(QFile::copy(source, m_maps.filePath(as))) << source.toStdString();
    }

    // Returns the calls recorded since the last read and consumes them. A missing file is the
    // normal sign that no module was called and gives an empty list.
    QStringList echoed()
    {
        QFile f(m_echo);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QStringList lines = QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        f.close();
        // Deleting the file makes the next read start empty; otherwise the calls of one table row
        // would be counted again in the next.
        QFile::remove(m_echo);
        return lines;
    }

    // Builds a new object for each use, so no call can lean on state kept from an earlier one. The
    // temporary directory serves as both directory arguments.
    BrowserMapDisplay display()
    {
        return BrowserMapDisplay(clinic.dm(), clinic.examsDir, m_maps.path(), m_maps.path());
    }

    Clinic clinic;
    RecordingMessageService messages;
    // Declared after messages because it holds its address: members are built in this order and
    // destroyed in reverse, so the recorder outlives the scope that points to it.
    ScopedMessageService scoped{&messages};
    QTemporaryDir m_maps;
    QString m_echo;
    TInfosVK m_savedInfo{};
    int doctor = 0, other = 0, patient = 0;
};

// One module file is copied under four names, so a different entry in the echo can only come from
// the file name and the exam type. For each case the device record is checked twice: through the
// echo during the call, and directly afterwards.
TEST_F(BrowserMapDisplayTest, EntryCalledAndDeviceRecordDuringAndAfter)
{
    module(kTestModules + QStringLiteral("tm_full_a.so"), QStringLiteral("Axial.so"));
    module(kTestModules + QStringLiteral("tm_full_a.so"), QStringLiteral("TangencialOrto.so"));
    module(kTestModules + QStringLiteral("tm_full_a.so"), QStringLiteral("Refrativo.so"));
    module(kTestModules + QStringLiteral("tm_full_a.so"), QStringLiteral("LCRigida.so"));
    module(kTestModules + QStringLiteral("tm_map_orto_only.so"), QStringLiteral("AxialSoOrto.so"));
    module(kTestModules + QStringLiteral("tm_aberrometria.so"), QStringLiteral("Aberrometria.so"));
    const int t16 =
        exam(QStringLiteral("OD"), QStringLiteral("T"), 16, QStringLiteral("2"), doctor, QTime(10, 0, 0));
    // The ring count equals the resting value here, so it is cone "3" against "4" that shows the
    // switch.
    const int o32 =
        exam(QStringLiteral("OS"), QStringLiteral("O"), 32, QStringLiteral("3"), doctor, QTime(10, 5, 0));
    // 24 lies between the two accepted counts, 16 and 32.
    const int bad =
        exam(QStringLiteral("OD"), QStringLiteral("T"), 24, QStringLiteral("4"), doctor, QTime(10, 9, 0));

    // A row is read in one of two ways: with an entry, info is checked and no message may appear;
    // without one, only message is checked.
    struct Case
    {
        const char* file;
        int exam;
        const char* entry; ///< start of the echo line; nullptr: no call
        const char* info;  ///< "|info=rings,cone" during the call
        const char* message;
    };
    const Case cases[] = {
        {"Axial.so", t16, "ProcessaMapa:A", "|info=16,2", nullptr},
        {"Axial.so", o32, "ProcessaMapaOrto:A", "|info=32,3", nullptr},
        {"TangencialOrto.so", t16, "ProcessaMapa:A", "|info=16,2", nullptr},
        {"TangencialOrto.so", o32, "ProcessaMapaOrto:A", "|info=32,3", nullptr},
        {"Refrativo.so", o32, "ProcessaMapa:A", "|info=32,3", nullptr},
        {"LCRigida.so", t16, "ProcessaLente:A", "|info=16,2", nullptr},
        {"Aberrometria.so", t16, "ProcessaAberrometria:R", "|cone=2|rings=16", nullptr},
        // bound, but lacking the entry a normal exam needs
        {"AxialSoOrto.so", t16, nullptr, nullptr, "ERROMAP02"},
        {"Ausente.so", t16, nullptr, nullptr, "ERROMAP02"},
        {"LCAusente.so", t16, nullptr, nullptr, "ERROMAP04"},
        {"AberrometriaAusente.so", t16, nullptr, nullptr, "AberrometriaAusente.so"},
        // a ring count no cone has never reaches a module
        {"Axial.so", bad, nullptr, nullptr, "inválido"},
    };
    QWidget owner;
    for (const Case& c : cases) {
        // Cleared for each case, so that both the emptiness check and the last message refer to
        // this call alone.
        messages.shown.clear();
        display().showExam(QString::fromLatin1(c.file), c.exam, &owner);
        const QStringList calls = echoed();
        if (c.entry) {
            // ASSERT rather than EXPECT, because calls[0] is read next. Exactly one call also
            // rules out a second entry being tried.
            ASSERT_EQ(calls.size(), 1) << c.file;
            EXPECT_TRUE(calls[0].startsWith(QString::fromLatin1(c.entry))) << calls[0].toStdString();
            EXPECT_TRUE(calls[0].contains(QString::fromLatin1(c.info))) << calls[0].toStdString();
            EXPECT_TRUE(calls[0].contains(QStringLiteral("Ana Souza"))) << calls[0].toStdString();
            EXPECT_TRUE(messages.shown.isEmpty()) << c.file;
        } else {
            EXPECT_TRUE(calls.isEmpty()) << c.file;
            ASSERT_FALSE(messages.shown.isEmpty()) << c.file;
            // The expected text is a fragment, either an error code, a file name or a word. It is
            // read as UTF-8 because "inválido" has an accent.
            EXPECT_TRUE(messages.texts().last().contains(QString::fromUtf8(c.message)))
                << messages.texts().last().toStdString();
        }
        // Checked on both branches, since a refused call must leave the record as it was too. For
        // t16 the echo shows 16 and "2", and these lines then expect 32 and "4".
        EXPECT_EQ(DeviceInfo.RingCount, 32) << c.file;
        EXPECT_STREQ(DeviceInfo.ConeType, "4") << c.file;
    }
}

TEST_F(BrowserMapDisplayTest, ComparisonStopsOnAPickItCannotFindAndEachExamNamesItsOwnDoctor)
{
    module(kTestModules + QStringLiteral("tm_full_a.so"), QStringLiteral("MultiMapas.so"));
    QList<ExamItem> list;
    for (int i = 0; i < 3; ++i) {
        ExamItem e;
        e.time = QTime(11, i, 0);
        e.code = exam(QStringLiteral("OD"), QStringLiteral("T"), 32, QStringLiteral("4"),
                      i == 1 ? other : doctor, e.time);
        e.date = QDate(2024, 12, 19);
        e.eye = QStringLiteral("OD");
        e.type = QStringLiteral("T");
        e.caption = QStringLiteral("OD - 19/12/2024 ") + e.time.toString(QStringLiteral("HH:mm:ss"));
        list << e;
    }
    QWidget owner;
    // The echo module picks "sel A", which names no exam: the flow stops there.
    display().compareExams(QStringLiteral("MultiMapas.so"), list, &owner);
    const QStringList calls = echoed();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("Wizard:A"))) << calls[0].toStdString();
    EXPECT_TRUE(calls[0].contains(QStringLiteral("Olho Direito - 19/12/2024 11:01:00")))
        << calls[0].toStdString();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Erro ao selecionar o exame!"));

    // Each compared exam's lines name its own doctor.
    const auto second = display().moduleExam(list[1].code);
    ASSERT_TRUE(second);
    EXPECT_EQ(comparisonLines(second->lines)[6], QStringLiteral("Dr. Bruno"));
    EXPECT_EQ(display().moduleExam(list[0].code)->lines.doctorName, QStringLiteral("Dra. Lima"));

    // Too few exams: the minimum message, no module call.
    display().compareExams(QStringLiteral("MultiMapas.so"), list.mid(0, 2), &owner);
    EXPECT_TRUE(echoed().isEmpty());
    EXPECT_EQ(messages.texts().last(), numeroInsuficiente(3, false));
}

TEST_F(BrowserMapDisplayTest, ExamplesComparisonRunsWithSixteenRingsAndRestoresThem)
{
    module(kTestModules + QStringLiteral("tm_full_a.so"), QStringLiteral("Duplo.so"));
    QWidget owner;
    // "Cancel" from the module's dialog.
    qputenv("LUMETRA_TEST_RESULT", "0");
    display().compareExamples(QStringLiteral("Duplo.so"), exampleRows()[0].items, &owner);
    const QStringList calls = echoed();
    ASSERT_EQ(calls.size(), 1);
    // The comma closes the number, so 16 has to match whole, while the cone after it stays open.
    EXPECT_TRUE(calls[0].contains(QStringLiteral("|info=16,"))) << calls[0].toStdString();
    EXPECT_TRUE(calls[0].contains(QStringLiteral("Olho Direito - 10/01/2001 00:00:00")))
        << calls[0].toStdString();
    EXPECT_EQ(DeviceInfo.RingCount, 32);
    // A pick that matches no example stops with a message.
    qputenv("LUMETRA_TEST_RESULT", "1");
    display().compareExamples(QStringLiteral("Duplo.so"), exampleRows()[0].items, &owner);
    // Called only to delete the echo file; the returned lines are not needed.
    echoed();
    EXPECT_EQ(messages.texts().last(), kMsgExameNaoEncontrado);
    EXPECT_EQ(DeviceInfo.RingCount, 32);
    // MultiOrto refuses examples that are not orthokeratology ones.
    display().compareExamples(QStringLiteral("MultiOrto.so"), exampleRows()[0].items, &owner);
    // No MultiOrto.so was copied into the map directory, so this message does not depend on the
    // module being there.
    EXPECT_EQ(messages.texts().last(), kMsgOrtoExemplos);
}

// The mini map says, under the map and naming the file, that a file changed since its save; an
// exam as saved has nothing to say.
TEST_F(BrowserMapDisplayTest, MiniMapNamesAFileChangedSinceItsSave)
{
    const int code =
        exam(QStringLiteral("OD"), QStringLiteral("T"), 32, QStringLiteral("4"), doctor, QTime(9, 0, 0));
    BrowserMapDisplay d = display();
    const QString prefix = examFilePrefix(clinic.examsDir, patient, code);
    EXPECT_TRUE(d.changedFilesWarning(code, prefix).isEmpty());
    QFile m(prefix + QStringLiteral("d.txt"));
    ASSERT_TRUE(m.open(QIODevice::Append));
    m.write("1.00\r\n");
    m.close();
    const QString warning = d.changedFilesWarning(code, prefix);
    EXPECT_TRUE(warning.contains(QStringLiteral("d.txt"))) << warning.toStdString();
}

TEST_F(BrowserMapDisplayTest, MiniMapDrawsOnceAndEveryFailureClearsIt)
{
    const int a =
        exam(QStringLiteral("OD"), QStringLiteral("T"), 32, QStringLiteral("4"), doctor, QTime(9, 0, 0));
    const int b =
        exam(QStringLiteral("OS"), QStringLiteral("T"), 32, QStringLiteral("4"), doctor, QTime(9, 1, 0));
    module(kStageMaps + QStringLiteral("Axial.so"), QStringLiteral("Axial.so"));
    BrowserMiniMap mini;
    auto request = [&](int code) {
        MiniMapRequest r;
        r.examCode = code;
        r.prefix = examFilePrefix(clinic.examsDir, patient, code);
        r.mapDir = m_maps.path();
        r.coneType = QStringLiteral("4");
        r.ringCount = 32;
        return r;
    };
    MiniMapResult r = mini.draw(request(a));
    ASSERT_EQ(r.status, MiniMapResult::Drawn) << r.message.toStdString();
    EXPECT_FALSE(r.image.isNull());
    EXPECT_TRUE(r.screening.startsWith(QStringLiteral("KISA% "))) << r.screening.toStdString();
    EXPECT_EQ(mini.draw(request(a)).status, MiniMapResult::Unchanged);

    // Drawn without the screening line (the browser shows the map first): the line computed
    // afterwards from the same files is the same, and once known it is not computed again.
    {
        BrowserMiniMap first;
        MiniMapRequest mapOnly = request(a);
        mapOnly.screening = false;
        EXPECT_TRUE(first.screening().isEmpty()) << "nothing drawn yet";
        const MiniMapResult m = first.draw(mapOnly);
        ASSERT_EQ(m.status, MiniMapResult::Drawn);
        EXPECT_EQ(m.image, r.image);
        EXPECT_TRUE(m.screening.isEmpty());
        EXPECT_TRUE(first.knownScreening(mapOnly).isEmpty());
        EXPECT_EQ(first.screening(), r.screening);
        EXPECT_EQ(first.knownScreening(mapOnly), r.screening);
        // Other instrument parameters give another line, never the one kept.
        DeviceInfo.CorrectionFactor = 0.021;
        EXPECT_TRUE(first.knownScreening(mapOnly).isEmpty());
        DeviceInfo.CorrectionFactor = 0.02;
    }

    // Exam b's files are gone: the mini map is cleared, not left showing exam a.
    QFile::remove(examFilePrefix(clinic.examsDir, patient, b) + QStringLiteral("d.txt"));
    r = mini.draw(request(b));
    EXPECT_EQ(r.status, MiniMapResult::FilesNotLoadable);
    EXPECT_EQ(r.message, kMsgMiniMapaArquivos);
    EXPECT_EQ(mini.drawnCode(), 0);

    // An Axial module without "Visualizar", and none at all.
    module(kTestModules + QStringLiteral("tm_map_plain.so"), QStringLiteral("Axial.so"));
    EXPECT_EQ(mini.draw(request(a)).status, MiniMapResult::NoVisualizar);
    QFile::remove(m_maps.filePath(QStringLiteral("Axial.so")));
    EXPECT_EQ(mini.draw(request(a)).status, MiniMapResult::ModuleNotBound);
    MiniMapRequest invalid = request(a);
    invalid.ringCount = 20;
    EXPECT_EQ(mini.draw(invalid).status, MiniMapResult::InvalidExam);
    EXPECT_EQ(DeviceInfo.RingCount, 32);
}

/// The visible top-level dialog other than the wait window and \p except: the module's window.
QDialog* moduleDialog(const QWidget* except = nullptr)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d != except && d->isVisible())
            return d;
    return nullptr;
}

TEST_F(BrowserMapDisplayTest, WaitWindowGoesOneSecondIntoTheModuleWindowAndTheTimerEndsWithTheCall)
{
    module(kStageMaps + QStringLiteral("Axial.so"), QStringLiteral("Axial.so"));
    module(kTestModules + QStringLiteral("tm_full_a.so"), QStringLiteral("Refrativo.so"));
    const int t =
        exam(QStringLiteral("OD"), QStringLiteral("T"), 32, QStringLiteral("4"), doctor, QTime(8, 0, 0));
    QWidget owner;
    BrowserMapDisplay d(clinic.dm(), clinic.examsDir, m_maps.path(), m_maps.path());
    QElapsedTimer clock;
    qint64 firedAt = -1;
    QObject::connect(&d.waitTimer(), &BrowserWaitTimer::fired, [&] { firedAt = clock.elapsed(); });

    // The real axial module shows its map window modally; the call blocks until it is closed.
    bool waitUpEarly = false, timerRunning = false, dialogEarly = false, waitUpLate = true,
         dialogLate = false;
    QTimer early, late, bail;
    early.setSingleShot(true);
    late.setSingleShot(true);
    bail.setSingleShot(true);
    QObject::connect(&early, &QTimer::timeout, [&] {
        waitUpEarly = frmAguarde && frmAguarde->isVisible();
        timerRunning = d.waitTimer().isActive();
        dialogEarly = moduleDialog() != nullptr;
    });
    QObject::connect(&late, &QTimer::timeout, [&] {
        waitUpLate = frmAguarde && frmAguarde->isVisible();
        QDialog* map = moduleDialog();
        dialogLate = map != nullptr;
        if (map)
            map->reject();
    });
    // Never leave the test hanging on a window the checks did not find.
    QObject::connect(&bail, &QTimer::timeout, [&] {
        if (QDialog* map = moduleDialog())
            map->reject();
    });
    clock.start();
    early.start(400);
    late.start(BrowserWaitTimer::kIntervalMs + 600);
    bail.start(15000);
    d.showExam(QStringLiteral("Axial.so"), t, &owner);
    EXPECT_TRUE(dialogEarly) << "the module's window is up";
    EXPECT_TRUE(waitUpEarly) << "the wait window is up for the first second";
    EXPECT_TRUE(timerRunning);
    EXPECT_TRUE(dialogLate);
    EXPECT_FALSE(waitUpLate) << "hidden one second into the module's window";
    EXPECT_GE(firedAt, BrowserWaitTimer::kIntervalMs - 50);
    EXPECT_FALSE(d.waitTimer().isActive());
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(u'\n').toStdString();

    // A call that returns at once stops the timer with it: a tick later must not hide a wait
    // window shown for other work.
    firedAt = -1;
    d.showExam(QStringLiteral("Refrativo.so"), t, &owner);
    echoed();
    EXPECT_FALSE(d.waitTimer().isActive());
    EXPECT_FALSE(frmAguarde && frmAguarde->isVisible());
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < BrowserWaitTimer::kIntervalMs + 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(firedAt, -1);
}

/// The program's single-map link: a stored exam shown through the browser's map display.
class DisplayLinks : public BrowserLinks
{
public:
    DisplayLinks(TDMPrincipal& dm, QString examsDir, QString mapDir)
        : m_dm(dm), m_examsDir(std::move(examsDir)), m_mapDir(std::move(mapDir))
    {
    }
    void openMap(const MapButton& button, const SelectedExam& exam, QWidget* parent) override
    {
        BrowserMapDisplay(m_dm, m_examsDir, m_mapDir, m_mapDir)
            .showExam(button.caption + QStringLiteral(".so"), exam.code, parent);
    }

private:
    TDMPrincipal& m_dm;
    QString m_examsDir, m_mapDir;
};

TEST_F(BrowserMapDisplayTest, BrowserClosedWithAnAberrometryWindowOpen)
{
    module(kStageMaps + QStringLiteral("Aberrometria.so"), QStringLiteral("Aberrometria.so"));
    const int t =
        exam(QStringLiteral("OD"), QStringLiteral("T"), 32, QStringLiteral("4"), doctor, QTime(8, 30, 0));
    DisplayLinks links(clinic.dm(), clinic.examsDir, m_maps.path());
    MapToolbarModel maps = emptyMapToolbar();
    MapButton aberrometria;
    aberrometria.caption = QStringLiteral("Aberrometria");
    aberrometria.target = MapClickTarget::SingleMap;
    maps.buttons << aberrometria;
    browserMemory() = BrowserMemory{};

    auto openOne = [&](QPointer<QWidget>& window) {
        auto* browser = new TfrmExames(clinic.dm(), maps, links);
        browser->show();
        browser->SelecionaPaciente(patient, QStringLiteral("*** Todos"));
        EXPECT_TRUE(browser->selectExamItem(t, 0));
        auto* button = browser->findChild<QToolButton*>(QStringLiteral("btnMapaAberrometria"));
        EXPECT_NE(button, nullptr);
        if (button)
            button->click();
        window = browser->findChild<QWidget*>(QStringLiteral("frmAberrometria"));
        return browser;
    };

    QPointer<QWidget> first;
    QPointer<TfrmExames> browser = openOne(first);
    ASSERT_TRUE(first) << messages.texts().join(u'\n').toStdString();
    EXPECT_TRUE(first->isVisible()) << "the module's window outlives the call";
    EXPECT_TRUE(UBAberrometriaDLL::shared().isBound());

    // Closing the browser takes the module's window with it (its owner); the module itself
    // stays loaded, so nothing runs code that is gone.
    browser->close();
    delete browser;
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(UBAberrometriaDLL::shared().isBound());

    // The module, still loaded, serves the next browser.
    QPointer<QWidget> second;
    browser = openOne(second);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isVisible());
    second->close();
    browser->close();
    delete browser;
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(u'\n').toStdString();
}

} // namespace
