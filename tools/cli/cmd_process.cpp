// lumetra-cli process: ring detection of one central image through the processing module of
// the workstation (Modulos/Processamento.so beside the executable); writes the exam files.
#include "Command.h"

#include "ExamErrors.h"
#include "ExamTypes.h"
#include "Globals.h"
#include "ModuleStream.h"
#include "UBExamFiles.h"
#include "UBProcDLL.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumetra::cli {

bool loadInstrument(const char* command, const Args& args);

namespace {

int runProcess(const QStringList& arguments)
{
    const Args args(arguments);
    const QStringList known = {QStringLiteral("image"), QStringLiteral("prefix"), QStringLiteral("ini"),
                               QStringLiteral("cone"), QStringLiteral("rings")};
    if (!args.error().isEmpty())
        return fail("process", args.error(), 2);
    if (!args.unknown(known).isEmpty() || !args.positional().isEmpty())
        return fail("process", QStringLiteral("opção desconhecida: %1").arg((args.unknown(known) + args.positional()).join(u' ')), 2);
    const QString imagePath = args.value(QStringLiteral("image"));
    const QString prefix = args.value(QStringLiteral("prefix"));
    if (imagePath.isEmpty() || prefix.isEmpty())
        return fail("process", QStringLiteral("--image e --prefix são obrigatórios"), 2);

    // The exam writers form "EXAMES/paciente/exame": the prefix must have that form.
    const QFileInfo prefixInfo(prefix);
    const QDir patientDir = prefixInfo.absoluteDir();
    bool examOk = false, patientOk = false;
    const qint64 examCode = prefixInfo.fileName().toLongLong(&examOk);
    const qint64 patientCode = patientDir.dirName().toLongLong(&patientOk);
    if (!examOk || !patientOk || examCode < 0 || patientCode < 0)
        return fail("process", QStringLiteral("--prefix deve ter a forma EXAMES/paciente/exame (códigos numéricos)"), 2);

    QFile file(imagePath);
    if (!file.open(QIODevice::ReadOnly))
        return fail("process", QStringLiteral("imagem não encontrada: %1").arg(imagePath));
    ModuleStream central(file.readAll());
    if (!loadInstrument("process", args))
        return 1;

    UBProcDLL processing;
    const QString module = programDir() + QStringLiteral("/Modulos/Processamento.so");
    if (!processing.bind(module))
        return fail("process", QStringLiteral("módulo de processamento indisponível: %1").arg(module));
    double centroX = 0, centroY = 0, indConf = 0;
    TMatrizAngAnel m{}, d{};
    TMatrizAng aneis{};
    TAuxiliares aux{};
    const std::optional<int32_t> result =
        processing.ProcessaImagem(nullptr, central, centroX, centroY, reinterpret_cast<TLumetraMatrixRow*>(m.data()),
                                  aneis.data(), reinterpret_cast<TLumetraMatrixRow*>(d.data()), aux.data(), indConf,
                                  DeviceInfo, Paths);
    processing.release();
    if (!result)
        return fail("process", QStringLiteral("o módulo de processamento não foi chamado"));

    QJsonObject out;
    out.insert("result", *result);
    if (*result == 1) {
        ExamFileContext ctx;
        // The patient directory need not exist yet (the writers create it), so its parent is
        // taken from the path, not by changing directory.
        ctx.examsDir = QFileInfo(patientDir.absolutePath()).absolutePath();
        ctx.ringCount = DeviceInfo.RingCount;
        try {
            GravaArquivoD(ctx, patientCode, examCode, d);
            GravaArquivoM(ctx, patientCode, examCode, m);
            GravaArquivoA(ctx, patientCode, examCode, aneis, centroX, centroY, aux);
        } catch (const std::exception& e) {
            return fail("process", QStringLiteral("não foi possível gravar o exame: %1").arg(QString::fromLocal8Bit(e.what())));
        }
        out.insert("IndConf", indConf);
        out.insert("CentroX", centroX);
        out.insert("CentroY", centroY);
    }
    printJson(out);
    return *result == 1 ? 0 : 1;
}

} // namespace
} // namespace lumetra::cli

LUMETRA_CLI_COMMAND("process", "--image ENTRADA.bmp --prefix EXAMES/paciente/exame [--ini ARQUIVO] [--cone 1..4] [--rings 16|32]\n"
                               "      detecção de anéis pelo módulo de processamento; grava d.txt, m.txt, a.txt",
                    lumetra::cli::runProcess, false);
