#pragma once
// The window driver of the clinic's day: a library the program loads under the test marker
// (LUMETRA_TEST_DRIVER) and calls from its event loop. It works the real windows with input
// events, as an operator would, and ends the program when its step is done.
//
// A step is written as straight-line code:
//
//     void calibrate(Driver& d)
//     {
//         d.click(d.mainWindow(), "btnCalibration");
//         QWidget* w = d.window("TfrmCalibracao");
//         d.shot("calibracao", w);
//         ...
//     }
//     LUMETRA_ROAD_STEP("calibrate", calibrate);
//
// The step runs on a stack of its own (a coroutine on the GUI thread). Every input is performed
// from the program's event loop, the innermost one at that moment, so a click that opens a modal
// dialog returns at once and the step goes on inside that dialog's loop. Never call
// processEvents() or exec() from a step: wait with wait()/waitUntil(), act with click()/type()/
// perform().
//
// It links Qt only: the program's windows are found by object name and class name, and read
// through their widgets' own Qt interfaces (text(), currentIndex(), properties).

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QComboBox;
class QTabWidget;

namespace lumetra::road {

/// Thrown by fail(): the step stops; the program ends with exit code 1.
struct StepFailed
{
    QString what;
};

class Driver
{
public:
    explicit Driver(QString step) : m_step(std::move(step)) {}

    QString step() const { return m_step; }
    /// The workstation directory the program runs in (LUMETRA_WORKSTATION_DIR).
    QString workstation() const;
    /// A scratch directory of the road (LUMETRA_ROAD_SCRATCH): backup media, PDF output.
    QString scratch() const;

    // Time. The program runs meanwhile.
    void wait(int ms);
    /// Polls cond at every tick until it holds; false after timeoutMs.
    bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 20000);

    // Windows.
    /// The main window once its start-up sequence has ended.
    QWidget* mainWindow();
    /// A visible top-level window whose object name or class name (namespace left out) is
    /// name; fails after timeoutMs.
    QWidget* window(const QString& name, int timeoutMs = 20000);
    /// Whether such a window is visible now.
    QWidget* findWindow(const QString& name) const;
    /// A visible message box whose text contains text; fails after timeoutMs.
    QMessageBox* message(const QString& text, int timeoutMs = 20000);
    /// Waits for a message box containing text and presses its button captioned button (the
    /// "&" of a shortcut ignored); returns the whole text of the message.
    QString answer(const QString& text, const QString& button, int timeoutMs = 20000);
    /// The child of root with that object name (of type T); fails when there is none.
    template <class T = QWidget> T* child(QWidget* root, const QString& objectName)
    {
        T* w = root->findChild<T*>(objectName);
        if (!w)
            fail(QStringLiteral("%1 has no %2 \"%3\"")
                     .arg(describe(root), QString::fromLatin1(T::staticMetaObject.className()), objectName));
        return w;
    }
    /// The visible button of root captioned text (the "&" ignored); fails when there is none.
    QAbstractButton* button(QWidget* root, const QString& text);
    /// Every visible top-level window, described (for failure messages).
    QString openWindows() const;
    static QString describe(const QWidget* w);

    // Input, performed from the event loop; each returns once the input has been delivered or
    // a modal window it opened is running.
    void click(QWidget* w);
    void click(QWidget* root, const QString& objectName) { click(child(root, objectName)); }
    /// Focuses w, selects what it holds (replace) and types text key by key.
    void type(QWidget* w, const QString& text, bool replace = true);
    void key(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    /// Any other action a user takes that has no single input event (choosing a row of a list,
    /// an item of a tree): run from the event loop.
    void perform(const std::function<void()>& action);

    // Record.
    /// Activates window (the active window when null), grabs it with its frame from the screen
    /// and saves it as <artifacts>/<step>-<name>.png; fails when the picture is blank.
    void shot(const QString& name, QWidget* window = nullptr);
    /// Records a failure when ok is false and goes on.
    void expect(bool ok, const QString& what);
    [[noreturn]] void fail(const QString& what);
    void log(const QString& line) const;
    int failures() const { return m_failures; }

    /// Closes the main window with "Sair" (the open windows must have been closed by the step).
    void quitProgram();

    // Further helpers (added as the stages needed them).
    /// The tool button that shows root's action of that object name (a toolbar's "Novo Exame");
    /// fails when the action is not shown by a button.
    QAbstractButton* actionButton(QWidget* root, const QString& actionName);
    /// Brings the tab captioned title (the "&" ignored) of tabs to the front by clicking it.
    void showTab(QTabWidget* tabs, const QString& title);
    /// Picks the entry text of a drop-down list as a user picks it from the list (the list's
    /// "activated" follows).
    void choose(QComboBox* combo, const QString& text);
    /// Clicks (or double-clicks) the row of a grid or list whose column shows text (exactly);
    /// false when no row does. The view's current row becomes that row.
    bool clickRow(QAbstractItemView* view, int column, const QString& text, bool doubleClick = false);
    /// Clicks (and with doubleClick then double-clicks) the middle of an item view's cell, after
    /// scrolling it into sight; fails for an index that is not valid.
    void clickIndex(QAbstractItemView* view, const QModelIndex& index, bool doubleClick = false);
    /// Waits until no visible top-level window has that object or class name.
    bool waitClosed(const QString& name, int timeoutMs = 20000);
    /// The texts of a view's column, row by row, as its model shows them.
    static QStringList columnTexts(QAbstractItemView* view, int column);
    /// A screenshot of a window that may close by itself in a moment (a capture window that
    /// captures on its own): grabbed as soon as it is painted, without waiting for it to
    /// settle. False (and no file) when it closed first; never a failure.
    bool tryShot(const QString& name, const QString& windowName, int timeoutMs = 5000);

private:
    QString m_step;
    int m_failures = 0;
};

using StepFunction = void (*)(Driver&);

struct StepRegistration
{
    StepRegistration(const char* name, StepFunction function);
};

} // namespace lumetra::road

#define LUMETRA_ROAD_STEP(name, function)                                                                    \
    static const ::lumetra::road::StepRegistration function##Registration(name, function)
