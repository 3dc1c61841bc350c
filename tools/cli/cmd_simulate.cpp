// lumetra-cli simulate: one capture of the simulated instrument, through the capture module of
// the workstation (Modulos/Captura.so beside the executable), written as bitmap files.
#include "Command.h"
#include "ProgramIdentity.h"
#include "WorkstationSettings.h"

#include "ConvertError.h"
#include "Globals.h"
#include "InstrumentNominal.h"
#include "MessageService.h"
#include "ModuleStream.h"
#include "UBCapturaDLL.h"

#include <QFile>
#include <QFileInfo>

namespace lumetra::cli {

namespace {

// --cone and --rings: an instrument with another cone than the workstation's (the examples are
// 16-ring exams of cone "2").
bool applyOverrides(const char* command, const Args& args)
{
    static QByteArray cone;
    if (args.has(QStringLiteral("cone"))) {
        cone = args.value(QStringLiteral("cone")).toLatin1();
        DeviceInfo.ConeType = cone.constData();
    }
    if (args.has(QStringLiteral("rings"))) {
        const QString rings = args.value(QStringLiteral("rings"));
        if (rings != QLatin1String("16") && rings != QLatin1String("32")) {
            fail(command, QStringLiteral("--rings deve ser 16 ou 32"), 2);
            return false;
        }
        DeviceInfo.RingCount = rings.toInt();
    }
    return true;
}

} // namespace

/// DeviceInfo and Paths from --ini or the settings file beside the executable; without one,
/// the project's instrument (cone "4", 0.02 mm per pixel, Z0 60 mm, 32 rings); then --cone and
/// --rings. False with the reason printed.
bool loadInstrument(const char* command, const Args& args)
{
    static const char kDefaultCone[] = "4";
    setProgramIdentity();
    const QString ini = iniPath(args);
    if (!QFileInfo::exists(ini)) {
        if (args.has(QStringLiteral("ini"))) {
            fail(command, QStringLiteral("arquivo de configurações não encontrado: %1").arg(ini));
            return false;
        }
        DeviceInfo.ConeType = kDefaultCone;
        DeviceInfo.CorrectionFactor = kNominalCorrectionFactor_mm;
        DeviceInfo.Z0 = kNominalWorkingDistance_mm;
        return applyOverrides(command, args);
    }
    static TBIniSettings settings;
    RecordingMessageService quiet;
    ScopedMessageService scope(&quiet);
    // As the program's start-up reads it: a value it would refuse is not simulated with.
    if (const QString bad = loadWorkstationSettings(ini, settings); !bad.isEmpty()) {
        fail(command, bad);
        return false;
    }
    try {
        PublishSettings(settings);
    } catch (const EConvertError& e) {
        fail(command, e.text());
        return false;
    }
    return applyOverrides(command, args);
}

namespace {

int runSimulate(const QStringList& arguments)
{
    const Args args(arguments);
    const QStringList known = {QStringLiteral("model"),   QStringLiteral("eye"), QStringLiteral("central"),
                               QStringLiteral("lateral"), QStringLiteral("ini"), QStringLiteral("cone"),
                               QStringLiteral("rings")};
    if (!args.error().isEmpty())
        return fail("simulate", args.error(), 2);
    if (!args.unknown(known).isEmpty() || !args.positional().isEmpty())
        return fail("simulate",
                    QStringLiteral("opção desconhecida: %1")
                        .arg((args.unknown(known) + args.positional()).join(u' ')),
                    2);
    const QString model = args.value(QStringLiteral("model"));
    const QString eye = args.value(QStringLiteral("eye")).toUpper();
    const QString centralPath = args.value(QStringLiteral("central"));
    if (centralPath.isEmpty() || eye.isEmpty())
        return fail("simulate", QStringLiteral("--eye e --central são obrigatórios"), 2);

    int32_t selector;
    QString caption = QStringLiteral("Digitalizando Imagem do Olho");
    if (eye == QLatin1String("OD")) {
        selector = LUMETRA_EYE_RIGHT;
    } else if (eye == QLatin1String("OS")) {
        selector = LUMETRA_EYE_LEFT;
    } else if (eye.startsWith(QLatin1String("SPHERE:"))) {
        selector = LUMETRA_CALIBRATION_SPHERE;
        caption = QStringLiteral("Digitalizando Esfera (%1)").arg(eye.mid(7));
    } else {
        return fail("simulate", QStringLiteral("--eye deve ser OD, OS ou SPHERE:raio_mm"), 2);
    }
    if (selector != LUMETRA_CALIBRATION_SPHERE && model.isEmpty())
        return fail("simulate", QStringLiteral("--model é obrigatório para um olho"), 2);
    if (!model.isEmpty() && !QFileInfo(model).isFile())
        return fail("simulate", QStringLiteral("arquivo do olho modelo não encontrado: %1").arg(model));
    if (!loadInstrument("simulate", args))
        return 1;
    // The capture module reads the model eye its settings name; a tool names its own.
    if (!model.isEmpty())
        qputenv("LUMETRA_OLHO_MODELO", QFileInfo(model).absoluteFilePath().toLocal8Bit());

    UBCapturaDLL capture;
    const QString module = programDir() + QStringLiteral("/Modulos/Captura.so");
    if (!capture.bind(module))
        return fail("simulate", QStringLiteral("módulo de captura indisponível: %1").arg(module));
    ModuleStream central, lateral;
    capture.Digitalizar(nullptr, central, lateral, selector, DeviceInfo, caption);
    capture.release();
    if (central.isEmpty())
        return fail("simulate", QStringLiteral("a captura não produziu imagem"));

    auto save = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    if (!save(centralPath, central.bytes()))
        return fail("simulate", QStringLiteral("não foi possível gravar %1").arg(centralPath));
    const QString lateralPath = args.value(QStringLiteral("lateral"));
    if (!lateralPath.isEmpty() && !save(lateralPath, lateral.bytes()))
        return fail("simulate", QStringLiteral("não foi possível gravar %1").arg(lateralPath));
    return 0;
}

} // namespace
} // namespace lumetra::cli

LUMETRA_CLI_COMMAND(
    "simulate",
    "--model ARQUIVO --eye OD|OS|SPHERE:raio_mm --central SAIDA.bmp [--lateral SAIDA.bmp] [--ini ARQUIVO]\n"
    "      [--cone 1..4] [--rings 16|32]\n"
    "      captura simulada pelo módulo de captura",
    lumetra::cli::runSimulate, false);
