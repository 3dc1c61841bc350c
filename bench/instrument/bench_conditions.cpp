// The condition road (instrument/sim/ConditionRoad.h) frame by frame: right, accepted wrong or
// refused against the surface's own truth, counted per condition group. Prints every frame that
// is not right (--all: every frame) and the counts:
//   build-x/bench/instrument/bench_conditions [--quick] [--all] [--group NAME]
#include "ConditionRoad.h"
#include "ConeGeometry.h"
#include "Bmp.h"
#include "RingDetector.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

using namespace lumetra;
using namespace lumetra::sim;

namespace {

struct Count
{
    int frames = 0, right = 0, wrong = 0, refused = 0, clinic = 0, clinicRefused = 0;
    void add(const road::Frame& f, road::Verdict v)
    {
        ++frames;
        right += v == road::Verdict::Right;
        wrong += v == road::Verdict::AcceptedWrong;
        refused += v == road::Verdict::Refused;
        clinic += f.clinic;
        clinicRefused += f.clinic && v == road::Verdict::Refused;
    }
};

void printCount(const char* name, const Count& c)
{
    std::printf("%-16s %6d %6d %8d %8d | %6d %8d (%.1f %%)\n", name, c.frames, c.right, c.wrong, c.refused, c.clinic,
                c.clinicRefused, c.clinic ? 100.0 * c.clinicRefused / c.clinic : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
        if (getenv("LFOCUS")) {
            GrayImage g;
            decodeBmp(reinterpret_cast<const uint8_t*>(central.constData()), size_t(central.size()), g);
            const Focus fo = focusOf(g);
            std::printf("focus %d %.2f  ", fo.litPixels, fo.contrast_grey);
        }
        if (getenv("LDUMP") && f.name.find(getenv("LDUMP")) != std::string::npos && !f.leftEye) {
            const ProcessedExam ex = run.process(central);
            for (int i = 0; i < 360; i += 5) {
                std::printf("m%3d n%2d:", i, ex.aneis[size_t(i)]);
                for (int r = 1; r <= ex.aneis[size_t(i)]; ++r)
                    std::printf(" %5.1f", ex.m[size_t(i)][size_t(r)]);
                std::printf("\n   D   :");
                for (int r = 1; r <= ex.aneis[size_t(i)]; ++r)
                    std::printf(" %5.1f", ex.d[size_t(i)][size_t(r)]);
                std::printf("\n");
            }
        }
        if (getenv("LSTAT")) {
            const ProcessedExam ex = run.process(central);
            if (ex.result == 1) {
                double rise = 0, jump = 0, rough = 0;
                int n = 0;
                for (int i = 0; i < 360; ++i) {
                    rise += ex.d[size_t(i)][3] - ex.d[size_t(i)][1];
                    for (int r = 1; r + 2 <= std::min(ex.aneis[size_t(i)], 20); ++r) {
                        const double d2 = ex.d[size_t(i)][size_t(r + 2)] - 2 * ex.d[size_t(i)][size_t(r + 1)] + ex.d[size_t(i)][size_t(r)];
                        jump = std::max(jump, std::fabs(d2));
                        rough += d2 * d2;
                        ++n;
                    }
                }
                std::printf("stat rise %6.2f jump %6.2f rough %6.3f  ", rise / 360, jump, std::sqrt(rough / std::max(n, 1)));
            } else
                std::printf("stat -  ");
        }
        const road::Judgement j = road::judge(run, f, central);
        if (!groups.count(f.group))
            order.push_back(f.group);
        groups[f.group].add(f, j.verdict);
        total.add(f, j.verdict);
        if (all || j.verdict != road::Verdict::Right) {
            const char* verdict = j.verdict == road::Verdict::Right           ? "right"
                                  : j.verdict == road::Verdict::AcceptedWrong ? "WRONG"
                                                                              : "refused";
            if (j.verdict == road::Verdict::Refused)
                std::printf("%-8s %-48s %s %s (%d)\n", verdict, f.name.c_str(), f.leftEye ? "OS" : "OD",
                            f.clinic ? "clinic" : "", j.result);
            else
                std::printf("%-8s %-48s %s %s K1 %+7.3f K2 %+7.3f (at its centre %+7.3f %+7.3f) axis %3d hot spot %6.3f conf %5.1f %s\n", verdict,
                            f.name.c_str(), f.leftEye ? "OS" : "OD", f.clinic ? "clinic" : "", j.k1Error_D,
                            j.k2Error_D, j.k1ErrorAtCentre_D, j.k2ErrorAtCentre_D, j.axisError_deg, j.hotSpot_mm, j.confidence, j.why.c_str());
            std::fflush(stdout);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("\n%-16s %6s %6s %8s %8s | %6s %8s\n", "group", "frames", "right", "wrong", "refused", "clinic",
                "refused");
    for (const std::string& g : order)
        printCount(g.c_str(), groups[g]);
    printCount("all", total);
    std::printf("%.1f s, %.0f ms a frame (render, processing, keratometry, tangential map)\n", seconds,
                1000.0 * seconds / std::max(1, total.frames));
    return total.wrong == 0 ? 0 : 2;
}
