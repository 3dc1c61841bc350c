// Binding rules of every module kind: which files bind, what a failed binding leaves behind
// (nothing loaded, nothing callable), release, rebinding, and the aberrometry exception.

#include "ModuleTestSupport.h"

#include "MessageService.h"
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

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

using namespace lumetra;
using namespace lumetra::test;

namespace {

/// One module kind as the table drives it: bind a file, call the kind's main entry (true when
/// the module was really called), release.
struct Kind
{
    std::function<bool(const QString&)> bind;
    std::function<bool()> call;
    std::function<void()> release;
};

/// Holds one binding object of each kind and the arguments their calls need.
struct Kinds
{
    TestExam exam;
    TestRecords records;
    ModuleStream a, b, c, d;
    OrthoStreams four{&a, &b, &c, &d};
    double x = 0, y = 0, conf[4] = {};

    UBCapturaDLL captura;
    UBCapturaOrtoDLL capturaOrto;
    UBProcDLL proc;
    UBProcOrtoDLL procOrto;
    UBMapaDLL mapa;
    UBMapasDLL mapas;
    UBLCDLL lc;
    UBBackupDLL backup;
    UBInfoDLL info;
    // Aberrometry modules stay loaded: each row gets its own binding object.
    std::unique_ptr<UBAberrometriaDLL> aberrometria = std::make_unique<UBAberrometriaDLL>();

    std::map<std::string, Kind> all()
    {
        auto infoKind = [this](int selector) {
            return Kind{[this, selector](const QString& p) { return info.bind(p, selector); },
                        [this] { return info.call(a); }, [this] { info.release(); }};
        };
        return {
            {"captura",
             {[this](const QString& p) { return captura.bind(p); },
              [this] { return captura.Digitalizar(nullptr, a, b, 0, records.info, QString()); },
              [this] { captura.release(); }}},
            {"capturaOrto",
             {[this](const QString& p) { return capturaOrto.bind(p); },
              [this] { return capturaOrto.Digitalizar(nullptr, four, four, 0, records.info, QString()); },
              [this] { capturaOrto.release(); }}},
            {"proc",
             {[this](const QString& p) { return proc.bind(p); },
              [this] {
                  return proc
                      .ProcessaImagem(nullptr, a, x, y, exam.m, exam.a, exam.d, exam.aux, x, records.info,
                                      records.paths)
                      .has_value();
              },
              [this] { proc.release(); }}},
            {"procOrto",
             {[this](const QString& p) { return procOrto.bind(p); },
              [this] {
                  return procOrto.ProcessaImagem(nullptr, four, a, b, c, conf, records.info, records.paths)
                      .has_value();
              },
              [this] { procOrto.release(); }}},
            {"mapa",
             {[this](const QString& p) { return mapa.bind(p); }, [this] { return mapa.InfoMapa(a); },
              [this] { mapa.release(); }}},
            {"mapas",
             {[this](const QString& p) { return mapas.bind(p); }, [this] { return mapas.InfoMapa(a); },
              [this] { mapas.release(); }}},
            {"lc",
             {[this](const QString& p) { return lc.bind(p); },
              [this] {
                  return lc.ProcessaLente(nullptr, a, b, 0, 0, exam.m, exam.a, exam.d, records.info,
                                          records.paths);
              },
              [this] { lc.release(); }}},
            {"aberrometria",
             {[this](const QString& p) { return aberrometria->bind(p); },
              [this] {
                  return aberrometria->ProcessaAberrometria(nullptr, exam.m, exam.d, exam.a, records.info, a);
              },
              [] {}}},
            {"backup",
             {[this](const QString& p) { return backup.bind(p); },
              [this] { return backup.InfoBackup(nullptr, a).has_value(); }, [this] { backup.release(); }}},
            {"info1", infoKind(UBInfoDLL::SelectorInfoMapa)},
            {"info2", infoKind(UBInfoDLL::SelectorInfo)},
            {"info3", infoKind(UBInfoDLL::SelectorInfo2)},
        };
    }
};

struct RuleCase
{
    const char* kind;
    const char* module;
    bool binds;
};

// The success rule of each kind, with modules that have all, some or none of its entries.
// (A binding checks names only: which form a module implements is the file name's business,
// so no row calls a module of the other form.)
const RuleCase kRuleCases[] = {
    {"captura", "tm_full_a", true},
    {"captura", "tm_map_plain", false},
    {"captura", "tm_empty", false},
    {"capturaOrto", "tm_ortho", true},
    {"capturaOrto", "tm_map_plain", false},
    {"proc", "tm_full_a", true},
    {"proc", "tm_proc_no_esfera", false},
    {"procOrto", "tm_ortho", true},
    {"procOrto", "tm_map_plain", false},
    {"procOrto", "tm_empty", false},
    {"mapa", "tm_full_a", true},
    {"mapa", "tm_map_orto_only", true},
    {"mapa", "tm_map_plain", true},
    {"mapa", "tm_map_no_info", false},
    {"mapa", "tm_multi_no_wizard", false}, // "InfoMapa" alone is not a map
    {"mapas", "tm_full_a", true},
    {"mapas", "tm_ortho", true},
    {"mapas", "tm_multi_no_wizard", false},
    {"mapas", "tm_multi_no_info", false},
    {"mapas", "tm_map_plain", false},
    {"lc", "tm_full_a", true},
    {"lc", "tm_map_plain", false},
    {"aberrometria", "tm_aberrometria", true},
    {"aberrometria", "tm_full_b", false},
    {"backup", "tm_full_a", true},
    {"backup", "tm_backup_no_root", true},
    {"backup", "tm_backup_no_restore", false},
    {"info1", "tm_full_a", true},
    {"info1", "tm_map_plain", true},
    {"info1", "tm_info_only", false},
    {"info2", "tm_info_only", true},
    {"info2", "tm_map_plain", false},
    {"info3", "tm_info_only", true},
    {"info3", "tm_map_orto_only", false},
    {"info1", "tm_dep_info", true},
    {"info2", "tm_dep_info", false}, // its "Info" belongs to a library it links against
};

} // namespace

