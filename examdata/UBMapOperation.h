#pragma once
/// \file
/// TBMapOperation: the one loaded exam of the run (power, ring positions, summary).

#include "ExamTypes.h"

#include <QString>

namespace lumetra {

class TBMapOperation
{
public:
    TBMapOperation();

    /// Reads prefix + "m.txt", then "d.txt", then "a.txt". True when all three were read.
    /// A missing or damaged file shows its message ("Arquivo m.txt não encontrado!", ...) and
    /// returns false, also for a value that is not a number or not plausible (see
    /// readMatrixFile) and for ring positions that do not increase along a meridian. The exam
    /// loaded before stays whole: the files are read aside and taken over only together.
    /// Columns a file does not hold (17..32 of a 16-ring exam) keep their previous values.
    bool CarregaExame(const QString& prefix);

    /// Copies for the map modules.
    TMatrizAng aneisPorMeridiano() const { return m_aneis; }
    TMatrizAngAnel matrizD() const { return m_matrizD; }
    TMatrizAngAnel matrizM() const { return m_matrizM; }
    double centroX() const { return m_centroX; }
    double centroY() const { return m_centroY; }
    TAuxiliares auxiliares() const { return m_auxiliares; }

    /// The arrays themselves, for TBFuncoesMapas: its tangential and refractive types rewrite
    /// MatrizD and the orthokeratology types the ring limits, until the next CarregaExame.
    TMatrizAngAnel& refMatrizD() { return m_matrizD; }
    TMatrizAngAnel& refMatrizM() { return m_matrizM; }
    TMatrizAng& refAneisPorMeridiano() { return m_aneis; }
    double& refCentroX() { return m_centroX; }
    double& refCentroY() { return m_centroY; }

    /// File names formed by the last CarregaExame.
    QString arquivoA() const { return m_arquivoA; }
    QString arquivoD() const { return m_arquivoD; }
    QString arquivoM() const { return m_arquivoM; }

private:
    QString m_arquivoA;
    QString m_arquivoD;
    QString m_arquivoM;
    TMatrizAng m_aneis{};
    TMatrizAngAnel m_matrizD{};
    TMatrizAngAnel m_matrizM{};
    double m_centroX = 0;
    double m_centroY = 0;
    TAuxiliares m_auxiliares{};
};

} // namespace lumetra
