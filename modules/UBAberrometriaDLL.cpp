#include "UBAberrometriaDLL.h"

#include "ModuleCall.h"

#include <cstring>

namespace lumetra {

UBAberrometriaDLL::UBAberrometriaDLL()
    : BoundModule({LUMETRA_ENTRY_PROCESSA_ABERROMETRIA}, {}, ModuleLibrary::Unload::Never)
{
}

UBAberrometriaDLL::~UBAberrometriaDLL() = default;

UBAberrometriaDLL& UBAberrometriaDLL::shared()
{
    static UBAberrometriaDLL binding;
    return binding;
}

bool UBAberrometriaDLL::ProcessaAberrometria(void* window, const TLumetraMatrixRow* matrizM,
                                             const TLumetraMatrixRow* matrizD, const int32_t* aneis,
                                             const TInfosVK& info, ModuleStream& dadosPac)
{
    const auto fn = m_binding.entry<TProcessaAberrometriaFn>(0);
    if (!fn || !matrizM || !matrizD || !aneis)
        return false;
    if (!m_copies)
        m_copies = std::make_unique<Copies>();
    std::memcpy(m_copies->matrizM, matrizM, sizeof(MeridianMatrix));
    std::memcpy(m_copies->matrizD, matrizD, sizeof(MeridianMatrix));
    std::memcpy(m_copies->aneis, aneis, sizeof(RingCounts));

    // The record's texts are already Windows-1252 (or null when empty).
    ModuleStream clinica;
    for (const char* line : {info.ClinicName, info.ClinicAddress, info.ClinicCityState, info.ClinicPhone}) {
        clinica.write(QByteArray(line ? line : ""));
        clinica.write(QByteArrayLiteral("\r\n"));
    }
    fn(window, m_copies->matrizM, m_copies->matrizD, m_copies->aneis, info.ConeType ? info.ConeType : "",
       static_cast<uint8_t>(info.RingCount), info.ModelType, 3.0, info.CorrectionFactor, info.Z0, 350, 350, 1,
       detail::input(dadosPac), detail::input(clinica));
    return true;
}

} // namespace lumetra
