// The new exam wizard's step machine, as a table of (steps, event) -> (steps, labels, marks,
// buttons, close mode, height).
#include "newexam/NewExamSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace {

constexpr ExamEye R = ExamEye::Right;
constexpr ExamEye L = ExamEye::Left;

// Click: the label, then (as the window does) the step it leads to, successfully.
enum class Ev { Run, Fail, Click };

struct Action
{
    Ev ev;
    ExamEye eye;
    int tag = 0; ///< Click: the label
};

struct Case
{
    const char* name;
    bool doctor;
    std::vector<Action> actions;
    int right, left; ///< steps afterwards
    CloseMode close;
    int height;
    bool doctorList;
    const char* rightLabels; ///< "B" reachable / "r" not, labels 1..4
    const char* rightMarks;  ///< "v" check mark shown
    int rightArrow;
    bool rightExecute;
};

std::string labels(const NewExamSession& s, ExamEye e)
{
    std::string t;
    for (int tag = 1; tag <= 4; ++tag)
        t += s.labelReachable(e, tag) ? 'B' : 'r';
    return t;
}

std::string marks(const NewExamSession& s, ExamEye e)
{
    std::string t;
    for (int tag = 1; tag <= 4; ++tag)
        t += s.checkMark(e, tag) ? 'v' : '-';
    return t;
}

const Case kCases[] = {
    {"fresh window", true, {}, 1, 1, CloseMode::Fechar, 350, true, "Brrr", "----", 1, true},
    {"capture without a doctor is refused",
     false,
     {{Ev::Run, R}},
     1,
     1,
     CloseMode::Fechar,
     350,
     true,
     "Brrr",
     "----",
     1,
     true},
    {"failed capture stays",
     true,
     {{Ev::Fail, R}},
     1,
     1,
     CloseMode::Fechar,
     350,
     true,
     "Brrr",
     "----",
     1,
     true},
    {"capture: cancel mode, doctor locked",
     true,
     {{Ev::Run, R}},
     2,
     1,
     CloseMode::Cancelar,
     350,
     false,
     "BBrr",
     "v---",
     2,
     true},
    {"detection",
     true,
     {{Ev::Run, R}, {Ev::Run, R}},
     3,
     1,
     CloseMode::Cancelar,
     350,
     false,
     "BBBr",
     "vv--",
     3,
     true},
    {"failed map still enlarges",
     true,
     {{Ev::Run, R}, {Ev::Run, R}, {Ev::Fail, R}},
     3,
     1,
     CloseMode::Cancelar,
     623,
     false,
     "BBBr",
     "vv--",
     3,
     true},
    {"map",
     true,
     {{Ev::Run, R}, {Ev::Run, R}, {Ev::Run, R}},
     4,
     1,
     CloseMode::Cancelar,
     623,
     false,
     "BBBB",
     "vvv-",
     4,
     true},
    {"failed save stays at save, large",
     true,
     {{Ev::Run, R}, {Ev::Run, R}, {Ev::Run, R}, {Ev::Fail, R}},
     4,
     1,
     CloseMode::Cancelar,
     623,
     false,
     "BBBB",
     "vvv-",
     4,
     true},
    {"saved with the other eye at 1: small, Fechar",
     true,
     {{Ev::Run, R}, {Ev::Run, R}, {Ev::Run, R}, {Ev::Run, R}},
     5,
     1,
     CloseMode::Fechar,
     350,
     false,
     "rrrr",
     "vvvv",
     0,
     false},
    {"saved with the other eye at 3: stays large",
     true,
     {{Ev::Run, L}, {Ev::Run, L}, {Ev::Run, R}, {Ev::Run, R}, {Ev::Run, R}, {Ev::Run, R}},
     5,
     3,
     CloseMode::Cancelar,
     623,
     false,
     "rrrr",
     "vvvv",
     0,
     false},
    {"click on label 1 goes back and recaptures",
     true,
     {{Ev::Run, R}, {Ev::Run, R}, {Ev::Click, R, 1}},
     2,
     1,
     CloseMode::Cancelar,
     350,
     false,
     "BBrr",
     "v---",
     2,
     true},
    {"click on an unreachable label is ignored",
     true,
     {{Ev::Run, R}, {Ev::Click, R, 4}},
     2,
     1,
     CloseMode::Cancelar,
     350,
     false,
     "BBrr",
     "v---",
     2,
     true},
    {"labels of a saved eye ignore clicks",
     true,
     {{Ev::Run, R}, {Ev::Run, R}, {Ev::Run, R}, {Ev::Run, R}, {Ev::Click, R, 1}},
     5,
     1,
     CloseMode::Fechar,
     350,
     false,
     "rrrr",
     "vvvv",
     0,
     false},
    {"a finished eye does not run",
     true,
     {{Ev::Run, R}, {Ev::Run, R}, {Ev::Run, R}, {Ev::Run, R}, {Ev::Run, R}},
     5,
     1,
     CloseMode::Fechar,
     350,
     false,
     "rrrr",
     "vvvv",
     0,
     false},
    {"both eyes saved",
     true,
     {{Ev::Run, R},
      {Ev::Run, R},
      {Ev::Run, R},
      {Ev::Run, R},
      {Ev::Run, L},
      {Ev::Run, L},
      {Ev::Run, L},
      {Ev::Run, L}},
     5,
     5,
     CloseMode::Fechar,
     350,
     false,
     "rrrr",
     "vvvv",
     0,
     false},
};

