// The new exam wizard end to end off-screen with the reference instrument: the capture module's
// window captures by itself, the map window closes by a timer, the message service answers.
#include "NewExamWorkstation.h"

#include "browser/BrowserData.h"
#include "newexam/UfrmNovoExame.h"

#include "ConeLibrary.h"
#include "HelpHook.h"
#include "MessageService.h"
#include "UBExamFiles.h"
#include "UBFuncoesMapas.h"
#include "UBMapOperation.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "Globals.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumetra {
namespace {

class FixedClock : public ExamClock
{
public:
    QDateTime now() const override { return t; }
    QDateTime t{QDate(2024, 6, 3), QTime(10, 20, 30)};
};

class NewExamWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ws = std::make_unique<test::NewExamWorkstation>();
        doctor = ws->doctor(QStringLiteral("Dra. Ana"));
    }

    std::unique_ptr<TfrmNovoExame> open(int patient, bool orto = false)
    {
        NewExamOptions o;
        o.patientCode = patient;
        o.orto = orto;
        o.doctorFilterText = QStringLiteral("Dra. Ana");
        o.clock = &clock;
        o.onSaved = [this](const SaveResult& r, const QString&) { saved.append(r.exams); };
        auto w = std::make_unique<TfrmNovoExame>(ws->dm(), o);
        w->show();
        return w;
    }

    /// Runs the eye's four steps; false at the first that fails.
    static bool runEye(TfrmNovoExame& w, ExamEye eye)
    {
        for (int step = 1; step <= 4; ++step) {
            w.ExecutaPasso(eye);
            if (w.session().step(eye) != step + 1)
                return false;
        }
        return true;
    }

    TDadosCeratometria keratometry(int patient, int exam)
    {
        TBMapOperation loaded;
        EXPECT_TRUE(loaded.CarregaExame(examFilePrefix(ws->examsDir, patient, exam)));
        ConeLibrary cone;
        cone.bind(QStringLiteral(LUMETRA_STAGE_DIR "/ViruZere.so"));
        TBFuncoesMapas maps(loaded.refMatrizD(), loaded.refMatrizM(), loaded.refAneisPorMeridiano(),
                            DeviceInfo.CorrectionFactor, DeviceInfo.Z0,
                            QString::fromLatin1(DeviceInfo.ConeType), DeviceInfo.RingCount, &cone);
        maps.DefineTipoMapa(0);
        return maps.Ceratometria(1.5);
    }

    std::unique_ptr<test::NewExamWorkstation> ws;
    int doctor = 0;
    FixedClock clock;
    RecordingMessageService messages;
    ScopedMessageService scope{&messages};
    QList<SavedExam> saved;
    std::unique_ptr<NewExamWork::EyeArrays> reviewed;
};

TEST_F(NewExamWindow, BothEyesInTheSameSecondSavedAndListedByTheBrowser)
{
    const int maria = ws->patient(QStringLiteral("Maria"));
    const int souza = ws->patient(QStringLiteral("Maria Souza")); // a name of which the other is a prefix
    auto w = open(maria);
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("DBlblPaciente"))->text(), QStringLiteral("Maria"));
    EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("ComboMedicos"))->currentText(),
              QStringLiteral("Dra. Ana"));

    ASSERT_TRUE(runEye(*w, ExamEye::Right)) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(w->height(), NewExamSession::kSmallHeight);
    // The right eye's finished steps are green like their ticks, never red; the left eye's steps
    // to come are grey.
    for (const char* step : {"lblDigit", "lblDetect", "lblMapa", "lblGrava"})
        for (const char* eye : {"D", "S"}) {
            const auto* label = w->findChild<QLabel*>(QString::fromLatin1(step) + QLatin1String(eye));
            ASSERT_NE(label, nullptr) << step << eye;
            EXPECT_FALSE(label->styleSheet().contains(QStringLiteral("#FF0000"))) << step << eye;
        }
    ASSERT_TRUE(runEye(*w, ExamEye::Left)) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(messages.texts().count(QStringLiteral("Exame gravado com sucesso")), 2);
    EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("btnFEC"))->text(), QStringLiteral("&Fechar"));
    EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("sButton2"))->isEnabled());

    ASSERT_EQ(saved.size(), 2);
    EXPECT_NE(saved[0].code, saved[1].code);
    EXPECT_EQ(saved[0].images, 2);
    EXPECT_EQ(ws->count(QStringLiteral("SELECT COUNT(*) AS N FROM EXAMES WHERE CODPACIENTE = :P"),
                        {{QStringLiteral("P"), maria}}),
              2);
    EXPECT_EQ(ws->count(QStringLiteral("SELECT COUNT(*) AS N FROM EXAMES WHERE CODPACIENTE = :P"),
                        {{QStringLiteral("P"), souza}}),
              0);
    EXPECT_EQ(ws->count(QStringLiteral("SELECT TOTALEXAMES AS N FROM PACIENTES WHERE CODIGO = :P"),
                        {{QStringLiteral("P"), maria}}),
              2);

    BrowserData browser(ws->dm(), ws->examsDir, QString());
    QStringList captions;
    for (const ExamItem& item : browser.exams(maria, DoctorFilter::todos(), true))
        captions.append(item.caption);
    EXPECT_TRUE(captions.contains(QStringLiteral("OD - 03/06/2024 10:20:30")))
        << captions.join(u'|').toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("OS - 03/06/2024 10:20:30")))
        << captions.join(u'|').toStdString();

    // The instrument measured the model eye (a 7.8 mm sphere) within its accuracy.
    const TDadosCeratometria k = keratometry(maria, saved[0].code);
    EXPECT_NEAR(k.K1, 337.5 / 7.8, 0.03);
    EXPECT_NEAR(k.K2, 337.5 / 7.8, 0.03);
}