TEST(ModuleBindings, EachKindBindsByItsRuleAndCallsOnlyWhenBound)
{
    for (const RuleCase& row : kRuleCases) {
        SCOPED_TRACE(std::string(row.kind) + " / " + row.module);
        EchoLog echo;
        Kinds kinds;
        Kind kind = kinds.all().at(row.kind);
        const QString path = testModule(row.module);
        ASSERT_TRUE(QFile::exists(path));

        EXPECT_EQ(kind.bind(path), row.binds);
        if (!row.binds) {
            EXPECT_FALSE(isLoaded(path)) << "a failed binding keeps nothing loaded";
            EXPECT_FALSE(kind.call());
            EXPECT_TRUE(echo.lines().isEmpty()) << "nothing may run in a module that did not bind";
            continue;
        }
        EXPECT_TRUE(kind.call());
        EXPECT_EQ(echo.lines().size(), 1);
        kind.release();
        if (std::string(row.kind) != "aberrometria") {
            EXPECT_FALSE(isLoaded(path)) << "released";
            EXPECT_FALSE(kind.call()) << "calling after release is a safe failure";
        }
    }
}

TEST(ModuleBindings, FilesThatAreNoModuleNeverBind)
{
    QTemporaryDir dir;
    const QString notALibrary = dir.filePath(QStringLiteral("Texto.so"));
    {
        QFile f(notALibrary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("isto nao e um modulo\r\n");
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Pasta.so")));
    const QString files[] = {dir.filePath(QStringLiteral("Ausente.so")), notALibrary,
                             dir.filePath(QStringLiteral("Pasta.so")), QString()};

    RecordingMessageService recorder;
    ScopedMessageService scoped(&recorder);
    Kinds kinds;
    for (auto& [name, kind] : kinds.all()) {
        for (const QString& file : files) {
            SCOPED_TRACE(name + " / " + file.toStdString());
            EXPECT_FALSE(kind.bind(file));
            EXPECT_FALSE(kind.call());
        }
    }
    // Only the information binding reports, and only for a file that is there but does not
    // load: the platform's error number (ENOEXEC), once per information selector.
    ASSERT_EQ(recorder.shown.size(), 3);
    for (const Message& m : recorder.shown) {
        EXPECT_EQ(m.text, QStringLiteral("8"));
        EXPECT_EQ(m.icon, MsgIcon::None);
        EXPECT_EQ(m.buttons, MsgButtons::Ok);
    }
}

TEST(ModuleBindings, NewerContractIsRefusedBeforeAnyEntryRuns)
{
    EchoLog echo;
    Kinds kinds;
    const QString path = testModule("tm_newer");
    for (auto& [name, kind] : kinds.all()) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(kind.bind(path));
        EXPECT_FALSE(kind.call());
        EXPECT_FALSE(isLoaded(path));
    }
    EXPECT_TRUE(echo.lines().isEmpty());
    UBCapturaDLL captura;
    captura.bind(path);
    EXPECT_EQ(captura.binding().result(), BindResult::NewerContract);
}

TEST(ModuleBindings, RebindingOverwritesTheSlots)
{
    EchoLog echo;
    TestRecords records;
    ModuleStream central, lateral;
    const QString a = testModule("tm_full_a"), b = testModule("tm_full_b"), empty = testModule("tm_empty");
    UBCapturaDLL captura;

    ASSERT_TRUE(captura.bind(a));
    ASSERT_TRUE(captura.bind(b));
    EXPECT_FALSE(isLoaded(a)) << "the first module is let go";
    ASSERT_TRUE(captura.Digitalizar(nullptr, central, lateral, 1, records.info, QString()));
    EXPECT_EQ(central.bytes(), QByteArray("BMB-central-1")) << "the call goes to the second module";

    // The same file again stays loaded throughout and keeps working.
    ASSERT_TRUE(captura.bind(b));
    EXPECT_TRUE(isLoaded(b));
    EXPECT_TRUE(captura.Digitalizar(nullptr, central, lateral, 0, records.info, QString()));

    // A failed rebinding leaves nothing of the earlier one.
    EXPECT_FALSE(captura.bind(empty));
    EXPECT_FALSE(isLoaded(b));
    EXPECT_FALSE(captura.Digitalizar(nullptr, central, lateral, 0, records.info, QString()));
    EXPECT_EQ(echo.lines().size(), 2);
}

TEST(ModuleBindings, DestroyingABindingUnloadsTheModule)
{
    const QString path = testModule("tm_full_a");
    {
        UBMapaDLL mapa;
        ASSERT_TRUE(mapa.bind(path));
        EXPECT_TRUE(isLoaded(path));
    }
    EXPECT_FALSE(isLoaded(path));
}

TEST(ModuleBindings, AberrometryStaysLoadedAndItsCopiesStayAlive)
{
    EchoLog echo;
    TestExam exam;
    TestRecords records;
    ModuleStream dados(QByteArray("Paciente\r\n"));
    const QString path = testModule("tm_aberrometria");
    {
        UBAberrometriaDLL aberrometria;
        ASSERT_TRUE(aberrometria.bind(path));
        ASSERT_TRUE(aberrometria.ProcessaAberrometria(nullptr, exam.m, exam.d, exam.a, records.info, dados));
        // Binding again (the next click) keeps the module loaded too.
        ASSERT_TRUE(aberrometria.bind(path));
    }
    EXPECT_TRUE(isLoaded(path)) << "an aberrometry module is never unloaded";
    EXPECT_EQ(exam.m[0][0], 1) << "the module changed its copy, not the exam";
    EXPECT_EQ(exam.d[0][0], 40);
    EXPECT_EQ(exam.a[0], 1);
    EXPECT_TRUE(&UBAberrometriaDLL::shared() == &UBAberrometriaDLL::shared());
}
