#pragma once
/// \file
/// TBFuncoesMapas: one loaded exam turned into a regular polar grid of map values (axial,
/// tangential, refractive, elevation and the orthokeratology variants), and simulated
/// keratometry on that grid.
///
/// Units: powers in dioptres, ring positions and grid samples in image units (x F = mm),
/// elevations in micrometres on the grid, axes in whole degrees. A grid value of 0 means
/// "no value". Meridians whose ring limit is below 2 cannot carry a spline: their grid
/// samples stay 0 and they take no part in the mean power, best-fit sphere or difference map.

#include "ExamTypes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <set>

namespace lumetra {

class ConeLibrary;

/// Grid sample k of meridian i lies k image units from the centre.
using TGradePotencia = std::array<std::array<double, kGridSamples>, kMeridians>;

struct TElevacao
{
    double diff = 0;   ///< difference elevation (slot 1, "elevDiff")
    double bfs = 0;    ///< best-fit-sphere elevation (slot 2, "elevBFS")
    double cornea = 0; ///< corneal elevation (slot 3, "elevCornea")
};
using TGradeElevacao = std::array<std::array<TElevacao, kGridSamples>, kMeridians>;

/// Simulated keratometry, in this order.
struct TDadosCeratometria
{
    uint16_t eixoCurvo = 0; ///< steep axis, degrees 0..179
    uint16_t eixoPlano = 0; ///< flat axis, degrees 1..180
    double zona = 0;        ///< zone semi-diameter, mm
    double K1 = 0;          ///< steep power, D
    double K2 = 0;          ///< power of the perpendicular meridian pair, D
    double deltaK = 0;      ///< K1 - K2
    double R1 = 0;          ///< 337.5 / K1, mm
    double R2 = 0;          ///< 337.5 / K2, mm
    double deltaR = 0;      ///< R1 - R2
};

/// The name of a map type as the maps and exports write it ("Axial", "Tangencial", "Refrativo",
/// "Elevação", "Ortoceratologia (Axial)", ...), types 0..6; empty for any other.
QString mapTypeName(int mapType);

class TBFuncoesMapas
{
public:
    /// The arrays are the loaded exam's own (TBMapOperation's references) and must outlive the
    /// object; D and n are written by some map types. cone: the bound cone-data library
    /// (nullptr: the run's coneLibrary()).
    TBFuncoesMapas(TMatrizAngAnel& D, const TMatrizAngAnel& m, TMatrizAng& n, const double& F,
                   const double& Z0, const QString& coneType, const int& N,
                   const ConeLibrary* cone = nullptr);
    ~TBFuncoesMapas();
    TBFuncoesMapas(const TBFuncoesMapas&) = delete;
    TBFuncoesMapas& operator=(const TBFuncoesMapas&) = delete;

    /// Sets the map type (taken modulo 128) and computes: 0 "Axial", 1 "Tangencial",
    /// 2 "Refrativo", 3 "Elevação", 4..6 "Ortoceratologia (Axial|Tangencial|Refrativo)";
    /// above 6 only the interpolation of D and the statistics. Types 1/5 replace D with the
    /// tangential power, 2/6 with the refractive power, 4..6 set every ring limit to N.
    /// The grids and the messages are cleared first. A failure adds its message (mensagens())
    /// for the caller to show; the grids then hold what could be computed.
    void DefineTipoMapa(int type);

    /// Keratometry of the zone of semi-diameter zone_mm. Throws EMathError when a meridian has
    /// no positive grid value inside the zone (the mean power there is undefined).
    TDadosCeratometria Ceratometria(double zone_mm);
    /// The result of the last Ceratometria.
    const TDadosCeratometria& ceratometria() const { return m_ceratometria; }
    /// Largest positive value of the power grid (0 when there is none).
    double CurvaturaMaxima() const { return m_maximo; }

    /// Cubic-spline interpolation along each meridian: "" for D into the power grid, or
    /// "elevDiff" / "elevBFS" / "elevCornea" for the elevation slots. Any other selector adds
    /// the selector message and does nothing. Ring points without a position (0 beyond the
    /// centre) and, on the power grid, without a power (0) are left out. A meridian whose
    /// points are not finite and increasing, or whose spline fails, keeps no values (the other
    /// meridians are interpolated); the interpolation message then names those meridians, once
    /// per DefineTipoMapa. A sample that is not finite is never stored.
    void Interpola(const QString& selector);

    /// What went wrong in the last DefineTipoMapa (and the Interpola calls since), in the
    /// order it happened, Portuguese, for the caller to show (caption "Erro"): the computation
    /// itself never opens a message box, so that a module's window or a headless tool decides.
    const QStringList& mensagens() const { return m_mensagens; }

    int tipoMapa() const { return m_tipo; }
    QString nomeMapa() const { return m_nome; }
    const TGradePotencia& gradePotencia() const { return *m_grade; }
    const TGradeElevacao& gradeElevacao() const { return *m_elevacao; }
    double potenciaMedia() const { return m_potenciaMedia; }
    double raioEsferaReferencia() const { return m_raioEsfera; }
    /// Ring-wise matrices of the last reconstruction: heights and elevations in mm, or in
    /// micrometres once the elevation type has finished.
    const TMatrizAngAnel& matrizH() const { return *m_H; }
    const TMatrizAngAnel& matrizZc() const { return *m_Zc; }
    const TMatrizAngAnel& matrizZs() const { return *m_Zs; }
    const TMatrizAngAnel& matrizZe() const { return *m_Ze; }

private:
    bool reconstroiCornea();
    void transformadaTangencial();
    bool transformadaRefrativa();
    void elevacao();
    /// Ze from Zc and Zs over the meridians `used` accepts (millimetres in, micrometres out).
    void diferencaElevacao(const std::function<bool(int)>& used);
    void interpola(const QString& selector);
    void interpolaFonte(const TMatrizAngAnel& source, int slot);
    /// Tells once which meridians could not be interpolated, then forgets them.
    void informaOmitidos();

    TMatrizAngAnel& m_D;
    const TMatrizAngAnel& m_m;
    TMatrizAng& m_n;
    const double& m_F;
    const double& m_Z0;
    QString m_tipoCone;
    const int& m_N;
    const ConeLibrary* m_cone;

    int m_tipo = 0;
    QString m_nome;
    double m_potenciaMedia = 0;
    double m_raioEsfera = 0;
    double m_maximo = 0;
    TDadosCeratometria m_ceratometria;

    std::unique_ptr<TGradePotencia> m_grade;
    std::unique_ptr<TGradeElevacao> m_elevacao;
    std::unique_ptr<TMatrizAngAnel> m_H, m_Zc, m_Zs, m_Ze, m_d1, m_d2, m_d3;
    std::array<bool, kMeridians> m_reconstruido{};
    QStringList m_mensagens;
    std::set<int> m_omitidos; ///< meridians (0..359) left out by the interpolation
    bool m_definindo = false; ///< inside DefineTipoMapa: the omitted meridians are told at its end
};

} // namespace lumetra