TEST_F(NewExamWindow, TheReviewedExamIsTheSavedOne)
{
    // The exam keeps its capture's time, however long the doctor looks at the first map, and
    // the first map is computed from exactly what the files then hold (two decimals, whole
    // centre coordinates, the columns of the ring count).
    const int maria = ws->patient(QStringLiteral("Maria"));
    auto w = open(maria);
    w->ExecutaPasso(ExamEye::Right);
    ASSERT_EQ(w->session().step(ExamEye::Right), 2) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblHora"))->text(), QStringLiteral("Hora: 10:20:30"));
    clock.t = clock.t.addSecs(65);
    for (int step = 2; step <= 4; ++step) {
        w->ExecutaPasso(ExamEye::Right);
        ASSERT_EQ(w->session().step(ExamEye::Right), step + 1) << messages.texts().join(u'|').toStdString();
        if (step == 2) {
            const NewExamWork::EyeArrays shown = w->work().arrays(ExamEye::Right);
            ASSERT_EQ(saved.size(), 0);
            // After the save below, the files must give these arrays back unchanged.
            reviewed = std::make_unique<NewExamWork::EyeArrays>(shown);
        }
    }
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].when, QDateTime(QDate(2024, 6, 3), QTime(10, 20, 30)));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblHora"))->text(), QStringLiteral("Hora: 10:20:30"));
    TBMapOperation loaded;
    ASSERT_TRUE(loaded.CarregaExame(examFilePrefix(ws->examsDir, maria, saved[0].code)));
    ASSERT_TRUE(reviewed);
    EXPECT_TRUE(loaded.refMatrizD() == reviewed->d);
    EXPECT_TRUE(loaded.refMatrizM() == reviewed->m);
    EXPECT_TRUE(loaded.refAneisPorMeridiano() == reviewed->aneis);
    EXPECT_EQ(loaded.centroX(), reviewed->centroX);
    EXPECT_EQ(loaded.centroY(), reviewed->centroY);
}

// Each eye is its own save: when the second fails, its message names the first, which stays.
TEST_F(NewExamWindow, ASecondEyeThatFailsNamesTheEyeAlreadyStored)
{
    const int maria = ws->patient(QStringLiteral("Maria"));
    auto w = open(maria);
    ASSERT_TRUE(runEye(*w, ExamEye::Right)) << messages.texts().join(u'|').toStdString();
    ASSERT_EQ(saved.size(), 1);
    w->work().saveCheckpoint = [](SavePoint p) {
        if (p == SavePoint::Commit)
            throw std::runtime_error("disco cheio");
    };
    EXPECT_FALSE(runEye(*w, ExamEye::Left));
    EXPECT_EQ(w->session().step(ExamEye::Left), 4);
    const QString said = messages.texts().last();
    EXPECT_TRUE(said.contains(QStringLiteral("Nada deste exame foi gravado."))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("OD - exame %1, 03/06/2024 10:20:30").arg(saved[0].code)))
        << said.toStdString();
    ASSERT_EQ(w->work().storedExams().size(), 1);
    EXPECT_EQ(ws->count(QStringLiteral("SELECT COUNT(*) AS N FROM EXAMES")), 1);
}

