#pragma once
// The clinic's day as one test: a freshly provisioned workstation in a temporary directory, an X
// server with a window manager, and the staged program run once per stage of the road with the
// window driver (driver/) working its windows. After each run the stage's check reads the
// database, the files and the screenshots the run left.
//
// A stage is registered by the file that checks it:
//
//     void afterCalibration(Road& road) { EXPECT_TRUE(QFile::exists(road.path("Dados/..."))); }
//     LUMETRA_ROAD_STAGE(10, "calibrate", afterCalibration);
//
// and the driver's step of the same name (driver/step_*.cpp) does the work. Stages run in
// order of their numbers. LUMETRA_ROAD_STAGE_PREPARED(order, "name", prepare, check) also runs
// prepare before the program starts (what a technician sets up by hand outside the program).
//
// Environment: LUMETRA_ROAD_STEPS=a,b runs only those stages; LUMETRA_ROAD_WORKSTATION=DIR uses
// (and keeps) that workstation instead of a fresh one, provisioning what it lacks;
// LUMETRA_ROAD_SHOTS=DIR puts the screenshots there (default: <artifacts>/road).

#include <QString>
#include <QStringList>

#include <functional>

namespace lumetra::road {

struct Road
{
    QString stage;       ///< the built program's directory (build/stage)
    QString workstation; ///< the workstation the program runs in
    QString scratch;     ///< backup media, PDF files and other output of the road
    QString shots;       ///< where the screenshots go
    QString display;     ///< the X server's DISPLAY
    QString stageName;   ///< the stage now running

    QString path(const QString& relative) const;
    /// Runs the program with the driver's step; its exit code (0: the step passed), with what
    /// the program and the driver wrote in output.
    int run(const QString& step, QString* output = nullptr, int timeoutSeconds = 600) const;
    /// The rows of a query on the workstation's database, each row's columns joined with a tab
    /// (NULL as an empty text). Run in a child process, which lets the database go with it.
    QStringList query(const QString& sql) const;
    /// One value: the first column of the first row ("" when there is none).
    QString scalar(const QString& sql) const;
    /// The screenshots the stage now running left (file paths).
    QStringList stageShots() const;
    /// Runs the workstation's lumetra-cli with args (for checks that measure what a stage
    /// left, never for the stage's own work); its exit code, with standard output in out.
    int cli(const QStringList& args, QString* out = nullptr, QString* err = nullptr,
            int timeoutSeconds = 120) const;
};

using StageCheck = void (*)(Road&);

struct StageRegistration
{
    StageRegistration(int order, const char* step, StageCheck check);
    /// prepare runs before the program starts for the stage: the outside world a user sets up
    /// by hand (a module's settings file, a medium). A failure it records stops the road.
    StageRegistration(int order, const char* step, StageCheck prepare, StageCheck check);
};

} // namespace lumetra::road

#define LUMETRA_ROAD_STAGE(order, step, check)                                                               \
    static const ::lumetra::road::StageRegistration check##Stage(order, step, check)
#define LUMETRA_ROAD_STAGE_PREPARED(order, step, prepare, check)                                             \
    static const ::lumetra::road::StageRegistration check##Stage(order, step, prepare, check)
