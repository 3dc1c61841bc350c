// Every entry point end to end: the test modules echo each argument as they received it, so
// a wrong order, a stream handed at the wrong position or an output not passed empty shows as
// a different line; and what the modules write comes back in the host's streams.

#include "ModuleTestSupport.h"

#include "ModuleStream.h"
#include "UBAberrometriaDLL.h"
#include "UBBackupDLL.h"
#include "UBCapturaDLL.h"
#include "UBCapturaOrtoDLL.h"
#include "UBInfoDLL.h"
#include "UBLCDLL.h"
#include "UBMapaDLL.h"
#include "UBMapasDLL.h"
#include "UBProcDLL.h"
#include "UBProcOrtoDLL.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lumetra;
using namespace lumetra::test;

namespace {

const QString kExamData = QStringLiteral("|m=1,11.05,360.32|a=1,30|d=40,50.05,399.32");

/// What every call case shares: records, an exam, a second exam and a few streams with content.
struct Args
{
    TestRecords records;
    TestExam exam, exam2;
    ModuleStream dados{QByteArray("Nome\r\nOD\r\n")};
    ModuleStream dados2{QByteArray("P2\r\n")};
    ModuleStream central{QByteArray("C")}, lateral{QByteArray("L")};
    ModuleStream out1{QByteArray("stale")}, out2{QByteArray("stale")}, out3{QByteArray("stale")};

    Args()
    {
        exam2.m[0][0] = 2;
        exam2.d[0][0] = 41;
        exam2.a[0] = 2;
        for (int k = 0; k < LUMETRA_AUXILIARES; ++k)
            exam2.aux[k] = 55 + 11 * k;
        // Inputs arrive at position 0 whatever position the caller left them at.
        dados.seek(dados.size());
        central.seek(1);
    }

