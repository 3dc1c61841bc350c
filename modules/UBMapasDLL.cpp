#include "UBMapasDLL.h"

#include "ModuleCall.h"

#include <QFileInfo>

namespace lumetra {

namespace {
enum Slot { SlotProcessaMapas, SlotWizard, SlotInfoMapa };

/// The C sequences of one call, built from the exams; they point into the exams' data.
struct Sequences
{
    std::vector<TLumetraStream*> dadosPac;
    std::vector<const TLumetraMatrixRow*> matrizesM, matrizesD;
    std::vector<const int32_t*> aneis;
    /// Records one after the other, as TMatPup wants them; the struct is pointer-interconvertible
    /// with its array.
    struct Record
    {
        TLumetraAuxiliares values;
    };
    std::vector<Record> auxiliares;

    /// False when an exam lacks what the form needs.
    bool build(const std::vector<MultiMapExam>& exams, bool general)
    {
        for (const MultiMapExam& e : exams) {
            if (!e.dadosPac || !e.matrizM || !e.matrizD || (general && (!e.aneis || !e.auxiliares)))
                return false;
            dadosPac.push_back(detail::input(*e.dadosPac));
            matrizesM.push_back(e.matrizM);
            matrizesD.push_back(e.matrizD);
            if (general) {
                aneis.push_back(e.aneis);
                Record& r = auxiliares.emplace_back();
                for (int k = 0; k < LUMETRA_AUXILIARES; ++k)
                    r.values[k] = e.auxiliares[k];
            }
        }
        return true;
    }

    template <class Seq, class Item> static Seq of(const std::vector<Item>& items)
    {
        return Seq{items.data(), static_cast<int32_t>(items.size()), 0};
    }
};
} // namespace

UBMapasDLL::UBMapasDLL()
    : BoundModule({LUMETRA_ENTRY_PROCESSA_MAPAS, LUMETRA_ENTRY_WIZARD, LUMETRA_ENTRY_INFO_MAPA})
{
}

bool UBMapasDLL::usesWizardDiferencial(const QString& fileName)
{
    return QFileInfo(fileName).fileName().contains(QLatin1String("Diferencial"));
}

bool UBMapasDLL::usesProcessaMapasOrto(const QString& fileName)
{
    return QFileInfo(fileName).fileName().contains(QLatin1String("MultiOrto"));
}

std::optional<int32_t> UBMapasDLL::Wizard(void* window, ModuleStream& candidatos, ModuleStream& selecao,
                                          ModuleStream& extra, const TInfosVK& info)
{
    const auto fn = m_binding.entry<TWizardFn>(SlotWizard);
    if (!fn)
        return std::nullopt;
    const int32_t r =
        fn(window, detail::input(candidatos), detail::output(selecao), detail::output(extra), &info);
    detail::rewindAll(selecao, extra);
    return r;
}

std::optional<int32_t> UBMapasDLL::WizardDiferencial(void* window, ModuleStream& candidatos,
                                                     ModuleStream& selecao, ModuleStream& extra,
                                                     const TInfosVK& info)
{
    const auto fn = m_binding.entry<TWizardDiferencialFn>(SlotWizard);
    if (!fn)
        return std::nullopt;
    const int32_t r =
        fn(window, detail::input(candidatos), detail::output(selecao), detail::output(extra), 1, &info);
    detail::rewindAll(selecao, extra);
    return r;
}

bool UBMapasDLL::ProcessaMapas(void* window, const std::vector<MultiMapExam>& exams, ModuleStream& extra,
                               const TInfosVK& info)
{
    const auto fn = m_binding.entry<TProcessaMapasFn>(SlotProcessaMapas);
    Sequences s;
    if (!fn || !s.build(exams, true))
        return false;
    const auto dados = Sequences::of<TDadosPac>(s.dadosPac);
    const auto m = Sequences::of<TMatrizesAngAnel>(s.matrizesM);
    const auto d = Sequences::of<TMatrizesAngAnel>(s.matrizesD);
    const auto a = Sequences::of<TMatrizesAng>(s.aneis);
    const TMatPup aux{reinterpret_cast<const TLumetraAuxiliares*>(s.auxiliares.data()),
                      static_cast<int32_t>(s.auxiliares.size()), 0};
    fn(window, &dados, &m, &a, &d, &aux, static_cast<int32_t>(exams.size()), detail::input(extra), &info);
    return true;
}

bool UBMapasDLL::ProcessaMapasOrto(void* window, const std::vector<MultiMapExam>& exams, const double* resumo,
                                   const TInfosVK& info)
{
    const auto fn = m_binding.entry<TProcessaMapasOrtoFn>(SlotProcessaMapas);
    Sequences s;
    if (!fn || !resumo || !s.build(exams, false))
        return false;
    const auto dados = Sequences::of<TDadosPac>(s.dadosPac);
    const auto m = Sequences::of<TMatrizesAngAnel>(s.matrizesM);
    const auto d = Sequences::of<TMatrizesAngAnel>(s.matrizesD);
    fn(window, &dados, &m, &d, resumo, &info);
    return true;
}

bool UBMapasDLL::InfoMapa(ModuleStream& output)
{
    return detail::callInfo(m_binding.entry<TInfoMapaFn>(SlotInfoMapa), output);
}

} // namespace lumetra
