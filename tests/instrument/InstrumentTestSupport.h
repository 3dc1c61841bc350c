#pragma once
// Shared set-up of the instrument's pipeline tests: the staged modules, a work directory and
// the model eyes.
#include "PipelineRunner.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace lumetra::sim::testing {

/// A QApplication for the capture window (offscreen, as lumetra_test sets). It lives until the
/// process ends and is never destroyed: destroying it among the static destructors crashes.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "test_instrument";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

class InstrumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_run = std::make_unique<PipelineRunner>(QString::fromUtf8(LUMETRA_STAGE_DIR), m_dir.path());
    }

    PipelineRunner& run() { return *m_run; }
    QString workDir() const { return m_dir.path(); }

    static ModelEye eye(double r1, double r2, double axis = 0, double q = 0)
    {
        return ModelEye::toric(r1, r2, axis, q);
    }

    /// Capture, process and keratometry of the eye; fails the test when processing refuses.
    TDadosCeratometria measure(const ModelEye& e, int32_t selector = LUMETRA_EYE_RIGHT)
    {
        EXPECT_TRUE(run().setEye(e));
        const ProcessedExam exam = run().process(run().capture(selector));
        EXPECT_EQ(exam.result, 1);
        return exam.result == 1 ? run().keratometry(exam) : TDadosCeratometria{};
    }

    static int axisError(int measured, int truth)
    {
        const int d = std::abs(measured - truth) % 180;
        return std::min(d, 180 - d);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PipelineRunner> m_run;
};

} // namespace lumetra::sim::testing
