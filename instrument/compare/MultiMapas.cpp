// MultiMapas.so: a series of three or more exams of one eye, in date order, on one scale.
#include "CompareEntries.h"

LUMETRA_COMPARE_INFO_ENTRY(lumetra::compare::CompareKind::MultiMapas);
LUMETRA_COMPARE_WIZARD_ENTRY(lumetra::compare::CompareKind::MultiMapas);
LUMETRA_COMPARE_PROCESSA_ENTRY(lumetra::compare::CompareKind::MultiMapas);
