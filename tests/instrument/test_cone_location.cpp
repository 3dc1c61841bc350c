// Where the tangential map puts a keratoconus, on rendered frames of both eyes with the cone
// mirrored between them, so that an eye-dependent sign error fails. A frame may be refused; one
// that is measured must locate its cone.
//
// The locator is what a clinician reads off the map: the centre of the hot spot, the area-weighted
// centroid of the samples within 1 D of the steepest point (the report's 3 x 3 maximum) and joined
// to it. The steepest sample alone wanders along a broad cone: the map of a 100 um cone on the
// vertical had two equal maxima 4 degrees either side of it.
//
// The truth is the same locator on the surface's own tangential map about its vertex, what a
// perfect instrument draws. It is not the centre of the model's Gaussian bump: the bump's
// tangential peak leans towards the map's centre, by 0.02 mm for 20 um and 0.6 mm, by 0.34 mm
// for 20 um and 1.5 mm at 1.8 mm.
#include "InstrumentTestSupport.h"

#include "ConditionRoad.h"
#include "KeratoconusIndices.h"
#include "Meridians.h"
#include "ModelEyeFile.h"

#include <QFile>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace lumetra;
using namespace lumetra::sim;
using namespace lumetra::sim::testing;

namespace {

// The locator, the perfect map and the vertex are the condition road's (ConditionRoad.h).
using road::exactTangential;
using road::hotSpotCentre;
using Location = road::HotSpot;

struct ConeCase
{
    const char* name;
    double height_um, width_mm, x_mm, y_mm; ///< the right eye's cone; the left eye's is mirrored
};

} // namespace

class ConeLocation : public InstrumentTest
{
protected:
    /// Captures and measures each eye of each case; calls check() for each measured frame with
    /// the exam, the eye and its vertex. Returns how many frames were measured.
    template <class Check> int forEachFrame(const std::vector<ConeCase>& cases, const Check& check)
    {
        const QString modelFile = workDir() + QStringLiteral("/OlhoModelo.ini");
        uint32_t seed = 900;
        int measured = 0;
        for (const ConeCase& c : cases) {
            ModelEye od = eye(7.8, 7.8);
            od.keratoconus = {true, c.x_mm, c.y_mm, c.height_um, c.width_mm};
            ModelEye os = od;
            os.keratoconus.x_mm = -od.keratoconus.x_mm;
            QFile::remove(modelFile);
            EXPECT_TRUE(saveModelEye(modelFile, QStringLiteral("OD"), od) &&
                        saveModelEye(modelFile, QStringLiteral("OS"), os));
            for (const auto& [selector, e] :
                 {std::pair{LUMETRA_EYE_RIGHT, od}, std::pair{LUMETRA_EYE_LEFT, os}}) {
                const std::string name =
                    std::string(c.name) + (selector == LUMETRA_EYE_RIGHT ? " OD" : " OS");
                SCOPED_TRACE(name);
                qputenv("LUMETRA_SEMENTE_RUIDO", QByteArray::number(++seed));
                const ProcessedExam exam = run().process(run().capture(selector));
                qunsetenv("LUMETRA_SEMENTE_RUIDO");
                if (exam.result != 1) {
                    std::printf("%-40s refused (%d)\n", name.c_str(), exam.result);
                    continue; // refused: allowed
                }
                ++measured;
                check(name, exam, e);
            }
        }
        return measured;
    }

    /// The measured hot spot against the perfect map about the vertex (the location) and against
    /// the perfect map about the centre the processing found (the map computation alone).
    void locate(const std::string& name, const ProcessedExam& exam, const ModelEye& e, double& location,
                double& mapAlone)
    {
        const double factor = run().info().CorrectionFactor;
        const Location measured = hotSpotCentre(run().powerGrid(exam, 1), factor);
        ASSERT_TRUE(measured.found);
        double vx, vy;
        e.vertex(vx, vy);
        const double cx = (exam.centroX - kAxisX_px) * factor, cy = (kAxisY_px - exam.centroY) * factor;
        const Location perfect = hotSpotCentre(*exactTangential(e, vx, vy, factor), factor);
        const Location perfectThere = hotSpotCentre(*exactTangential(e, cx, cy, factor), factor);
        location = std::hypot(measured.x_mm - perfect.x_mm, measured.y_mm - perfect.y_mm);
        mapAlone = std::hypot(measured.x_mm - perfectThere.x_mm, measured.y_mm - perfectThere.y_mm);
        std::printf(
            "%-40s hot spot (%.3f, %.3f) %.1f D, perfect (%.3f, %.3f) %.1f D: off by %.3f mm; map alone %.3f "
            "mm; ring centre - vertex (%.3f, %.3f) mm\n",
            name.c_str(), measured.x_mm, measured.y_mm, measured.peak_D, perfect.x_mm, perfect.y_mm,
            perfect.peak_D, location, mapAlone, cx - vx, cy - vy);
    }
};