TEST_F(NewExamWindow, RefusalsQuestionsAndMemos)
{
    const int maria = ws->patient(QStringLiteral("Maria"));
    auto w = open(maria);
    auto* combo = w->findChild<QComboBox*>(QStringLiteral("ComboMedicos"));
    combo->setCurrentIndex(0);
    w->ExecutaPasso(ExamEye::Right);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Selecione um médico responsável pelo exame.")});
    EXPECT_EQ(w->session().step(ExamEye::Right), 1);
    combo->setCurrentIndex(1);
    w->ExecutaPasso(ExamEye::Right);
    ASSERT_EQ(w->session().step(ExamEye::Right), 2);
    EXPECT_FALSE(combo->isEnabled());

    // F1 opens the wizard's help page.
    int helpContext = 0;
    setHelpHandler([&](int context) { helpContext = context; });
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &f1);
    setHelpHandler({});
    EXPECT_EQ(helpContext, kNewExamHelpContext);

    // Esc with captured work asks; No keeps the window and the capture.
    messages.shown.clear();
    messages.answers = {MsgAnswer::No};
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &press);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Tem certeza que deseja cancelar o exame?")});
    EXPECT_TRUE(w->isVisible());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &release);
    EXPECT_TRUE(w->isVisible());

    // The memos hold at most 240 characters and come up with the map.
    w->ExecutaPasso(ExamEye::Right);
    w->ExecutaPasso(ExamEye::Right);
    ASSERT_EQ(w->session().step(ExamEye::Right), 4);
    EXPECT_EQ(w->height(), NewExamSession::kLargeHeight);
    auto* memo = w->findChild<QPlainTextEdit*>(QStringLiteral("Memo3"));
    ASSERT_TRUE(memo->isVisible());
    memo->setPlainText(QString(300, u'x'));
    EXPECT_EQ(memo->toPlainText().size(), 240);

    // Text the exam columns cannot hold is refused, not stored as "?".
    auto* obs = w->findChild<QPlainTextEdit*>(QStringLiteral("Memo4"));
    obs->setPlainText(QStringLiteral("olho \u2192 seco"));
    w->ExecutaPasso(ExamEye::Right);
    EXPECT_EQ(w->session().step(ExamEye::Right), 4);
    EXPECT_TRUE(messages.texts().last().contains(QStringLiteral("Observações")));
    obs->setPlainText(QStringLiteral("olho seco"));

    // A failing save keeps the step and the memos editable; the retry stores one exam.
    w->work().saveCheckpoint = [](SavePoint p) {
        if (p == SavePoint::Commit)
            throw std::runtime_error("disco cheio");
    };
    w->ExecutaPasso(ExamEye::Right);
    EXPECT_EQ(w->session().step(ExamEye::Right), 4);
    EXPECT_TRUE(memo->isEnabled());
    EXPECT_TRUE(messages.texts().last().contains(QStringLiteral("disco cheio")));
    EXPECT_EQ(ws->count(QStringLiteral("SELECT COUNT(*) AS N FROM EXAMES")), 0);
    w->work().saveCheckpoint = {};
    w->ExecutaPasso(ExamEye::Right);
    EXPECT_EQ(w->session().step(ExamEye::Right), 5);
    EXPECT_FALSE(memo->isEnabled());
    EXPECT_EQ(ws->count(QStringLiteral("SELECT COUNT(*) AS N FROM EXAMES")), 1);
    EXPECT_EQ(ws->dm()
                  .selectValue(QStringLiteral("SELECT DIAG FROM EXAMES"), {}, QStringLiteral("DIAG"))
                  .toString()
                  .size(),
              240);

    // Yes closes.
    messages.answers = {MsgAnswer::Yes};
    w->ExecutaPasso(ExamEye::Left);
    ASSERT_EQ(w->session().step(ExamEye::Left), 2);
    w->findChild<QPushButton*>(QStringLiteral("btnFEC"))->click();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(NewExamWindow, OrtoFourCapturesShownByTheViewerAndTheMissingViewerSaysSo)
{
    const int maria = ws->patient(QStringLiteral("Maria"));
    auto w = open(maria, true);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Assistente para criação do exame - Ortoceratologia"));
    w->ExecutaPasso(ExamEye::Left);
    w->ExecutaPasso(ExamEye::Left);
    ASSERT_EQ(w->session().step(ExamEye::Left), 3) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(w->work().confidence(ExamEye::Left).size(), 4);

    // A map directory without the orthokeratology viewer: the step says so and stays.
    QTemporaryDir noViewer;
    const char* const installed = Paths.MapModulesDir;
    const QByteArray empty = noViewer.path().toLocal8Bit();
    Paths.MapModulesDir = empty.constData();
    messages.shown.clear();
    w->ExecutaPasso(ExamEye::Left);
    Paths.MapModulesDir = installed;
    EXPECT_EQ(w->session().step(ExamEye::Left), 3);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.first().text.contains(QStringLiteral("MultiMapas Orto")));
    EXPECT_TRUE(w->findChild<QPushButton*>(QStringLiteral("sButton3"))->isEnabled());

    // The staged viewer shows the four captures (closed by its timer) and the step goes on.
    if (!QFile::exists(QStringLiteral(LUMETRA_STAGE_DIR "/Mapas/MultiOrto.so")))
        GTEST_SKIP() << "the orthokeratology viewer is not built";
    messages.shown.clear();
    w->ExecutaPasso(ExamEye::Left);
    EXPECT_EQ(w->session().step(ExamEye::Left), 4) << messages.texts().join(u'|').toStdString();
}

} // namespace
} // namespace lumetra