    std::vector<MultiMapExam> twoExams()
    {
        return {{&dados, exam.m, exam.a, exam.d, exam.aux}, {&dados2, exam2.m, exam2.a, exam2.d, exam2.aux}};
    }
};

struct CallCase
{
    const char* name;
    const char* module;
    /// Binds the module at the path and calls the entry; true when it was called.
    std::function<bool(const QString&, Args&)> call;
    QString echo;
};

template <class Binding, class Call> std::function<bool(const QString&, Args&)> with(Call call)
{
    return [call](const QString& path, Args& a) {
        Binding binding;
        return binding.bind(path) && call(binding, a);
    };
}

const CallCase kCalls[] = {
    {"Digitalizar", "tm_full_a", with<UBCapturaDLL>([](UBCapturaDLL& b, Args& a) {
         return b.Digitalizar(testWindow(), a.out1, a.out2, LUMETRA_CALIBRATION_SPHERE, a.records.info,
                              QStringLiteral("Digitalizando Esfera (7,73)"));
     }),
     QStringLiteral("Digitalizar:A|w=1234|central[0@0]|lateral[0@0]|sel=2|info=32,4|"
                    "caption=Digitalizando Esfera (7,73)")},
    {"Digitalizar orto", "tm_ortho", with<UBCapturaOrtoDLL>([](UBCapturaOrtoDLL& b, Args& a) {
         ModuleStream c[4], l[4];
         c[2].setBytes("old");
         return b.Digitalizar(testWindow(), {&c[0], &c[1], &c[2], &c[3]}, {&l[0], &l[1], &l[2], &l[3]},
                              LUMETRA_EYE_RIGHT, a.records.info,
                              QStringLiteral("Digitalizando Imagem do Olho"));
     }),
     QStringLiteral("DigitalizarOrto:O|w=1234|c[0@0]|l[0@0]|c[0@0]|l[0@0]|c[0@0]|l[0@0]|c[0@0]|l[0@0]|"
                    "sel=1|info=32,4|caption=Digitalizando Imagem do Olho")},
    {"ProcessaImagem", "tm_full_a", with<UBProcDLL>([](UBProcDLL& b, Args& a) {
         double x = 0, y = 0, conf = 0;
         for (int32_t& v : a.exam.aux)
             v = 9; // the binding zeroes them
         return b.ProcessaImagem(testWindow(), a.central, x, y, a.exam.m, a.exam.a, a.exam.d, a.exam.aux,
                                 conf, a.records.info, a.records.paths) == 1;
     }),
     QStringLiteral("ProcessaImagem:A|w=1234|central[1@0]=C|aux=0,0,0,0|info=32,4|paths=/dados/Exames")},
    {"ProcessaImagem orto", "tm_ortho", with<UBProcOrtoDLL>([](UBProcOrtoDLL& b, Args& a) {
         ModuleStream c0("I0"), c1("I1"), c2("I2"), c3("I3");
         double conf[4] = {};
         return b.ProcessaImagem(testWindow(), {&c0, &c1, &c2, &c3}, a.out1, a.out2, a.out3, conf,
                                 a.records.info, a.records.paths) == 1;
     }),
     QStringLiteral("ProcessaImagemOrto:O|w=1234|c[2@0]=I0|c[2@0]=I1|c[2@0]=I2|c[2@0]=I3|m[0@0]|d[0@0]|"
                    "resumo[0@0]|info=32,4|paths=/dados/Exames")},
    {"ProcessaEsfera", "tm_full_a", with<UBProcDLL>([](UBProcDLL& b, Args& a) {
         ModuleStream image(QByteArray("SPHEREIMG"));
         return b.ProcessaEsfera(testWindow(), image, QStringLiteral("7,73"), a.out1, a.records.info) == 1;
     }),
     QStringLiteral("ProcessaEsfera:A|w=1234|image[9@0]=SPHEREIMG|radius=7,73|result[0@0]|info=32,4")},
    {"ProcessaMapa of an example", "tm_full_a", with<UBMapaDLL>([](UBMapaDLL& b, Args& a) {
         const double orto[3] = {99.9999, 99.9999, 99.9999};
         return b.ProcessaMapa(testWindow(), nullptr, nullptr, 1.5, -2.25, a.dados, a.exam.m, a.exam.a,
                               a.exam.d, a.exam.aux, orto, a.records.info);
     }),
     QStringLiteral("ProcessaMapa:A|w=1234|central=null|lateral=null|cx=1.5|cy=-2.25|dados[10@0]=Nome/OD/") +
         kExamData + QStringLiteral("|aux=11,22,33,44|orto=99.9999,99.9999,99.9999|info=32,4")},
    {"ProcessaMapaOrto", "tm_map_orto_only", with<UBMapaDLL>([](UBMapaDLL& b, Args& a) {
         const double orto[3] = {1.25, 2.5, 7.75};
         return b.ProcessaMapaOrto(testWindow(), &a.central, &a.lateral, 1.5, -2.25, a.dados, a.exam.m,
                                   a.exam.a, a.exam.d, a.exam.aux, orto, a.records.info);
     }),
     QStringLiteral("ProcessaMapaOrto:M|w=1234|central[1@0]=C|lateral[1@0]=L|cx=1.5|cy=-2.25|"
                    "dados[10@0]=Nome/OD/") +
         kExamData + QStringLiteral("|aux=11,22,33,44|orto=1.25,2.5,7.75|info=32,4")},
    {"Visualizar", "tm_full_a", with<UBMapaDLL>([](UBMapaDLL& b, Args& a) {
         return b.Visualizar(testWindow(), a.out1, 1.5, -2.25, a.exam.m, a.exam.a, a.exam.d, a.exam.aux,
                             a.records.info, reinterpret_cast<void*>(0xbeef));
     }),
     QStringLiteral("Visualizar:A|w=1234|out[0@0]|r3=null|r4=0|cx=1.5|cy=-2.25") + kExamData +
         QStringLiteral("|aux=11,22,33,44|area=zero|r12=0|info=32,4|ctl=beef")},
    {"InfoMapa", "tm_map_plain", with<UBMapaDLL>([](UBMapaDLL& b, Args& a) { return b.InfoMapa(a.out1); }),
     QStringLiteral("InfoMapa:P|out[0@0]")},
    {"Wizard", "tm_full_a", with<UBMapasDLL>([](UBMapasDLL& b, Args& a) {
         return b.Wizard(testWindow(), a.dados, a.out1, a.out2, a.records.info) == 1;
     }),
     QStringLiteral("Wizard:A|w=1234|cand[10@0]=Nome/OD/|sel[0@0]|extra[0@0]|info=32,4")},
    {"Wizard Diferencial", "tm_ortho", with<UBMapasDLL>([](UBMapasDLL& b, Args& a) {
         return b.WizardDiferencial(testWindow(), a.dados, a.out1, a.out2, a.records.info) == 1;
     }),
     QStringLiteral("WizardDiferencial:O|w=1234|cand[10@0]=Nome/OD/|sel[0@0]|extra[0@0]|orto=1|info=32,4")},
    {"ProcessaMapas", "tm_full_a", with<UBMapasDLL>([](UBMapasDLL& b, Args& a) {
         ModuleStream extra(QByteArray("extraA"));
         extra.seek(6);
         return b.ProcessaMapas(testWindow(), a.twoExams(), extra, a.records.info);
     }),
     QStringLiteral("ProcessaMapas:A|w=1234|n=2,2,2|dados[10@0]=Nome/OD/|dados[4@0]=P2/|m=1,11.05,360.32|"
                    "m=2,11.05,360.32|d=40,50.05,399.32|d=41,50.05,399.32|na=2,2|a=1,30|a=2,30|"
                    "aux=11,22,33,44|aux=55,66,77,88|count=2|extra[6@0]=extraA|info=32,4")},
    {"ProcessaMapas MultiOrto", "tm_ortho", with<UBMapasDLL>([](UBMapasDLL& b, Args& a) {
         double resumo[16];
         for (int k = 0; k < 16; ++k)
             resumo[k] = k;
         std::vector<MultiMapExam> exams = a.twoExams();
         exams[1].aneis = nullptr; // not part of this form
         exams[1].auxiliares = nullptr;
         return b.ProcessaMapasOrto(testWindow(), exams, resumo, a.records.info);
     }),
     QStringLiteral("ProcessaMapasOrto:O|w=1234|n=2,2,2|dados[10@0]=Nome/OD/|dados[4@0]=P2/|m=1,11.05,360.32|"
                    "m=2,11.05,360.32|d=40,50.05,399.32|d=41,50.05,399.32|resumo=0,15|info=32,4")},
    {"ProcessaLente", "tm_full_a", with<UBLCDLL>([](UBLCDLL& b, Args& a) {
         return b.ProcessaLente(testWindow(), a.central, a.dados, 1.5, -2.25, a.exam.m, a.exam.a, a.exam.d,
                                a.records.info, a.records.paths);
     }),
     QStringLiteral("ProcessaLente:A|w=1234|central[1@0]=C|dados[10@0]=Nome/OD/|cx=1.5|cy=-2.25") +
         kExamData + QStringLiteral("|info=32,4|paths=/dados/Exames")},
    {"ProcessaAberrometria", "tm_aberrometria",
     [](const QString& path, Args& a) {
         UBAberrometriaDLL& b = UBAberrometriaDLL::shared();
         return b.bind(path) &&
                b.ProcessaAberrometria(testWindow(), a.exam.m, a.exam.d, a.exam.a, a.records.info, a.dados);
     },
     QStringLiteral("ProcessaAberrometria:R|w=1234|m=1,11.05,360.32|d=40,50.05,399.32|a=1,30|cone=4|rings=32|"
                    "model=1|p8=3|cf=0.0125|z0=71.5|p11=350|p12=350|p13=1|dados[10@0]=Nome/OD/|"
                    "clinica[34@0]=Clínica Visão/Rua A, 10//0800/")},
    {"InfoBackup", "tm_full_a",
     with<UBBackupDLL>([](UBBackupDLL& b, Args& a) { return b.InfoBackup(testWindow(), a.out1) == 'E'; }),
     QStringLiteral("InfoBackup:A|w=1234|resumo[0@0]|p3=3")},
    {"CriarBackup", "tm_full_a", with<UBBackupDLL>([](UBBackupDLL& b, Args& a) {
         ModuleStream exames(QByteArray("e1\r\n")), laudos(QByteArray("l1\r\n"));
         return b.CriarBackup(testWindow(), exames, a.out1, laudos, a.out2, QStringLiteral("/dados/Exames"),
                              QStringLiteral("/dados/Laudos")) == 1;
     }),
     QStringLiteral("CriarBackup:A|w=1234|exames[4@0]=e1/|resExames[0@0]|laudos[4@0]=l1/|resLaudos[0@0]|p6=3|"
                    "examsDir=/dados/Exames|reportsDir=/dados/Laudos")},
    {"RestaurarBackup", "tm_full_a", with<UBBackupDLL>([](UBBackupDLL& b, Args&) {
         return b.RestaurarBackup(testWindow(), QStringLiteral("/dados/Exames"),
                                  QStringLiteral("/dados/Laudos ção")) == 1;
     }),
     QStringLiteral("RestaurarBackup:A|w=1234|examsDir=/dados/Exames|reportsDir=/dados/Laudos ção")},
    {"Info", "tm_info_only",
     [](const QString& path, Args& a) {
         UBInfoDLL b;
         return b.bind(path, UBInfoDLL::SelectorInfo2) && b.call(a.out1);
     },
     QStringLiteral("Info:I|out[0@0]")},
};

} // namespace

