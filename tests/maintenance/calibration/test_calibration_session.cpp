// The calibration window's session driven through tables: state x event -> state, enabled
// commands, pictures and what saving needs.
#include "calibration/CalibrationSession.h"

#include <gtest/gtest.h>

using namespace lumetra;

namespace {

SphereMeasurement sphere(int k)
{
    SphereMeasurement m;
    m.reference_mm = kCalibrationSphereRadii_mm[size_t(k - 1)];
    for (int r = 1; r <= 32; ++r)
        m.ringRadii_mm.push_back(0.02 + m.reference_mm * 0.99);
    return m;
}

/// Events: M measured (the current sphere), N next, P previous, T timer, S square, C circular.
CalibrationSession run(CalibratorKind kind, const std::string& events)
{
    CalibrationSession s(kind);
    s.show();
    for (char e : events) {
        switch (e) {
        case 'M':
            s.sphereMeasured(sphere(std::min(s.esferaAtual(), 4)));
            break;
        case 'N':
            s.next();
            break;
        case 'P':
            s.previous();
            break;
        case 'T':
            s.timerFired();
            break;
        case 'S':
            s.calibratorChanged(CalibratorKind::Square);
            break;
        case 'C':
            s.calibratorChanged(CalibratorKind::Circular);
            break;
        default:
            break;
        }
    }
    return s;
}

std::string flags(const CalibrationSession& s)
{
    // prev next choice process timer pictures playing
    std::string f;
    for (bool b : {s.previousEnabled(), s.nextEnabled(), s.calibratorChoiceEnabled(), s.processEnabled(),
                   s.timerRunning(), s.positionPicturesVisible(), s.turnPlaying()})
        f += b ? '1' : '0';
    return f;
}

std::string outlines(const CalibrationSession& s)
{
    std::string f;
    for (int k = 1; k <= 4; ++k)
        f += s.outlined(k) ? '1' : '0';
    return f;
}

std::string squareMarks(const CalibrationSession& s)
{
    std::string f;
    for (int k = 1; k <= 4; ++k)
        f += s.squareMark(k) ? '1' : '0';
    return f;
}

std::string discMarks(const CalibrationSession& s)
{
    const DiscMarks m = s.discMarks();
    std::string f;
    for (bool b : {m.top, m.right, m.bottom, m.left})
        f += b ? '1' : '0';
    return f;
}

std::string feita(const CalibrationSession& s)
{
    std::string f;
    for (int k = 1; k <= 4; ++k)
        f += s.esferaFeita(k) ? '1' : '0';
    return f;
}

} // namespace

TEST(CalibrationSession, CircularCalibrator)
{
    struct Case
    {
        const char* events;
        int atual, anterior;
        const char* flags; // prev next choice process timer pictures playing
        const char* feita;
        const char* marks; // top right bottom left
        const char* outlines;
        DiscTurn turn;
        const char* radius;
    };
    const Case cases[] = {
        {"", 1, 0, "0111010", "0000", "0000", "1000", {1, 2}, "7.73"},
        // Measuring sphere 1 turns the disc to sphere 2; the pictures come back with the timer.
        {"M", 2, 1, "0011101", "1000", "0000", "1100", {1, 2}, "8.05"},
        {"MT", 2, 1, "1111010", "1000", "0100", "1100", {1, 2}, "8.05"},
        {"MTM", 3, 2, "0011101", "1100", "0100", "1110", {2, 3}, "8.34"},
        {"MTMT", 3, 2, "1111010", "1100", "0110", "1110", {2, 3}, "8.34"},
        {"MTMTMT", 4, 3, "1011010", "1110", "0111", "1111", {3, 4}, "8.91"},
        // The fourth sphere: no turn, the marks at once, the button saves.
        {"MTMTMTM", 5, 4, "1011010", "1111", "1111", "1111", {3, 4}, "8.91"},
        // Back from 4 to 3: sphere 3 is to be measured again, the disc turns back.
        {"MTMTMTP", 3, 4, "0011101", "1100", "0111", "1110", {4, 3}, "8.34"},
        {"MTMTMTPT", 3, 4, "1111010", "1100", "0110", "1110", {4, 3}, "8.34"},
        // "Próxima esfera" skips a sphere and locks the calibrator choice until back at 1.
        {"N", 2, 1, "0001101", "0000", "0000", "1100", {1, 2}, "8.05"},
        {"NT", 2, 1, "1101010", "0000", "0000", "1100", {1, 2}, "8.05"},
        {"NTPT", 1, 2, "0111010", "0000", "0000", "1000", {2, 1}, "7.73"},
    };
    for (const Case& c : cases) {
        const CalibrationSession s = run(CalibratorKind::Circular, c.events);
        SCOPED_TRACE(c.events);
        EXPECT_EQ(s.esferaAtual(), c.atual);
        EXPECT_EQ(s.esferaAnterior(), c.anterior);
        EXPECT_EQ(flags(s), c.flags);
        EXPECT_EQ(feita(s), c.feita);
        EXPECT_EQ(discMarks(s), c.marks);
        EXPECT_EQ(outlines(s), c.outlines);
        EXPECT_EQ(s.loadedTurn(), c.turn);
        EXPECT_EQ(s.radiusText().toStdString(), c.radius);
        EXPECT_EQ(s.processCaption(), c.atual == 5 ? kSaveCaption : kProcessCaption);
    }
}

