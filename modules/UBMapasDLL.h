#pragma once
/// \file
/// Binding of a multi-map module (a map-directory file that reports itself as a wizard):
/// "ProcessaMapas", "Wizard" and "InfoMapa". Each entry comes in two forms exported under the
/// one name; the module's file name says which one it implements:
/// usesWizardDiferencial() / usesProcessaMapasOrto().
///
///     UBMapasDLL mapas;
///     if (!mapas.bind(path)) return;
///     const bool dif = UBMapasDLL::usesWizardDiferencial(fileName);
///     const auto ok = dif ? mapas.WizardDiferencial(this, cand, sel, extra, DeviceInfo)
///                         : mapas.Wizard(this, cand, sel, extra, DeviceInfo);
///     if (ok == 1) { ...load the picked exams...; mapas.ProcessaMapas(this, exams, extra, DeviceInfo); }
///     mapas.release();

#include "ModuleBinding.h"
#include "ModuleStream.h"

#include <lumetra_module.h>

#include <optional>
#include <vector>

namespace lumetra {

/// One selected exam of a comparison, as the multi-map module receives it. The host owns all of
/// it for the call. aneis and auxiliares are not used by the MultiOrto form.
struct MultiMapExam
{
    ModuleStream* dadosPac = nullptr;
    const TLumetraMatrixRow* matrizM = nullptr;
    const int32_t* aneis = nullptr;
    const TLumetraMatrixRow* matrizD = nullptr;
    const int32_t* auxiliares = nullptr;
};

/// Bound when the file loads and exports "ProcessaMapas", "Wizard" and "InfoMapa".
class UBMapasDLL : public BoundModule
{
public:
    UBMapasDLL();

    /// The module's file name (or path) contains "Diferencial": its "Wizard" takes the flag.
    static bool usesWizardDiferencial(const QString& fileName);
    /// The module's file name (or path) contains "MultiOrto": its "ProcessaMapas" is the
    /// orthokeratology form.
    static bool usesProcessaMapasOrto(const QString& fileName);

    /// The module's selection dialog. candidatos is handed at position 0; selecao and extra are
    /// cleared first and rewound after. The result (exactly 1 = continue), or nullopt without a
    /// call when not bound.
    std::optional<int32_t> Wizard(void* window, ModuleStream& candidatos, ModuleStream& selecao,
                                  ModuleStream& extra, const TInfosVK& info);
    /// The "Diferencial" form: the same, with the orthokeratology flag 1.
    std::optional<int32_t> WizardDiferencial(void* window, ModuleStream& candidatos, ModuleStream& selecao,
                                             ModuleStream& extra, const TInfosVK& info);

    /// General form: the exams in selection order, and the extra stream "Wizard" wrote
    /// (handed at position 0). False, without a call, when not bound or exam data is missing.
    bool ProcessaMapas(void* window, const std::vector<MultiMapExam>& exams, ModuleStream& extra,
                       const TInfosVK& info);
    /// MultiOrto form: resumo is 16 doubles, Sag, Div, Raio and one unused value per exam.
    bool ProcessaMapasOrto(void* window, const std::vector<MultiMapExam>& exams, const double* resumo,
                           const TInfosVK& info);

    bool InfoMapa(ModuleStream& output);
};

} // namespace lumetra
