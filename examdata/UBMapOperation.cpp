#include "UBMapOperation.h"

#include "MessageService.h"
#include "UBExamFiles.h"

#include <memory>

namespace lumetra {

TBMapOperation::TBMapOperation() = default;

bool TBMapOperation::CarregaExame(const QString& prefix)
{
    m_arquivoA = prefix + QStringLiteral("a.txt");
    m_arquivoD = prefix + QStringLiteral("d.txt");
    m_arquivoM = prefix + QStringLiteral("m.txt");

    // Read aside: a damaged file must not leave half an exam in the arrays the map windows use.
    auto m = std::make_unique<TMatrizAngAnel>(m_matrizM);
    auto d = std::make_unique<TMatrizAngAnel>(m_matrizD);
    std::array<int, kMeridians> valuesM{}, valuesD{};
    if (readMatrixFile(m_arquivoM, QStringLiteral("m.txt"), *m, &valuesM) != ExamFileStatus::Ok)
        return false;
    if (readMatrixFile(m_arquivoD, QStringLiteral("d.txt"), *d, &valuesD) != ExamFileStatus::Ok)
        return false;
    ExamSummary summary;
    if (readSummaryFile(m_arquivoA, summary) != ExamFileStatus::Ok)
        return false;

    // Every meridian needs its ring positions 0..limit in both matrices; a shorter line means
    // a truncated file, and computing on the stale columns would draw a wrong map.
    for (int k = 0; k < kMeridians; ++k) {
        const int need = summary.aneisPorMeridiano[k] + 1;
        const char* file = valuesM[k] < need ? "m.txt" : valuesD[k] < need ? "d.txt" : nullptr;
        if (file) {
            showMessage(QStringLiteral("Arquivo %1 incompleto ou danificado: o meridiano %2 tem %3 valores, são "
                                       "necessários %4.")
                            .arg(QLatin1String(file))
                            .arg(k + 1)
                            .arg(file[0] == 'm' ? valuesM[k] : valuesD[k])
                            .arg(need),
                        QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
            return false;
        }
    }

    m_matrizM = *m;
    m_matrizD = *d;
    m_centroX = summary.centroX;
    m_centroY = summary.centroY;
    m_auxiliares = summary.auxiliares;
    m_aneis = summary.aneisPorMeridiano;
    return true;
}

} // namespace lumetra