TEST(CalibrationSession, SquareCalibrator)
{
    struct Case
    {
        const char* events;
        int atual;
        const char* flags; // prev next choice process timer pictures playing
        const char* marks;
        const char* outlines;
    };
    const Case cases[] = {
        {"", 1, "0111010", "0000", "1000"},
        // Processing neither disables nor enables the calibrator choice.
        {"M", 2, "1111010", "1000", "0100"},
        // Sphere 2 skipped: measuring sphere 3 still marks 1, 2 and 3.
        {"MNTM", 4, "1001010", "1110", "0001"},
        {"MMMM", 5, "1111010", "1111", "0000"},
        {"MMMMP", 4, "1011100", "1111", "0001"},
        {"MMMMPT", 4, "1011010", "1111", "0001"},
    };
    for (const Case& c : cases) {
        const CalibrationSession s = run(CalibratorKind::Square, c.events);
        SCOPED_TRACE(c.events);
        EXPECT_EQ(s.esferaAtual(), c.atual);
        EXPECT_EQ(flags(s), c.flags);
        EXPECT_EQ(squareMarks(s), c.marks);
        EXPECT_EQ(outlines(s), c.outlines);
    }
}

TEST(CalibrationSession, SavingNeedsAllFourSpheresOfThisSession)
{
    struct Case
    {
        CalibratorKind kind;
        const char* events;
        bool canSave;
        std::vector<int> missing;
    };
    const Case cases[] = {
        {CalibratorKind::Square, "MMMM", true, {}},
        {CalibratorKind::Circular, "MTMTMTM", true, {}},
        // Skipped with "Próxima esfera": old sphere files on disk do not count.
        {CalibratorKind::Square, "MNTMM", false, {2}},
        {CalibratorKind::Square, "NTNTNTN", false, {1, 2, 3, 4}},
        {CalibratorKind::Circular, "MTNTMTM", false, {2}},
        // Measured again after going back: still four.
        {CalibratorKind::Square, "MMMPTMM", true, {}},
        // Four measured, but not yet at the save step.
        {CalibratorKind::Square, "MMMMPT", false, {}},
    };
    for (const Case& c : cases) {
        const CalibrationSession s = run(c.kind, c.events);
        SCOPED_TRACE(c.events);
        EXPECT_EQ(s.canSave(), c.canSave);
        EXPECT_EQ(s.missingSpheres(), c.missing);
        EXPECT_EQ(s.processEnabled(), s.esferaAtual() <= 4 || c.canSave);
        const CalibrationFit fit = s.fit(32);
        EXPECT_EQ(fit.ok, c.missing.empty());
        if (!c.missing.empty()) {
            EXPECT_TRUE(fit.error.contains(QString::number(c.missing.front())));
        }
    }
}

TEST(CalibrationSession, ChangingTheCalibratorStartsAgainAtSphereOneAndKeepsTheMeasurements)
{
    CalibrationSession s = run(CalibratorKind::Circular, "MTMT");
    s.calibratorChanged(CalibratorKind::Square);
    EXPECT_EQ(s.esferaAtual(), 1);
    EXPECT_EQ(s.calibrator(), CalibratorKind::Square);
    EXPECT_TRUE(s.measuredInSession(1));
    EXPECT_TRUE(s.measuredInSession(2));
    EXPECT_FALSE(s.turnPlaying());
    EXPECT_EQ(outlines(s), "1000");
}