TEST(ModuleEntryCalls, ArgumentsReachTheModuleInOrder)
{
    for (const CallCase& c : kCalls) {
        SCOPED_TRACE(c.name);
        EchoLog echo;
        Args args;
        ASSERT_TRUE(c.call(testModule(c.module), args));
        const QStringList lines = echo.lines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines.first().toStdString(), c.echo.toStdString());
    }
}

TEST(ModuleEntryCalls, CaptureOutputsComeBackRewound)
{
    EchoLog echo;
    TestRecords r;
    UBCapturaDLL captura;
    ASSERT_TRUE(captura.bind(testModule("tm_full_a")));
    ModuleStream central, lateral;
    ASSERT_TRUE(captura.Digitalizar(nullptr, central, lateral, LUMETRA_EYE_LEFT, r.info, QString()));
    EXPECT_EQ(central.bytes(), QByteArray("BMA-central-0"));
    EXPECT_EQ(central.position(), 0);
    EXPECT_EQ(lateral.readAll(), QByteArray("BMA-lateral"));

    // A cancelled capture writes nothing: the image of the capture before must not survive
    // in the caller's stream and count as a new capture.
    echo.setResult(0);
    ASSERT_TRUE(captura.Digitalizar(nullptr, central, lateral, LUMETRA_EYE_LEFT, r.info, QString()));
    EXPECT_TRUE(central.isEmpty());
    EXPECT_TRUE(lateral.isEmpty());

    UBCapturaOrtoDLL orto;
    ASSERT_TRUE(orto.bind(testModule("tm_ortho")));
    ModuleStream c[4], l[4];
    ASSERT_TRUE(orto.Digitalizar(nullptr, {&c[0], &c[1], &c[2], &c[3]}, {&l[0], &l[1], &l[2], &l[3]}, 0,
                                 r.info, QString()));
    EXPECT_EQ(c[0].bytes(), QByteArray("BMO-c0"));
    EXPECT_EQ(l[3].bytes(), QByteArray("BMO-l3"));
    EXPECT_FALSE(orto.Digitalizar(nullptr, {&c[0], &c[1], nullptr, &c[3]}, {&l[0], &l[1], &l[2], &l[3]}, 0,
                                  r.info, QString()))
        << "a missing stream is refused, not handed to the module";
}

