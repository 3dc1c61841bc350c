#pragma once
/// \file
/// The cornea of an exam as a module receives it (the contract's arrays and device record, read
/// into maps::ExamInput): the one set-up of the contact-lens and aberrometry modules, which both
/// link this layer and the maps' common code.

#include "CornealSurface.h"
#include "MapExam.h"

#include <QStringList>

namespace lumetra::optics {

struct ModuleCornea
{
    CornealSurface surface;
    CentralKeratometry keratometry;
    QStringList messages; ///< what the map computation and the cone library told, for the window
};

inline ModuleCornea corneaOf(const maps::ExamInput& in)
{
    ExamGeometry g;
    g.matrizM = in.matrizM;
    g.matrizD = in.matrizD;
    g.aneis = in.aneis;
    g.correctionFactor = in.correctionFactor;
    g.z0 = in.z0;
    g.coneType = in.coneType;
    g.ringCount = in.ringCount;
    ModuleCornea c;
    const ConeLibrary* cone = maps::moduleConeLibrary(c.messages);
    c.surface = CornealSurface::fromExam(g, cone, c.messages, &c.keratometry);
    return c;
}

} // namespace lumetra::optics
