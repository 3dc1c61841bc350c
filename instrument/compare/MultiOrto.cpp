// MultiOrto.so: the captures of orthokeratology exams (up to four) with their Sag, Div and Raio.
// Also called by the new orthokeratology exam, without "Wizard", with the four captures of one eye.
#include "CompareEntries.h"

LUMETRA_COMPARE_INFO_ENTRY(lumetra::compare::CompareKind::MultiOrto);
LUMETRA_COMPARE_WIZARD_ENTRY(lumetra::compare::CompareKind::MultiOrto);

LUMETRA_EXPORT int32_t ProcessaMapas(TLumetraWindow window, const TDadosPac* dadosPac,
                                     const TMatrizesAngAnel* matrizesM, const TMatrizesAngAnel* matrizesD,
                                     const double* resumo, const TInfosVK* info)
{
    try {
        using namespace lumetra::compare;
        auto exams = examsFromOrtoContract(dadosPac, matrizesM, matrizesD, resumo, info);
        if (exams.empty())
            return 0;
        // Captures keep the order they were handed in: one exam's four captures share a stamp.
        ComparePresentation p =
            ComparePresentation::build(compareInfo(CompareKind::MultiOrto), std::move(exams), false);
        showCompare(std::move(p), window);
    } catch (...) {
    }
    return 0;
}
LUMETRA_CHECK_ENTRY(ProcessaMapas, TProcessaMapasOrtoFn);
