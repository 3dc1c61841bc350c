#include "RoadDriver.h"

#include "ScreenGrab.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sys/mman.h>
#include <thread>
#include <ucontext.h>

namespace lumetra::road {

namespace {

QMap<QString, StepFunction>& steps()
{
    static QMap<QString, StepFunction> registered;
    return registered;
}

// The step's own stack, switched to from the program's event loop and back. The host context is
// saved anew at every resume, so the step always returns to the loop that resumed it: the main
// loop or a modal dialog's.
struct Coroutine
{
    ucontext_t host{};
    ucontext_t script{};
    void* stack = nullptr;
    size_t stackSize = size_t(32) << 20;
    bool running = false;
    bool finished = false;
    qint64 wakeAt = 0;
    Driver* driver = nullptr;
    StepFunction function = nullptr;
    QString failure;
};

Coroutine* co = nullptr;
QElapsedTimer stepClock;

void suspend(int ms)
{
    if (!co || !co->running) {
        std::fprintf(stderr, "road: the step waited outside its own stack\n");
        std::_Exit(4);
    }
    co->wakeAt = stepClock.elapsed() + ms;
    swapcontext(&co->script, &co->host);
}

void entry()
{
    try {
        co->function(*co->driver);
    } catch (const StepFailed& f) {
        co->failure = f.what;
    } catch (const std::exception& e) {
        co->failure = QStringLiteral("exceção: ") + QString::fromLocal8Bit(e.what());
    }
    co->finished = true;
    swapcontext(&co->script, &co->host); // never resumed again
}

void endProgram(int code)
{
    std::fflush(stderr);
    // Windows in modal loops of their own: close them all and leave every loop; a program that
    // still does not end is ended.
    // A dialog may refuse to close (a question with no escape button, a window that asks
    // first): dialogs are ended, not asked. A program still running after ten seconds is
    // ended from a thread of its own, whatever its event loops do.
    std::thread([code] {
        std::this_thread::sleep_for(std::chrono::seconds(10));
        std::_Exit(code);
    }).detach();
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget* w : all)
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
    QApplication::closeAllWindows();
    QCoreApplication::exit(code);
}

void finish()
{
    Driver& d = *co->driver;
    if (!co->failure.isEmpty())
        d.log(QStringLiteral("FALHOU: ") + co->failure);
    d.log(QStringLiteral("janelas abertas: ") + d.openWindows());
    const bool failed = !co->failure.isEmpty() || d.failures() > 0;
    ::munmap(co->stack, co->stackSize);
    co->stack = nullptr;
    endProgram(failed ? 1 : 0);
}

void resume()
{
    if (!co || co->running || co->finished || stepClock.elapsed() < co->wakeAt)
        return;
    co->running = true;
    swapcontext(&co->host, &co->script);
    co->running = false;
    if (co->finished)
        finish();
}

/// <shots>/<stage>-<nn>-<name>.png, numbered in the order they are taken.
QString shotFile(const QString& step, const QString& name)
{
    static int counter = 0;
    const QString dir = qEnvironmentVariable("LUMETRA_ROAD_SHOTS", QDir::tempPath());
    QDir().mkpath(dir);
    const QString prefix = qEnvironmentVariable("LUMETRA_ROAD_SHOT_PREFIX", step);
    return QDir(dir).filePath(
        QStringLiteral("%1-%2-%3.png").arg(prefix).arg(++counter, 2, 10, QLatin1Char('0')).arg(name));
}

QString plain(QString caption)
{
    return caption.remove(QLatin1Char('&')).trimmed();
}

QString className(const QWidget* w)
{
    const QString full = QString::fromLatin1(w->metaObject()->className());
    const int colon = full.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? full : full.mid(colon + 1);
}

} // namespace

StepRegistration::StepRegistration(const char* name, StepFunction function)
{
    steps().insert(QString::fromLatin1(name), function);
}

QString Driver::workstation() const
{
    return qEnvironmentVariable("LUMETRA_WORKSTATION_DIR");
}

QString Driver::scratch() const
{
    return qEnvironmentVariable("LUMETRA_ROAD_SCRATCH", QDir::tempPath());
}

void Driver::wait(int ms)
{
    suspend(ms);
}

bool Driver::waitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    const qint64 end = stepClock.elapsed() + timeoutMs;
    while (!cond()) {
        if (stepClock.elapsed() > end)
            return false;
        suspend(0);
    }
    return true;
}

