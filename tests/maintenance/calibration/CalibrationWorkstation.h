#pragma once
// A workstation of its own for the calibration window's tests: the provisioning template's
// settings with the staged reference modules, an empty Calibração directory, and the
// simulated instrument (PipelineRunner) sharing that directory, so that what the window saves
// is what the next exam is measured with.
#include "PipelineRunner.h"

#include "Globals.h"
#include "MessageService.h"
#include "UBIniSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lumetra::test {

class CalibrationWorkstation
{
public:
    /// calibrator: TIPOCALIBRADOR; lastCalibration: ULTIMACALIB as stored.
    explicit CalibrationWorkstation(int calibrator = 1, const QString& lastCalibration = {})
    {
        const QString stage = QStringLiteral(LUMETRA_STAGE_DIR);
        QFile in(QStringLiteral(LUMETRA_SOURCE_DIR "/tools/workstation/VK1200.ini.in"));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(in.readAll()).replace(QStringLiteral("@STAGE@"), m_dir.path());
        text.replace(m_dir.path() + QStringLiteral("/Modulos"), stage + QStringLiteral("/Modulos"));
        text.replace(QStringLiteral("ULTIMACALIB=\n"),
                     QStringLiteral("ULTIMACALIB=%1\n").arg(lastCalibration));
        text.replace(QStringLiteral("TIPOCALIBRADOR=1"), QStringLiteral("TIPOCALIBRADOR=%1").arg(calibrator));
        QFile out(iniPath());
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toLatin1());
        out.close();

        // PipelineRunner makes Dados/Calibração under its work directory: the same one DIRCT names.
        m_run = std::make_unique<sim::PipelineRunner>(stage, m_dir.path());
        settings.setFileNameOverride(iniPath());
        RecordingMessageService quiet;
        ScopedMessageService scope(&quiet);
        settings.LoadAll(LUMETRA_MODEL_VK1200PX);
        DeviceInfo.RingCount = 32;
        PublishSettings(settings);
        DeviceInfo.ModelType = LUMETRA_MODEL_VK1200PX;
        // The capture window captures by itself at once.
        DeviceInfo.AutoCapture = 1;
        DeviceInfo.AutoCaptureDelay = 0;
    }

    QString iniPath() const { return m_dir.filePath(QStringLiteral("VK1200.ini")); }
    QString calibrationDir() const { return m_run->calibrationDir(); }
    sim::PipelineRunner& run() { return *m_run; }

    /// The model instrument: every eye and sphere this far behind the working distance.
    void setDistanceError(double error_mm)
    {
        m_distanceError_mm = error_mm;
        sim::ModelEye e = sim::ModelEye::sphere(7.8);
        e.distanceError_mm = error_mm;
        EXPECT_TRUE(m_run->setEye(e));
    }

    /// SimK of a sphere measured as an exam, minus its true power.
    double sphereError_D(double radius_mm)
    {
        sim::ModelEye e = sim::ModelEye::sphere(radius_mm);
        e.distanceError_mm = m_distanceError_mm;
        EXPECT_TRUE(m_run->setEye(e));
        const sim::ProcessedExam exam = m_run->process(m_run->capture(LUMETRA_EYE_RIGHT));
        EXPECT_EQ(exam.result, 1);
        return m_run->keratometry(exam).K1 - 337.5 / radius_mm;
    }

    QString setting(const QString& section, const QString& key) const
    {
        return settings.ReadValue(settings.FileName(), QStringLiteral("Str"), section, key);
    }

    TBIniSettings settings;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<sim::PipelineRunner> m_run;
    double m_distanceError_mm = 0.0;
};

} // namespace lumetra::test
