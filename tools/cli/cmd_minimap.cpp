// lumetra-cli minimap: draws the exam browser's mini map of one exam, as the browser does:
// loads the exam files, calls "Visualizar" of the workstation's Mapas/Axial.so and writes the
// bitmap it returns.
#include "Command.h"
#include "ProgramIdentity.h"
#include "WorkstationSettings.h"

#include "ConeLibrary.h"
#include "ConvertError.h"
#include "Globals.h"
#include "InstrumentNominal.h"
#include "MessageService.h"
#include "ModuleStream.h"
#include "UBFuncoesMapas.h"
#include "UBMapOperation.h"
#include "UBMapaDLL.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cmath>
#include <memory>

namespace {

using namespace lumetra;

/// DeviceInfo from the settings file when there is one, read with the start-up's checks (a value
/// the program would refuse is not drawn with); the project's instrument values otherwise, so
/// that an exam can be drawn on a machine that was never provisioned. Empty, or the reason.
QString loadDeviceInfo(const cli::Args& args)
{
    setProgramIdentity();
    const QString ini = cli::iniPath(args);
    if (QFileInfo::exists(ini)) {
        TBIniSettings settings;
        RecordingMessageService recorder;
        ScopedMessageService scope(&recorder);
        if (const QString bad = cli::loadWorkstationSettings(ini, settings); !bad.isEmpty())
            return bad;
        PublishSettingsBestEffort(settings);
    }
    if (!(DeviceInfo.CorrectionFactor > 0) || !std::isfinite(DeviceInfo.CorrectionFactor))
        DeviceInfo.CorrectionFactor = kNominalCorrectionFactor_mm;
    if (!(DeviceInfo.Z0 > 0) || !std::isfinite(DeviceInfo.Z0))
        DeviceInfo.Z0 = kNominalWorkingDistance_mm;
    if (!DeviceInfo.ConeType)
        DeviceInfo.ConeType = "4";
    return {};
}

int runMinimap(const QStringList& arguments)
{
    const cli::Args args(arguments);
    if (!args.error().isEmpty())
        return cli::fail("minimap", args.error(), 2);
    const QStringList unknown =
        args.unknown({QStringLiteral("prefix"), QStringLiteral("out"), QStringLiteral("ini")});
    if (!unknown.isEmpty() || !args.positional().isEmpty())
        return cli::fail(
            "minimap", QStringLiteral("opção desconhecida: %1").arg((unknown + args.positional()).join(u' ')),
            2);
    const QString prefix = args.value(QStringLiteral("prefix"));
    const QString out = args.value(QStringLiteral("out"));
    if (prefix.isEmpty() || out.isEmpty())
        return cli::fail(
            "minimap", QStringLiteral("uso: minimap --prefix PREFIXO --out ARQUIVO.bmp [--ini ARQUIVO]"), 2);

    if (const QString bad = loadDeviceInfo(args); !bad.isEmpty())
        return cli::fail("minimap", bad);

    TBMapOperation exam;
    try {
        if (!exam.CarregaExame(prefix))
            return cli::fail("minimap", QStringLiteral("Não foi possível processar o mapa selecionado. 1"));
    } catch (const EConvertError& e) {
        return cli::fail(
            "minimap", QStringLiteral("Não foi possível processar o mapa selecionado. 1 (%1)").arg(e.text()));
    }

    // The module draws the axial map of these arrays without telling its host what went
    // wrong; the same computation here says whether the picture is whole.
    QStringList problems;
    {
        auto D = std::make_unique<TMatrizAngAnel>(exam.matrizD());
        TMatrizAng n = exam.aneisPorMeridiano();
        const double F = DeviceInfo.CorrectionFactor, Z0 = DeviceInfo.Z0;
        const int N = DeviceInfo.RingCount;
        ConeLibrary unbound; // the axial map needs no cone data
        TBFuncoesMapas maps(*D, exam.refMatrizM(), n, F, Z0, QString::fromLatin1(DeviceInfo.ConeType), N,
                            &unbound);
        maps.DefineTipoMapa(0);
        problems = maps.mensagens();
        for (const QString& problem : problems)
            showMessage(problem, QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
    }

    const QString module = cli::programDir() + QStringLiteral("/Mapas/Axial.so");
    UBMapaDLL mapa;
    if (!mapa.bind(module) || !mapa.hasVisualizar())
        return cli::fail("minimap", QStringLiteral("Não foi possível carregar o módulo %1").arg(module));

    const TMatrizAngAnel m = exam.matrizM();
    const TMatrizAngAnel d = exam.matrizD();
    const TMatrizAng n = exam.aneisPorMeridiano();
    const TAuxiliares aux = exam.auxiliares();
    ModuleStream bitmap;
    mapa.Visualizar(nullptr, bitmap, exam.centroX(), exam.centroY(),
                    reinterpret_cast<const TLumetraMatrixRow*>(m.data()), n.data(),
                    reinterpret_cast<const TLumetraMatrixRow*>(d.data()), aux.data(), DeviceInfo, nullptr);
    mapa.release();
    if (bitmap.isEmpty())
        return cli::fail("minimap", QStringLiteral("O módulo não devolveu o mini mapa."));

    QFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(bitmap.bytes()) != bitmap.size() || !file.flush())
        return cli::fail("minimap", QStringLiteral("Não foi possível gravar %1").arg(out));
    file.close();

    QImage image;
    image.loadFromData(bitmap.bytes(), "BMP");
    QJsonObject result;
    result.insert("out", out);
    result.insert("bytes", double(bitmap.size()));
    result.insert("width", image.width());
    result.insert("height", image.height());
    cli::printJson(result);
    if (!problems.isEmpty())
        return cli::fail("minimap",
                         QStringLiteral("o cálculo do mapa informou um erro; o mini mapa está incompleto."));
    return 0;
}

} // namespace

LUMETRA_CLI_COMMAND(
    "minimap", "--prefix PREFIXO --out ARQUIVO.bmp [--ini ARQUIVO]  desenha o mini mapa Axial de um exame",
    runMinimap, true);
