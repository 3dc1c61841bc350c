// libFuzzer target: one exam file of three, damaged at will, beside two good ones.
// The first input byte chooses the file (0 d.txt, 1 m.txt, 2 a.txt), the rest is its content.
// The load must either refuse with a message or give values the maps turn into finite grids.
#include "ConeLibrary.h"
#include "MessageService.h"
#include "UBExamFiles.h"
#include "UBFuncoesMapas.h"
#include "UBMapOperation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace lumetra;

namespace {

class Silent : public MessageService
{
public:
    MsgAnswer show(const Message&) override { return MsgAnswer::Ok; }
};

QTemporaryDir* g_dir = nullptr;
QByteArray g_good[3];
const char* const kNames[3] = {"d.txt", "m.txt", "a.txt"};

QString prefix()
{
    return g_dir->filePath(QStringLiteral("1/1"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static Silent silent;
    setMessageService(&silent);
    g_dir = new QTemporaryDir;
    // A good 16-ring exam to stand beside the damaged file.
    const ExamFileContext ctx{g_dir->path(), g_dir->path(), 16};
    auto D = std::make_unique<TMatrizAngAnel>();
    auto M = std::make_unique<TMatrizAngAnel>();
    TMatrizAng n{};
    for (int i = 0; i < kMeridians; ++i) {
        n[i] = 16;
        for (int j = 0; j <= 16; ++j) {
            (*D)[i][j] = 42.0 + 0.01 * j;
            (*M)[i][j] = 9.5 * j;
        }
    }
    GravaArquivoD(ctx, 1, 1, *D);
    GravaArquivoM(ctx, 1, 1, *M);
    GravaArquivoA(ctx, 1, 1, n, 320, 240, {0, 0, 0, 0});
    for (int f = 0; f < 3; ++f) {
        QFile in(prefix() + QLatin1String(kNames[f]));
        in.open(QIODevice::ReadOnly);
        g_good[f] = in.readAll();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int damaged = data[0] % 3;
    for (int f = 0; f < 3; ++f) {
        QFile out(prefix() + QLatin1String(kNames[f]));
        out.open(QIODevice::WriteOnly);
        if (f == damaged)
            out.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
        else
            out.write(g_good[f]);
    }
    TBMapOperation exam;
    if (!exam.CarregaExame(prefix()))
        return 0;
    const double F = 0.02, Z0 = 60.0;
    const int N = 16;
    ConeLibrary unbound; // axial and tangential maps need no cone data
    for (int type : {0, 1}) {
        auto D = std::make_unique<TMatrizAngAnel>(exam.matrizD());
        TMatrizAng n = exam.aneisPorMeridiano();
        TBFuncoesMapas maps(*D, exam.refMatrizM(), n, F, Z0, QStringLiteral("4"), N, &unbound);
        maps.DefineTipoMapa(type);
        for (const auto& row : maps.gradePotencia())
            for (double v : row)
                if (!std::isfinite(v))
                    std::abort(); // a value that is not finite reached the grid
    }
    return 0;
}
