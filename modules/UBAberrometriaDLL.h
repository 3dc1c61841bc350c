#pragma once
/// \file
/// Binding of the aberrometry module (a map-directory file whose name contains
/// "Aberrometria"): "ProcessaAberrometria". Unlike every other module it is never unloaded: its
/// windows may stay open after the call returns, so the library stays in memory until the
/// program ends, and so do the copies of the exam data it was handed.
///
///     UBAberrometriaDLL& aberrometria = UBAberrometriaDLL::shared();
///     if (aberrometria.bind(path))
///         aberrometria.ProcessaAberrometria(this, m, d, aneis, DeviceInfo, dadosPac);
///     // no release

#include "ModuleBinding.h"
#include "ModuleStream.h"
#include "ModuleTypes.h"

#include <lumetra_module.h>

#include <memory>

namespace lumetra {

class UBAberrometriaDLL : public BoundModule
{
public:
    UBAberrometriaDLL();
    ~UBAberrometriaDLL();

    /// The program's one aberrometry binding; it lives until the program ends.
    static UBAberrometriaDLL& shared();

    // bind(): bound when the file loads and exports "ProcessaAberrometria"; a module bound
    // earlier stays in memory. There is no release().

    /// Hands copies of the exam's m-matrix, d-matrix and ring counts (kept by this object until
    /// its next call), the instrument values of info (ConeType, RingCount, ModelType,
    /// CorrectionFactor, Z0), the fixed values 3.0, 350, 350, 1, the patient data lines and
    /// the four clinic lines of info. False, without a call, when not bound or data is missing.
    bool ProcessaAberrometria(void* window, const TLumetraMatrixRow* matrizM,
                              const TLumetraMatrixRow* matrizD, const int32_t* aneis, const TInfosVK& info,
                              ModuleStream& dadosPac);

private:
    using BoundModule::release;

    // Stable storage: a window the module left open may still read the previous copies.
    struct Copies
    {
        MeridianMatrix matrizM;
        MeridianMatrix matrizD;
        RingCounts aneis;
    };
    std::unique_ptr<Copies> m_copies;
};

} // namespace lumetra
