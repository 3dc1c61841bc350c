// Diferencial.so: two exams of one eye and their difference map (later minus earlier, in
// dioptres, on its own zero-centred scale), with the change of SimK. Its "Wizard" takes the
// flag that orthokeratology comparisons are offered.
#include "CompareEntries.h"

LUMETRA_COMPARE_INFO_ENTRY(lumetra::compare::CompareKind::Diferencial);
LUMETRA_COMPARE_PROCESSA_ENTRY(lumetra::compare::CompareKind::Diferencial);

LUMETRA_EXPORT int32_t Wizard(TLumetraWindow window, TLumetraStream* candidatos, TLumetraStream* selecao,
                              TLumetraStream* extra, int32_t /*ofereceOrto*/, const TInfosVK* /*info*/)
{
    return lumetra::compare::runWizard(
        lumetra::compare::compareInfo(lumetra::compare::CompareKind::Diferencial), window, candidatos,
        selecao, extra);
}
LUMETRA_CHECK_ENTRY(Wizard, TWizardDiferencialFn);
