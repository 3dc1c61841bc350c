/*
 * Turns a CompareKind into the exported functions through which a host runs one comparison module.
 * A module source expands the macros at global scope with a fully qualified kind; compareInfo()
 * finds the matching record and the shared functions take over from there. Wizard returns the
 * picked entries and the scale choice in streams, and ProcessaMapas takes its scale from the extra
 * stream it is given. The exported names are fixed, so a module can expand each macro only once.
 * The bodies are spliced into one line: a // comment inside one would swallow the rest.
 */
#pragma once
/// \file
/// The exported entries of a comparison module, one macro per form.

#include "CompareCommon.h"
#include "StreamIO.h"

// Also brings in the contract version definition, so a module that uses this macro must not add a
// second one. The last line has no semicolon; the place of use supplies it.
#define LUMETRA_COMPARE_INFO_ENTRY(kind)                                                                     \
    LUMETRA_EXPORT int32_t InfoMapa(TLumetraStream* output)                                                  \
    {                                                                                                        \
        return lumetra::compare::infoMapa(lumetra::compare::compareInfo(kind), output);                      \
    }                                                                                                        \
    LUMETRA_CHECK_ENTRY(InfoMapa, TInfoMapaFn);                                                              \
    LUMETRA_DEFINE_CONTRACT_VERSION()

// Fits the kinds whose Wizard has exactly these five parameters. Diferencial has an extra int32_t
// ahead of the info pointer, so it writes its own entry around the same runWizard() call.
#define LUMETRA_COMPARE_WIZARD_ENTRY(kind)                                                                   \
    LUMETRA_EXPORT int32_t Wizard(TLumetraWindow window, TLumetraStream* candidatos,                         \
                                  TLumetraStream* selecao, TLumetraStream* extra, const TInfosVK* /*info*/)  \
    {                                                                                                        \
        return lumetra::compare::runWizard(lumetra::compare::compareInfo(kind), window, candidatos, selecao, \
                                           extra);                                                           \
    }                                                                                                        \
    LUMETRA_CHECK_ENTRY(Wizard, TWizardFn)

// Blocks in showCompare() until the window is closed. The result is 0 on each path, also for an
// empty exam list or a caught exception, so the caller cannot tell from it whether a window
// appeared. The catch-all keeps C++ exceptions from leaving the exported function.
#define LUMETRA_COMPARE_PROCESSA_ENTRY(kind)                                                                 \
    LUMETRA_EXPORT int32_t ProcessaMapas(TLumetraWindow window, const TDadosPac* dadosPac,                   \
                                         const TMatrizesAngAnel* matrizesM, const TMatrizesAng* aneis,       \
                                         const TMatrizesAngAnel* matrizesD, const TMatPup* auxiliares,       \
                                         int32_t count, TLumetraStream* extra, const TInfosVK* info)         \
    {                                                                                                        \
        try {                                                                                                \
            const auto& ci = lumetra::compare::compareInfo(kind);                                            \
            auto exams = lumetra::compare::examsFromContract(dadosPac, matrizesM, aneis, matrizesD,          \
                                                             auxiliares, count, info);                       \
            if (exams.empty())                                                                               \
                return 0;                                                                                    \
            const bool absolute = lumetra::compare::absoluteFromExtra(lumetra::maps::readAll(extra));        \
            lumetra::compare::showCompare(                                                                   \
                lumetra::compare::ComparePresentation::build(ci, std::move(exams), absolute), window);       \
        } catch (...) {                                                                                      \
        }                                                                                                    \
        return 0;                                                                                            \
    }                                                                                                        \
    LUMETRA_CHECK_ENTRY(ProcessaMapas, TProcessaMapasFn)
