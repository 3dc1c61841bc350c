#pragma once
/// \file
/// The step machine of the new exam wizard, free of widgets: per eye the step (1 capture,
/// 2 ring detection, 3 first map, 4 save, 5 finished), which labels may be clicked, the marks,
/// the "Executar" buttons, the close button's mode and question, the doctor list and the
/// window height. The window maps it to widgets; the module calls and the save live elsewhere.

#include <array>

namespace lumetra {

/// Eye index as the modules take it.
enum class ExamEye { Left = 0, Right = 1 };

enum class CloseMode { Fechar, Cancelar };

/// Why a step was not started.
enum class StepRefusal { None, Busy, Finished, NoDoctor };

class NewExamSession
{
public:
    static constexpr int kSmallHeight = 350;
    static constexpr int kLargeHeight = 623;
    static constexpr int kFinished = 5;
    /// Diagnosis and observation texts, as the exam columns hold them.
    static constexpr int kMemoLength = 240;

    explicit NewExamSession(bool orto = false) : m_orto(orto) {}

    bool orto() const { return m_orto; }
    int step(ExamEye eye) const { return m_step[index(eye)]; }
    /// The step clamped to 1..5 (`AtualizaPasso`).
    void setStep(ExamEye eye, int n);

    /// Labels 1..4: blue (reachable, clickable) for steps done or current of an eye not finished.
    bool labelReachable(ExamEye eye, int tag) const;
    bool checkMark(ExamEye eye, int tag) const;
    /// The step the arrow stands beside; 0 when hidden (finished).
    int arrowStep(ExamEye eye) const;
    bool executeEnabled(ExamEye eye) const;

    void setDoctorChosen(bool chosen) { m_doctorChosen = chosen; }
    bool doctorListEnabled() const { return !m_doctorLocked && !m_running; }

    CloseMode closeMode() const;
    /// An eye holds captured work not yet saved: every way of closing asks first.
    bool closeNeedsQuestion() const { return closeMode() == CloseMode::Cancelar; }
    /// Nothing may close the window while a step runs (module dialog, message box).
    bool canClose() const { return !m_running; }
    int height() const { return m_large ? kLargeHeight : kSmallHeight; }
    bool memosVisible() const { return m_large; }
    bool memosEditable(ExamEye eye) const { return step(eye) != kFinished; }
    bool running() const { return m_running; }

    /// A click on a label: accepted (the eye moves to that step, to be run at once) only when
    /// the label is reachable and no step runs.
    bool labelClicked(ExamEye eye, int tag);
    /// Starts the eye's current step, or says why it may not start.
    StepRefusal begin(ExamEye eye);
    /// The step begun last has ended, successfully or not.
    void finish(ExamEye eye, bool ok);

private:
    static int index(ExamEye eye) { return eye == ExamEye::Right ? 1 : 0; }
    static ExamEye other(ExamEye eye) { return eye == ExamEye::Right ? ExamEye::Left : ExamEye::Right; }

    bool m_orto = false;
    std::array<int, 2> m_step{1, 1};
    bool m_doctorChosen = false;
    bool m_doctorLocked = false;
    bool m_running = false;
    bool m_large = false;
};

} // namespace lumetra