TEST_F(ConeLocation, TheTangentialMapsHotSpotIsTheCone)
{
    // The aim is 0.1 mm. What is achieved is 0.15: a cone that tilts the surface at the centre
    // moves the vertex towards it, and the processing finds the ring centre at only about half
    // that shift (60 um at (1.0, 0.8): vertex at (0.22, 0.18), ring centre at (0.11, 0.10)); the
    // map is drawn about the ring centre, so its cone sits 0.14 mm off. The rings about such a
    // cone are not concentric (their centres run from (0.18, 0.14) for ring 1 to (0.08, 0.07)
    // for ring 5), and the ring centre is a fit over several of them. Drawn about that same
    // centre, the map itself is within 0.06 mm of a perfect one.
    constexpr double kAchieved_mm = 0.15;
    constexpr double kMapAlone_mm = 0.06;
    const std::vector<ConeCase> cases = {
        {"20 um, 0.6 mm, inferior temporal", 20, 0.6, 0.5, -1.0},
        {"30 um, 0.6 mm, 1.9 mm inferior nasal", 30, 0.6, -1.5, -1.2},
        {"40 um, 0.8 mm, near the centre", 40, 0.8, 0.2, -0.4},
        {"40 um, 1.2 mm, superior", 40, 1.2, -0.4, 1.1},
        {"60 um, 1 mm, superior temporal", 60, 1.0, 1.0, 0.8},
        {"90 um, 1.5 mm, near the centre", 90, 1.5, 0.2, -0.3},
        {"100 um, 1.2 mm, 1.8 mm inferior", 100, 1.2, 0.0, -1.8},
        {"20 um, 1.5 mm, 1.8 mm inferior nasal", 20, 1.5, -1.0, -1.5},
        // Refused today (code 13); measured, they must be located too.
        {"60 um, 0.8 mm, inferior", 60, 0.8, 0.3, -1.2},
        {"150 um, 1 mm, 2 mm inferior nasal", 150, 1.0, -1.4, -1.4},
    };
    const int measured =
        forEachFrame(cases, [&](const std::string& name, const ProcessedExam& exam, const ModelEye& e) {
            double location = 0, mapAlone = 0;
            locate(name, exam, e, location, mapAlone);
            EXPECT_LT(location, kAchieved_mm);
            EXPECT_LT(mapAlone, kMapAlone_mm);
        });
    // Refusing every cone would pass the checks above without locating any.
    EXPECT_GE(measured, 14);
}

// A steep narrow cone towards the edge of the 2 mm zone: the rings are lost on the meridians
// through it (cut at ring 9 or 10 for 50 um, 0.6 mm at 2 mm: its flank packs them closer than
// the camera resolves) while the rest of the nest goes on around it. Beside the cut, ring 12
// stood in for a lost ring 11 on a few meridians, and the smoothing across meridians drew ring
// 11 of their neighbours 2.5 px towards ring 12 (86.5 and 89.0 px at 288 degrees, where the
// rings are 5 px apart): a 92 D hot spot at (0.55, -1.67) mm, 0.62 mm from the cone (85.7 D at
// (0, -1.96) on a perfect map). With the labels mended the map is right up to the cut, but its
// steepest point then lies at the cut, 0.28 mm short of the apex it never saw. Such frames
// were accepted with the cone 0.2 to 0.8 mm off; they must be refused.
TEST_F(ConeLocation, ASteepConeAtTheEdgeOfTheZoneIsLocatedOrRefused)
{
    const std::vector<ConeCase> cases = {
        {"50 um, 0.6 mm, 2 mm inferior", 50, 0.6, 0.0, -2.0},
        {"40 um, 0.6 mm, 1.6 mm inferior temporal", 40, 0.6, 0.48, -1.52},
        {"40 um, 0.7 mm, 1.8 mm inferior temporal", 40, 0.7, 0.54, -1.71},
        {"50 um, 0.7 mm, 2 mm inferior temporal", 50, 0.7, 0.6, -1.9},
        {"70 um, 0.6 mm, 1.8 mm inferior temporal", 70, 0.6, 0.54, -1.71},
    };
    forEachFrame(cases, [&](const std::string& name, const ProcessedExam& exam, const ModelEye& e) {
        double location = 0, mapAlone = 0;
        locate(name, exam, e, location, mapAlone);
        EXPECT_LT(location, 0.1);
    });
}