TEST(ModuleEntryCalls, ProcessingOutputsAndResultReachTheCaller)
{
    EchoLog echo;
    TestRecords r;
    TestExam e;
    UBProcDLL proc;
    ASSERT_TRUE(proc.bind(testModule("tm_full_a")));
    ModuleStream central(QByteArray("IMG"));
    double x = 0, y = 0, conf = 0;
    EXPECT_EQ(proc.ProcessaImagem(nullptr, central, x, y, e.m, e.a, e.d, e.aux, conf, r.info, r.paths), 1);
    EXPECT_EQ(x, 12.5);
    EXPECT_EQ(y, -3.25);
    EXPECT_EQ(conf, 97.5);
    EXPECT_DOUBLE_EQ(e.m[10][5], 10.05);
    EXPECT_DOUBLE_EQ(e.d[359][32], 399.32);
    EXPECT_EQ(e.a[34], 1);
    EXPECT_EQ(e.aux[3], 8);

    echo.setResult(0);
    EXPECT_EQ(proc.ProcessaImagem(nullptr, central, x, y, e.m, e.a, e.d, e.aux, conf, r.info, r.paths), 0);
    ModuleStream image(QByteArray("SPHERE")), result;
    echo.setResult(1);
    EXPECT_EQ(proc.ProcessaEsfera(nullptr, image, QStringLiteral("7.73"), result, r.info), 1);
    EXPECT_EQ(result.bytes(), QByteArray("esfera 7.73\r\n"));
    EXPECT_EQ(result.position(), 0);

    UBProcOrtoDLL orto;
    ASSERT_TRUE(orto.bind(testModule("tm_ortho")));
    ModuleStream c[4], m, d, resumo;
    double confs[4] = {};
    EXPECT_EQ(
        orto.ProcessaImagem(nullptr, {&c[0], &c[1], &c[2], &c[3]}, m, d, resumo, confs, r.info, r.paths), 1);
    EXPECT_EQ(m.lines(), QStringList{QStringLiteral("M O")});
    EXPECT_EQ(d.lines(), QStringList{QStringLiteral("D O")});
    EXPECT_EQ(resumo.lines(), QStringList{QStringLiteral("Sag O")});
    EXPECT_EQ(confs[3], 93);
}

