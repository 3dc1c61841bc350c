// lumetra-cli process: ring detection of one central image through the processing module of
// the workstation (Modulos/Processamento.so beside the executable); writes the exam files.
#include "Command.h"

#include "ExamErrors.h"
#include "ExamTypes.h"
#include "Globals.h"
#include "ModuleStream.h"
#include "RefusalText.h"
#include "UBExamFiles.h"
#include "UBProcDLL.h"
#include "UBProcOrtoDLL.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumetra::cli {

bool loadInstrument(const char* command, const Args& args);

namespace {

// The exam files; false (with the message given) when they cannot be written.
bool writeExam(const QString& examsDir, qint64 patientCode, qint64 examCode, const TMatrizAngAnel& d,
               const TMatrizAngAnel& m, const TMatrizAng& aneis, double centroX, double centroY,
               const TAuxiliares& aux)
{
    ExamFileContext ctx;
    ctx.examsDir = examsDir;
    ctx.ringCount = DeviceInfo.RingCount;
    try {
        GravaArquivoD(ctx, patientCode, examCode, d);
        GravaArquivoM(ctx, patientCode, examCode, m);
        GravaArquivoA(ctx, patientCode, examCode, aneis, centroX, centroY, aux);
    } catch (const std::exception& e) {
        fail("process",
             QStringLiteral("não foi possível gravar o exame: %1").arg(QString::fromLocal8Bit(e.what())));
        return false;
    }
    return true;
}

// --orto: the image as all four captures of the orthokeratology processing module, stored as
// the orthokeratology save stores an exam: the first capture's lines, the summary "320", "240",
// "@", four "0" and the ring count on every meridian.
int runOrthoProcess(const QByteArray& image, qint64 patientCode, qint64 examCode, const QString& examsDir)
{
    UBProcOrtoDLL processing;
    const QString module = programDir() + QStringLiteral("/Modulos/ProcessamentoOrto.so");
    if (!processing.bind(module))
        return fail("process", QStringLiteral("módulo de processamento orto indisponível: %1").arg(module));
    ModuleStream c0(image), c1(image), c2(image), c3(image), m, d, summary;
    const OrthoStreams central{&c0, &c1, &c2, &c3};
    double indConf[4] = {};
    const std::optional<int32_t> result =
        processing.ProcessaImagem(nullptr, central, m, d, summary, indConf, DeviceInfo, Paths);
    processing.release();
    if (!result)
        return fail("process", QStringLiteral("o módulo de processamento orto não foi chamado"));
    QJsonObject out;
    out.insert("result", *result);
    if (*result != 1)
        out.insert("reason", refusalText(*result));
    if (*result == 1) {
        TMatrizAng aneis{};
        aneis.fill(DeviceInfo.RingCount);
        if (!writeExam(examsDir, patientCode, examCode, LeBlocoMatriz(d.lines(), 0),
                       LeBlocoMatriz(m.lines(), 0), aneis, 320, 240, TAuxiliares{}))
            return 1;
        out.insert("IndConf", indConf[0]);
        const QStringList s = summary.lines();
        if (s.size() >= 3) {
            out.insert("Sag", s[0].toDouble());
            out.insert("Div", s[1].toDouble());
            out.insert("Raio", s[2].toDouble());
        }
    }
    printJson(out);
    return *result == 1 ? 0 : 1;
}

int runProcess(const QStringList& arguments)
{
    const Args args(arguments, {QStringLiteral("orto")});
    const QStringList known = {QStringLiteral("image"), QStringLiteral("prefix"), QStringLiteral("ini"),
                               QStringLiteral("cone"),  QStringLiteral("rings"),  QStringLiteral("orto")};
    if (!args.error().isEmpty())
        return fail("process", args.error(), 2);
    if (!args.unknown(known).isEmpty() || !args.positional().isEmpty())
        return fail("process",
                    QStringLiteral("opção desconhecida: %1")
                        .arg((args.unknown(known) + args.positional()).join(u' ')),
                    2);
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
        return fail("process",
                    QStringLiteral("--prefix deve ter a forma EXAMES/paciente/exame (códigos numéricos)"), 2);

    QFile file(imagePath);
    if (!file.open(QIODevice::ReadOnly))
        return fail("process", QStringLiteral("imagem não encontrada: %1").arg(imagePath));
    ModuleStream central(file.readAll());
    if (!loadInstrument("process", args))
        return 1;

    // The patient directory need not exist yet (the writers create it), so its parent is taken
    // from the path, not by changing directory.
    const QString examsDir = QFileInfo(patientDir.absolutePath()).absolutePath();
    if (args.has(QStringLiteral("orto")))
        return runOrthoProcess(central.bytes(), patientCode, examCode, examsDir);

    UBProcDLL processing;
    const QString module = programDir() + QStringLiteral("/Modulos/Processamento.so");
    if (!processing.bind(module))
        return fail("process", QStringLiteral("módulo de processamento indisponível: %1").arg(module));
    double centroX = 0, centroY = 0, indConf = 0;
    TMatrizAngAnel m{}, d{};
    TMatrizAng aneis{};
    TAuxiliares aux{};
    const std::optional<int32_t> result = processing.ProcessaImagem(
        nullptr, central, centroX, centroY, reinterpret_cast<TLumetraMatrixRow*>(m.data()), aneis.data(),
        reinterpret_cast<TLumetraMatrixRow*>(d.data()), aux.data(), indConf, DeviceInfo, Paths);
    processing.release();
    if (!result)
        return fail("process", QStringLiteral("o módulo de processamento não foi chamado"));

    QJsonObject out;
    out.insert("result", *result);
    if (*result != 1)
        out.insert("reason", refusalText(*result));
    if (*result == 1) {
        if (!writeExam(examsDir, patientCode, examCode, d, m, aneis, centroX, centroY, aux))
            return 1;
        out.insert("IndConf", indConf);
        out.insert("CentroX", centroX);
        out.insert("CentroY", centroY);
    }
    printJson(out);
    return *result == 1 ? 0 : 1;
}

} // namespace
} // namespace lumetra::cli

LUMETRA_CLI_COMMAND("process",
                    "--image ENTRADA.bmp --prefix EXAMES/paciente/exame [--ini ARQUIVO] [--cone 1..4] "
                    "[--rings 16|32] [--orto]\n"
                    "      detecção de anéis pelo módulo de processamento; grava d.txt, m.txt, a.txt\n"
                    "      (--orto: pelo módulo orto, gravado como exame de ortoceratologia)",
                    lumetra::cli::runProcess, false);