QWidget* Driver::mainWindow()
{
    QWidget* main = nullptr;
    const bool up = waitUntil(
        [&] {
            main = findWindow(QStringLiteral("frmPrincipal"));
            return main && main->property("started").toBool() && !main->property("startupRunning").toBool() &&
                   !QApplication::activeModalWidget();
        },
        60000);
    if (!up)
        fail(QStringLiteral("a janela principal não terminou a abertura; janelas: ") + openWindows());
    return main;
}

QWidget* Driver::findWindow(const QString& name) const
{
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget* w : all)
        if (w->isVisible() && (w->objectName() == name || className(w) == name))
            return w;
    return nullptr;
}

QWidget* Driver::window(const QString& name, int timeoutMs)
{
    QWidget* found = nullptr;
    if (!waitUntil([&] { return (found = findWindow(name)) != nullptr; }, timeoutMs))
        fail(QStringLiteral("a janela %1 não apareceu; janelas: %2").arg(name, openWindows()));
    return found;
}

QMessageBox* Driver::message(const QString& text, int timeoutMs)
{
    QMessageBox* found = nullptr;
    auto look = [&] {
        const QWidgetList all = QApplication::topLevelWidgets();
        for (QWidget* w : all)
            if (auto* box = qobject_cast<QMessageBox*>(w);
                box && box->isVisible() && box->text().contains(text)) {
                found = box;
                return true;
            }
        return false;
    };
    if (!waitUntil(look, timeoutMs))
        fail(QStringLiteral("a mensagem \"%1\" não apareceu; janelas: %2").arg(text, openWindows()));
    return found;
}

QString Driver::answer(const QString& text, const QString& caption, int timeoutMs)
{
    QMessageBox* box = message(text, timeoutMs);
    const QString whole = box->text();
    log(QStringLiteral("mensagem: ") + whole.simplified());
    click(button(box, caption));
    return whole;
}

QAbstractButton* Driver::button(QWidget* root, const QString& text)
{
    const auto buttons = root->findChildren<QAbstractButton*>();
    for (QAbstractButton* b : buttons)
        if (b->isVisible() && plain(b->text()) == plain(text))
            return b;
    fail(QStringLiteral("%1 não tem o botão \"%2\"").arg(describe(root), text));
}

QString Driver::describe(const QWidget* w)
{
    if (!w)
        return QStringLiteral("(nenhuma)");
    QString d = className(w);
    if (!w->objectName().isEmpty())
        d += QLatin1Char(' ') + w->objectName();
    if (!w->windowTitle().isEmpty())
        d += QStringLiteral(" \"%1\"").arg(w->windowTitle());
    if (auto* box = qobject_cast<const QMessageBox*>(w))
        d += QStringLiteral(" [%1]").arg(box->text().simplified());
    return d;
}

QString Driver::openWindows() const
{
    QStringList list;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget* w : all)
        if (w->isVisible())
            list << describe(w);
    return list.isEmpty() ? QStringLiteral("nenhuma") : list.join(QStringLiteral("; "));
}

void Driver::perform(const std::function<void()>& action)
{
    auto started = std::make_shared<bool>(false);
    QTimer::singleShot(0, qApp, [action, started] {
        *started = true;
        action();
    });
    while (!*started)
        suspend(0);
    suspend(20); // what the input did at once (a repaint, a window shown) before the step goes on
}

void Driver::click(QWidget* w)
{
    if (!w)
        fail(QStringLiteral("clique em nada"));
    if (!waitUntil([&] { return w->isVisible() && w->isEnabled(); }, 10000))
        fail(QStringLiteral("%1 não está disponível para o clique (visível %2, habilitado %3)")
                 .arg(describe(w) + QLatin1Char(' ') + w->objectName())
                 .arg(w->isVisible())
                 .arg(w->isEnabled()));
    QPointer<QWidget> target(w);
    perform([target] {
        if (target)
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
    });
}