TEST(ModuleEntryCalls, MapAndMultiMapOutputs)
{
    EchoLog echo;
    TestRecords r;
    TestExam e;
    UBMapaDLL mapa;
    ASSERT_TRUE(mapa.bind(testModule("tm_full_a")));
    ModuleStream mini, info;
    ASSERT_TRUE(mapa.Visualizar(nullptr, mini, 0, 0, e.m, e.a, e.d, e.aux, r.info, nullptr));
    EXPECT_EQ(mini.readAll(), QByteArray("BMA-mini"));
    ASSERT_TRUE(mapa.InfoMapa(info));
    EXPECT_EQ(info.lines(),
              (QStringList{QStringLiteral("Mapa A"), QStringLiteral("1"), QStringLiteral("Descrição A")}));

    // A map module without "Visualizar" binds and simply shows no mini map.
    ASSERT_TRUE(mapa.bind(testModule("tm_map_plain")));
    EXPECT_FALSE(mapa.hasVisualizar());
    EXPECT_FALSE(mapa.hasProcessaMapaOrto());
    EXPECT_FALSE(mapa.Visualizar(nullptr, mini, 0, 0, e.m, e.a, e.d, e.aux, r.info, nullptr));
    EXPECT_FALSE(
        mapa.ProcessaMapaOrto(nullptr, nullptr, nullptr, 0, 0, info, e.m, e.a, e.d, e.aux, nullptr, r.info));

    UBMapasDLL mapas;
    ASSERT_TRUE(mapas.bind(testModule("tm_full_a")));
    ModuleStream cand(QByteArray("e1\r\n")), sel, extra;
    EXPECT_EQ(mapas.Wizard(nullptr, cand, sel, extra, r.info), 1);
    EXPECT_EQ(sel.lines(), QStringList{QStringLiteral("sel A")});
    EXPECT_EQ(extra.bytes(), QByteArray("extraA"));
    echo.setResult(0);
    EXPECT_EQ(mapas.Wizard(nullptr, cand, sel, extra, r.info), 0);

    ModuleStream dados;
    std::vector<MultiMapExam> incomplete{{&dados, e.m, nullptr, e.d, e.aux}};
    const int before = int(echo.lines().size());
    EXPECT_FALSE(mapas.ProcessaMapas(nullptr, incomplete, extra, r.info)) << "an exam without ring counts";
    EXPECT_EQ(echo.lines().size(), before);

    EXPECT_TRUE(UBMapasDLL::usesWizardDiferencial(QStringLiteral("/m/Mapas/Diferencial.so")));
    EXPECT_FALSE(UBMapasDLL::usesWizardDiferencial(QStringLiteral("/m/Diferencial/Duplo.so")));
    EXPECT_TRUE(UBMapasDLL::usesProcessaMapasOrto(QStringLiteral("MultiOrto.so")));
    EXPECT_FALSE(UBMapasDLL::usesProcessaMapasOrto(QStringLiteral("MultiMapas.so")));
}

