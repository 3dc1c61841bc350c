// The condition road (instrument/sim/ConditionRoad.h) frame by frame: right, accepted wrong,
// wrong but flagged by its confidence, or refused against the surface's own truth, counted per condition
// group. Prints every frame that is not right (--all: every frame) and the counts:
//   build-x/bench/instrument/bench_conditions [--quick] [--all] [--group NAME]
#include "ConditionRoad.h"
#include "ConeGeometry.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

using namespace lumetra;
using namespace lumetra::sim;

namespace {

struct Count
{
    int frames = 0, right = 0, wrong = 0, flagged = 0, refused = 0, clinic = 0, clinicRefused = 0;
    int rightButOffAtVertex = 0; ///< right, but SimK off by more than the bound about the vertex
    void add(const road::Frame& f, const road::Judgement& j)
    {
        const road::Verdict v = j.verdict;
        rightButOffAtVertex +=
            v == road::Verdict::Right && (std::fabs(j.k1ErrorAtVertex_D) > road::kSimKBound_D ||
                                          std::fabs(j.k2ErrorAtVertex_D) > road::kSimKBound_D);
        ++frames;
        right += v == road::Verdict::Right;
        wrong += v == road::Verdict::AcceptedWrong;
        flagged += v == road::Verdict::FlaggedWrong;
        refused += v == road::Verdict::Refused;
        clinic += f.clinic;
        clinicRefused += f.clinic && v == road::Verdict::Refused;
    }
};

void printCount(const char* name, const Count& c)
{
    std::printf("%-16s %6d %6d %8d %8d %8d | %6d %8d (%.1f %%) | %6d\n", name, c.frames, c.right, c.wrong,
                c.flagged, c.refused, c.clinic, c.clinicRefused,
                c.clinic ? 100.0 * c.clinicRefused / c.clinic : 0.0, c.rightButOffAtVertex);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // Qt took the workstation's; the figures keep their point
    bool full = true, all = false;
    const char* only = nullptr;
    for (int a = 1; a < argc; ++a) {
        if (!std::strcmp(argv[a], "--quick"))
            full = false;
        else if (!std::strcmp(argv[a], "--all"))
            all = true;
        else if (!std::strcmp(argv[a], "--group") && a + 1 < argc)
            only = argv[++a];
    }
    QTemporaryDir work;
    PipelineRunner run(QString::fromUtf8(LUMETRA_STAGE_DIR), work.path());
    ConeGeometry cone;
    if (!loadConeGeometry(LUMETRA_STAGE_DIR "/ViruZere.so", "4", 60.0, 32, cone))
        return 1;
    std::map<std::string, Count> groups;
    std::vector<std::string> order;
    Count total;
    const auto start = std::chrono::steady_clock::now();
    for (const road::Frame& f : road::frames(full)) {
        if (only && f.group != only)
            continue;
        const QByteArray central = road::render(f, cone);
        const road::Judgement j = road::judge(run, f, central);
        if (!groups.count(f.group))
            order.push_back(f.group);
        groups[f.group].add(f, j);
        total.add(f, j);
        if (all || j.verdict != road::Verdict::Right) {
            const char* verdict = j.verdict == road::Verdict::Right           ? "right"
                                  : j.verdict == road::Verdict::AcceptedWrong ? "WRONG"
                                  : j.verdict == road::Verdict::FlaggedWrong  ? "flagged"
                                                                              : "refused";
            if (j.verdict == road::Verdict::Refused)
                std::printf("%-8s %-48s %s %s (%d)\n", verdict, f.name.c_str(), f.leftEye ? "OS" : "OD",
                            f.clinic ? "clinic" : "", j.result);
            else
                std::printf("%-8s %-48s %s %s K1 %+7.3f K2 %+7.3f (about the vertex %+7.3f %+7.3f, centre "
                            "off %.3f mm) axis %3d hot spot %6.3f conf %5.1f %s\n",
                            verdict, f.name.c_str(), f.leftEye ? "OS" : "OD", f.clinic ? "clinic" : "",
                            j.k1Error_D, j.k2Error_D, j.k1ErrorAtVertex_D, j.k2ErrorAtVertex_D,
                            j.centreOff_mm, j.axisError_deg, j.hotSpot_mm, j.confidence, j.why.c_str());
            std::fflush(stdout);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("\n%-16s %6s %6s %8s %8s %8s | %6s %8s          | %s\n", "group", "frames", "right", "wrong",
                "flagged", "refused", "clinic", "refused", "right, SimK off about the vertex");
    std::printf(
        "(wrong: accepted wrong at a confidence of %.0f %% or more; flagged: wrong, below it, so the wizard "
        "asks for a new capture)\n",
        road::kIndiceConf_pct);
    for (const std::string& g : order)
        printCount(g.c_str(), groups[g]);
    printCount("all", total);
    std::printf("%.1f s, %.0f ms a frame (render, processing, keratometry, tangential map)\n", seconds,
                1000.0 * seconds / std::max(1, total.frames));
    return total.wrong == 0 ? 0 : 2;
}
