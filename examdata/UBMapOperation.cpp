#include "UBMapOperation.h"

#include "MessageService.h"
#include "UBExamFiles.h"

#include <QDir>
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
    if (readMatrixFile(m_arquivoM, QStringLiteral("m.txt"), *m, &valuesM, MatrixKind::RingPosition) !=
        ExamFileStatus::Ok)
        return false;
    if (readMatrixFile(m_arquivoD, QStringLiteral("d.txt"), *d, &valuesD, MatrixKind::Power) !=
        ExamFileStatus::Ok)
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
            showMessage(
                QStringLiteral("Arquivo %1 incompleto ou danificado: o meridiano %2 tem %3 valores, são "
                               "necessários %4.")
                        .arg(QLatin1String(file))
                        .arg(k + 1)
                        .arg(file[0] == 'm' ? valuesM[k] : valuesD[k])
                        .arg(need) +
                    QStringLiteral("\n(%1)").arg(
                        QDir::toNativeSeparators(file[0] == 'm' ? m_arquivoM : m_arquivoD)),
                QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
            return false;
        }
    }

    // Along a meridian the rings lie one outside the other: a zero, a repeated or a smaller
    // position within the ring limit is a damaged file, not a measurement.
    for (int k = 0; k < kMeridians; ++k) {
        const auto& row = (*m)[k];
        for (int j = 1; j <= summary.aneisPorMeridiano[k]; ++j) {
            if (row[j] > row[j - 1])
                continue;
            showMessage(QStringLiteral(
                            "Arquivo m.txt incompleto ou danificado: linha %1, valor '%2': as posições dos "
                            "anéis devem ser positivas e crescentes ao longo do meridiano (anel %3 em %4, "
                            "anel %5 em %6).\n(%7)")
                            .arg(k + 1)
                            .arg(QString::number(row[j], 'g', 8))
                            .arg(j - 1)
                            .arg(QString::number(row[j - 1], 'g', 8))
                            .arg(j)
                            .arg(QString::number(row[j], 'g', 8))
                            .arg(QDir::toNativeSeparators(m_arquivoM)),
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