TEST(ModuleEntryCalls, BackupResultsAndMediumRoot)
{
    EchoLog echo;
    UBBackupDLL backup;
    ASSERT_TRUE(backup.bind(testModule("tm_full_a")));
    ModuleStream resumo, exames(QByteArray("e1\r\n")), laudos(QByteArray("l1\r\n")), resE, resL;
    EXPECT_EQ(backup.InfoBackup(nullptr, resumo), 'E');
    EXPECT_EQ(resumo.lines(), QStringList{QStringLiteral("Resumo A")});
    EXPECT_EQ(backup.backupRoot('E'), QStringLiteral("/media/backupA")) << "the module names the medium";

    EXPECT_EQ(backup.CriarBackup(nullptr, exames, resE, laudos, resL, QString(), QString()), 1);
    EXPECT_EQ(resE.lines(), QStringList{QStringLiteral("VK130001")});
    EXPECT_EQ(resL.lines(), QStringList{QStringLiteral("VK130002")});
    echo.setResult(-1);
    EXPECT_EQ(backup.CriarBackup(nullptr, exames, resE, laudos, resL, QString(), QString()), -1);
    EXPECT_EQ(backup.RestaurarBackup(nullptr, QString(), QString()), -1);

    ASSERT_TRUE(backup.bind(testModule("tm_backup_no_root")));
    EXPECT_EQ(backup.backupRoot('E'), QStringLiteral("E:/"));
    EXPECT_EQ(backup.backupRoot(0), QString());

    backup.release();
    EXPECT_EQ(backup.InfoBackup(nullptr, resumo), std::nullopt);
}

TEST(ModuleEntryCalls, InformationQueryReadsTheLinesAndUnloads)
{
    const QString map = testModule("tm_full_a");
    EXPECT_EQ(UBInfoDLL::query(map, UBInfoDLL::SelectorInfoMapa),
              (QStringList{QStringLiteral("Mapa A"), QStringLiteral("1"), QStringLiteral("Descrição A")}));
    EXPECT_FALSE(isLoaded(map));
    EXPECT_EQ(UBInfoDLL::query(testModule("tm_info_only"), UBInfoDLL::SelectorInfo),
              QStringList{QStringLiteral("Módulo I")});
    EXPECT_EQ(UBInfoDLL::query(testModule("tm_info_only"), UBInfoDLL::SelectorInfoMapa), std::nullopt);
    EXPECT_EQ(UBInfoDLL::query(map, 4), std::nullopt) << "no such selector";
}