void Driver::type(QWidget* w, const QString& text, bool replace)
{
    QPointer<QWidget> target(w);
    perform([target, text, replace] {
        if (!target)
            return;
        target->activateWindow();
        target->setFocus(Qt::OtherFocusReason);
        if (replace) {
            QTest::keyClick(target, Qt::Key_End);
            QTest::keyClick(target, Qt::Key_Home, Qt::ShiftModifier);
            QTest::keyClick(target, Qt::Key_Delete);
        }
        // QTest maps ASCII to key codes only: an accented letter is sent as its text.
        for (const QChar c : text) {
            if (!target)
                return;
            if (c.unicode() < 0x80)
                QTest::keyClick(target, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    });
}

void Driver::key(QWidget* w, int key, Qt::KeyboardModifiers modifiers)
{
    QPointer<QWidget> target(w);
    perform([target, key, modifiers] {
        if (target)
            QTest::keyClick(target, Qt::Key(key), modifiers);
    });
}

void Driver::shot(const QString& name, QWidget* window)
{
    QWidget* w = window ? window : QApplication::activeWindow();
    if (!w)
        fail(QStringLiteral("captura de tela \"%1\": nenhuma janela ativa; janelas: %2")
                 .arg(name, openWindows()));
    QPointer<QWidget> target(w);
    perform([target] {
        if (!target)
            return;
        target->raise();
        target->activateWindow();
    });
    expect(waitUntil([&] { return target && target->isActiveWindow(); }, 5000),
           QStringLiteral("captura \"%1\": %2 não ficou ativa").arg(name, describe(w)));
    wait(300);
    if (!target)
        fail(QStringLiteral("captura \"%1\": a janela fechou").arg(name));
    // A loaded machine maps a window before the server has its pixels, or shows a dialog half
    // painted: the picture is taken again for up to ten seconds while it looks blank.
    waitUntil([&] { return target && target->windowHandle() && target->windowHandle()->isExposed(); }, 5000);
    auto blank = [](const QImage& i) { return !test::looksPainted(i) || test::distinctColours(i) < 4; };
    QImage image = test::grabScreen(target->frameGeometry());
    for (int i = 0; i < 100 && blank(image) && target; ++i) {
        wait(100);
        image = test::grabScreen(target->frameGeometry());
    }
    const QString file = shotFile(m_step, name);
    expect(image.save(file), QStringLiteral("captura não gravada: ") + file);
    if (blank(image))
        fail(QStringLiteral("captura \"%1\" de %2 está em branco").arg(name, describe(w)));
    log(QStringLiteral("captura: ") + file);
}

void Driver::expect(bool ok, const QString& what)
{
    if (ok)
        return;
    ++m_failures;
    log(QStringLiteral("FALHA: ") + what);
}

void Driver::fail(const QString& what)
{
    throw StepFailed{what};
}

void Driver::log(const QString& line) const
{
    std::fprintf(stderr, "road[%s]: %s\n", qPrintable(m_step), line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void Driver::quitProgram()
{
    QWidget* main = mainWindow();
    QStringList others;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget* w : all)
        if (w->isVisible() && w != main)
            others << describe(w);
    if (!others.isEmpty())
        fail(QStringLiteral("janelas ainda abertas ao sair: ") + others.join(QStringLiteral("; ")));
    if (m_failures > 0)
        fail(QStringLiteral("%1 falha(s) no passo").arg(m_failures));
    log(QStringLiteral("Sair"));
    click(main, QStringLiteral("btnExit"));
    // The program ends with its main window: this step is not resumed again.
    for (;;)
        suspend(1000);
}

QAbstractButton* Driver::actionButton(QWidget* root, const QString& actionName)
{
    QAction* action = root->findChild<QAction*>(actionName);
    if (!action)
        fail(QStringLiteral("%1 não tem a ação \"%2\"").arg(describe(root), actionName));
    const auto bars = root->findChildren<QToolBar*>();
    for (QToolBar* bar : bars)
        if (auto* b = qobject_cast<QAbstractButton*>(bar->widgetForAction(action)))
            return b;
    const auto associated = action->associatedObjects();
    for (QObject* o : associated)
        if (auto* b = qobject_cast<QAbstractButton*>(o))
            return b;
    fail(QStringLiteral("%1: a ação \"%2\" não tem botão").arg(describe(root), actionName));
}

void Driver::showTab(QTabWidget* tabs, const QString& title)
{
    int index = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (plain(tabs->tabText(i)) == plain(title))
            index = i;
    if (index < 0)
        fail(QStringLiteral("%1 não tem a aba \"%2\"").arg(describe(tabs), title));
    QPointer<QTabBar> bar(tabs->tabBar());
    perform([bar, index] {
        if (bar)
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    });
    expect(waitUntil([&] { return tabs->currentIndex() == index; }, 5000),
           QStringLiteral("a aba \"%1\" não veio à frente").arg(title));
}

void Driver::choose(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    if (index < 0)
        fail(QStringLiteral("%1 %2 não tem \"%3\"").arg(describe(combo), combo->objectName(), text));
    if (!waitUntil([&] { return combo->isVisible() && combo->isEnabled(); }, 10000))
        fail(QStringLiteral("%1 não está disponível").arg(combo->objectName()));
    QPointer<QComboBox> target(combo);
    perform([target, index] {
        if (!target)
            return;
        target->setFocus(Qt::OtherFocusReason);
        target->setCurrentIndex(index);
        emit target->activated(index);
        emit target->textActivated(target->itemText(index));
    });
}

QStringList Driver::columnTexts(QAbstractItemView* view, int column)
{
    QStringList texts;
    const QAbstractItemModel* model = view->model();
    if (!model)
        return texts;
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->index(r, column).data(Qt::DisplayRole).toString();
    return texts;
}

bool Driver::clickRow(QAbstractItemView* view, int column, const QString& text, bool doubleClick)
{
    const int row = columnTexts(view, column).indexOf(text);
    if (row < 0)
        return false;
    clickIndex(view, view->model()->index(row, column), doubleClick);
    return true;
}

void Driver::clickIndex(QAbstractItemView* view, const QModelIndex& index, bool doubleClick)
{
    if (!index.isValid())
        fail(QStringLiteral("clique numa linha inexistente de ") + describe(view));
    QPointer<QAbstractItemView> target(view);
    const QPersistentModelIndex at(index);
    perform([target, at] {
        if (target && at.isValid())
            target->scrollTo(at);
    });
    perform([target, at, doubleClick] {
        if (!target || !at.isValid())
            return;
        const QPoint p = target->visualRect(at).center();
        QTest::mouseClick(target->viewport(), Qt::LeftButton, Qt::NoModifier, p);
        if (doubleClick)
            QTest::mouseDClick(target->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    });
}

bool Driver::tryShot(const QString& name, const QString& windowName, int timeoutMs)
{
    QPointer<QWidget> target;
    if (!waitUntil([&] { return (target = findWindow(windowName)) != nullptr; }, timeoutMs)) {
        log(QStringLiteral("captura \"%1\": %2 não apareceu").arg(name, windowName));
        return false;
    }
    waitUntil([&] { return !target || target->isActiveWindow(); }, 300);
    for (int i = 0; i < 20 && target && target->isVisible(); ++i) {
        const QImage image = test::grabScreen(target->frameGeometry());
        if (test::looksPainted(image) && test::distinctColours(image) >= 4 && target && target->isVisible()) {
            const QString file = shotFile(m_step, name);
            if (!image.save(file))
                return false;
            log(QStringLiteral("captura: ") + file);
            return true;
        }
        wait(20);
    }
    log(QStringLiteral("captura \"%1\": %2 fechou antes").arg(name, windowName));
    return false;
}

bool Driver::waitClosed(const QString& name, int timeoutMs)
{
    return waitUntil([&] { return findWindow(name) == nullptr; }, timeoutMs);
}

} // namespace lumetra::road

using namespace lumetra::road;

extern "C" __attribute__((visibility("default"))) void lumetra_drive(const char* stepName)
{
    const QString name = QString::fromUtf8(stepName);
    const StepFunction function = steps().value(name);
    if (!function) {
        std::fprintf(stderr, "road: passo desconhecido \"%s\"; conhecidos: %s\n", stepName,
                     qPrintable(QStringList(steps().keys()).join(QStringLiteral(", "))));
        endProgram(3);
        return;
    }
    stepClock.start();
    co = new Coroutine;
    co->driver = new Driver(name);
    co->function = function;
    co->stack = ::mmap(nullptr, co->stackSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (co->stack == MAP_FAILED) {
        std::fprintf(stderr, "road: sem memória para o passo\n");
        endProgram(3);
        return;
    }
    getcontext(&co->script);
    co->script.uc_stack.ss_sp = co->stack;
    co->script.uc_stack.ss_size = co->stackSize;
    co->script.uc_link = nullptr;
    makecontext(&co->script, entry, 0);

    // Resumed from whichever event loop runs: the main one or a modal window's.
    auto* tick = new QTimer(qApp);
    tick->setInterval(10);
    QObject::connect(tick, &QTimer::timeout, resume);
    tick->start();

    // A step that hangs (a dialog nobody answers) ends the program with what was on screen.
    const int limit = qEnvironmentVariableIntValue("LUMETRA_ROAD_STEP_TIMEOUT") > 0
                          ? qEnvironmentVariableIntValue("LUMETRA_ROAD_STEP_TIMEOUT")
                          : 300;
    QTimer::singleShot(limit * 1000, qApp, [] {
        std::fprintf(stderr, "road[%s]: tempo esgotado; janelas: %s\n", qPrintable(co->driver->step()),
                     qPrintable(co->driver->openWindows()));
        const QString dir = qEnvironmentVariable("LUMETRA_ROAD_SHOTS", QDir::tempPath());
        lumetra::test::grabScreen(QGuiApplication::primaryScreen()->geometry())
            .save(QDir(dir).filePath(co->driver->step() + QStringLiteral("-tempo-esgotado.png")));
        std::fflush(stderr);
        std::_Exit(2);
    });
}