class SessionTable : public ::testing::TestWithParam<Case>
{
};

TEST_P(SessionTable, StepsLabelsButtonsCloseModeHeight)
{
    const Case& c = GetParam();
    NewExamSession s;
    s.setDoctorChosen(c.doctor);
    for (const Action& a : c.actions) {
        if (a.ev == Ev::Click) {
            if (s.labelClicked(a.eye, a.tag) && s.begin(a.eye) == StepRefusal::None)
                s.finish(a.eye, true);
            continue;
        }
        if (s.begin(a.eye) == StepRefusal::None)
            s.finish(a.eye, a.ev == Ev::Run);
    }
    EXPECT_EQ(s.step(R), c.right);
    EXPECT_EQ(s.step(L), c.left);
    EXPECT_EQ(s.closeMode(), c.close);
    EXPECT_EQ(s.height(), c.height);
    EXPECT_EQ(s.memosVisible(), c.height == NewExamSession::kLargeHeight);
    EXPECT_EQ(s.doctorListEnabled(), c.doctorList);
    EXPECT_EQ(labels(s, R), c.rightLabels);
    EXPECT_EQ(marks(s, R), c.rightMarks);
    EXPECT_EQ(s.arrowStep(R), c.rightArrow);
    EXPECT_EQ(s.executeEnabled(R), c.rightExecute);
    EXPECT_EQ(s.memosEditable(R), c.right != 5);
    EXPECT_TRUE(s.canClose());
}

INSTANTIATE_TEST_SUITE_P(Wizard, SessionTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

TEST(NewExamSession, RefusalsAndRunningStep)
{
    NewExamSession s;
    EXPECT_EQ(s.begin(R), StepRefusal::NoDoctor);
    s.setDoctorChosen(true);
    ASSERT_EQ(s.begin(R), StepRefusal::None);
    // While a step runs nothing else starts, no label reacts and the window cannot close.
    EXPECT_EQ(s.begin(L), StepRefusal::Busy);
    EXPECT_FALSE(s.labelClicked(R, 1));
    EXPECT_FALSE(s.canClose());
    EXPECT_FALSE(s.executeEnabled(R));
    EXPECT_FALSE(s.executeEnabled(L));
    EXPECT_FALSE(s.doctorListEnabled());
    s.finish(R, true);
    EXPECT_TRUE(s.canClose());
    EXPECT_TRUE(s.closeNeedsQuestion());
    s.setStep(R, 9);
    EXPECT_EQ(s.step(R), 5);
    s.setStep(R, -3);
    EXPECT_EQ(s.step(R), 1);
    EXPECT_EQ(s.begin(R), StepRefusal::None);
}

} // namespace
} // namespace lumetra
