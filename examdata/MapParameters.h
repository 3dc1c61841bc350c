#pragma once
/// \file
/// The instrument values a map computation needs, as TBFuncoesMapas takes them by reference.

#include <QString>

namespace lumetra {

struct MapParameters
{
    double correctionFactor = 0.02;         ///< VK/FatorCorrecao: mm per image unit
    double z0 = 60.0;                       ///< VK/Z0: working distance, mm (see sdk/lumetra_cone.h)
    QString coneType = QStringLiteral("4"); ///< VK/TipoCone
    int ringCount = 32;                     ///< RingCount: the program runs with 32
};

} // namespace lumetra
