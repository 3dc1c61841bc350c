// Duplo.so: both eyes side by side on one scale, with each eye's SimK.
#include "CompareEntries.h"

LUMETRA_COMPARE_INFO_ENTRY(lumetra::compare::CompareKind::Duplo);
LUMETRA_COMPARE_WIZARD_ENTRY(lumetra::compare::CompareKind::Duplo);
LUMETRA_COMPARE_PROCESSA_ENTRY(lumetra::compare::CompareKind::Duplo);
