// The tools window driven off-screen over a real workstation: every preference control against
// the settings key it writes, the refused numbers, values the lists do not know, closing without
// saving, the system tools and the camera tool's lock, and the clinic logo.
#include "TestApp.h"
#include "ToolsWorkstation.h"

#include "ClinicLogo.h"
#include "HelpHook.h"
#include "MessageService.h"
#include "tools/UfrmFerramentas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>

using namespace lumetra;
using namespace lumetra::test;

namespace {

// Runs this thread's event loop until the condition holds or the time is up. The condition is
// tested before the clock, so one that already holds succeeds even with a timeout of 0.
bool waitFor(const std::function<bool()>& done, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        // Timers of this thread fire only while events are processed, so a plain sleep would never
        // see a lock end. The call returns at once when nothing is pending; the short sleep after
        // it keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void pressEscape(QWidget& window)
{
    // sendEvent delivers before it returns and needs no keyboard focus, so the caller can check
    // the window on its next line. The event stays owned by this function and may live on the
    // stack.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
}

/// Sets a control as a user would: ticks, types, picks a list entry by its text.
void setControl(TfrmFerramentas& w, const QString& name, const QVariant& value)
{
    // A checked radio button of an exclusive group cannot be unchecked by code, so "false" is set
    // by checking its neighbour rbAutomatico instead.
    if (name == QLatin1String("rbPersonalizado")) {
        w.findChild<QRadioButton*>(value.toBool() ? "rbPersonalizado" : "rbAutomatico")->setChecked(true);
    } else if (auto* c = w.findChild<QCheckBox*>(name)) {
        c->setChecked(value.toBool());
    } else if (auto* e = w.findChild<QLineEdit*>(name)) {
        // setText sends no key events, so text that the box would refuse key by key, such as
        // "0,5x", still gets in. The refusal tests need this to reach the check made on OK.
        e->setText(value.toString());
    } else if (auto* s = w.findChild<QSpinBox*>(name)) {
        s->setValue(value.toInt());
    } else if (auto* cmb = w.findChild<QComboBox*>(name)) {
        // findText gives -1 for a text the list lacks, which clears the selection rather than
        // failing here.
        cmb->setCurrentIndex(cmb->findText(value.toString()));
    } else if (auto* g = w.findChild<QGroupBox*>(name)) {
        for (QRadioButton* b : g->findChildren<QRadioButton*>())
            if (b->text() == value.toString())
                b->setChecked(true);
    } else {
        // The failure is recorded but the test runs on, so a misspelt control name shows up
        // without hiding the results of the other rows.
        ADD_FAILURE() << "no control " << name.toStdString();
    }
}

// One control followed through a whole round: the value put in, the text expected in the file, and
// the value expected after loading it again. The time box, for example, is given " 750 ", stores
// "750" and reads back "750".
struct KeyRow
{
    const char* control;
    const char* section;
    const char* key; ///< as the loader reads it (names compare without regard to case)
    QVariant set;
    // Compared as UTF-8, so accented literals such as "Clínica" match what the file reader
    // returns.
    const char* stored;
    QVariant reloaded; ///< the working copy's value after reopening
};

class ToolsWindow : public ::testing::Test
{
protected:
    ToolsWindow() { testApp(); }
    RecordingMessageService messages;
    ScopedMessageService scope{&messages};
    ToolsWorkstation w;
    QStringList modules = {"Axial", "Simples", "1", "1.0.0.0", "Multi", "Assistente", "4", ""};
};

} // namespace

TEST_F(ToolsWindow, EveryControlWritesItsKeyAndReadsBackAfterReopening)
{
    // Rows are applied from top to bottom, and that order matters. The rbPersonalizado row selects
    // rbAutomatico, which disables edtIncrementoFixo, and the next row still expects "0,75" to be
    // stored as "0.75". The same holds for edtTempoEspera after chkAutoCaptura is cleared: a
    // disabled box is still saved.
    const QList<KeyRow> rows = {
        {"edtNome", "CLINICA", "NOME", "Clínica Visão & Cia", "Clínica Visão & Cia", "Clínica Visão & Cia"},
        {"edtEndereco", "CLINICA", "ENDERECO", "Av. São João, 9", "Av. São João, 9", "Av. São João, 9"},
        {"edtCidadeEst", "CLINICA", "CidadeEst", "Itu - SP", "Itu - SP", "Itu - SP"},
        {"edtTelefone", "CLINICA", "TELEFONE", "(11) 4000-1234", "(11) 4000-1234", "(11) 4000-1234"},
        {"chkOpt1", "CLINICA", "OPT1", false, "0", false},
        {"chkOpt2", "CLINICA", "OPT2", false, "0", false},
        {"chkOpt3", "CLINICA", "OPT3", false, "0", false},
        {"rbPersonalizado", "OPCOES", "AUTOINCMAP", false, "0", false},
        {"edtIncrementoFixo", "OPCOES", "INCMAP", "0,75", "0.75", "0.75"},
        {"rgTipoCeratometria", "OPCOES", "TIPOCERATOMETRIA", "Convencional", "Convencional", "Convencional"},
        {"chkExibeGrade", "MAPA", "EXIBEGRADE", false, "0", false},
        {"chkCeratometriaPontual", "MAPA", "EXIBECERATOMETRIAPONTUAL", true, "1", true},
        {"cmbCor", "MAPA", "CORCERATOMETRIAPONTUAL", "Vermelha", "Vermelha", "Vermelha"},
        {"chkSalvarImagem", "OPCOES", "SalvarImagemCaptura", false, "0", false},
        {"chkAutoCaptura", "OPCOES", "AUTOPCAPTURA", false, "0", false},
        {"edtTempoEspera", "OPCOES", "DELAYAUTOPCAPTURA", " 750 ", "750", "750"},
        {"chkAutoAneis", "OPCOES", "AUTOANEIS", false, "0", false},
        {"spnIndiceConf", "OPCOES", "INDICECONF", 85, "85", "85"},
        {"edtValorCentral", "OPCOES", "TVLCENTRAL", "16", "16", "16"},
        {"edtIncremento", "OPCOES", "TINCREMENTO", "3", "3", "3"},
        {"chkImagemCentral", "OPCOES", "sImagemCentral", false, "0", false},
        {"chkImagemLateral", "OPCOES", "sImagemLateral", false, "0", false},
        {"spnQualidade", "OPCOES", "QualidadeImagem", 60, "60", "60"},
        {"rgMapaPadrao", "OPCOES", "MapaPadraoNovoExame", "Tangencial", "Tangencial", "Tangencial"},
        {"chkAutoExame", "OPCOES", "AUTOEXAME", false, "0", false},
    };
    // Every control the window edits has a row here (the hidden language list is its own case).
    QStringList covered;
    for (const KeyRow& r : rows)
        covered << QString::fromLatin1(r.control);
    // A preference added to preferenceKeys() without a row above fails here, so the table cannot
    // fall behind the window unnoticed.
    for (const PreferenceKey& k : preferenceKeys()) {
        if (k.control != QLatin1String("cmbIdioma")) {
            EXPECT_TRUE(covered.contains(k.control)) << k.control.toStdString();
        }
    }

    // Fields other windows keep up to date themselves are not the tools window's to change.
    setDeviceText(DeviceInfo.ActiveDoctor, QStringLiteral("7"));
    // These values are put only in the device record, not in the file. Pressing OK refills that
    // record from the preferences, and the checks on "7", "USB-9" and 2 below prove that the
    // refill leaves them alone.
    setDeviceText(DeviceInfo.CentralConnector, QStringLiteral("USB-9"));
    DeviceInfo.CalibratorType = 2;
    {
        TfrmFerramentas window(*w.settings, *w.dm, modules);
        window.show();
        for (const KeyRow& r : rows)
            setControl(window, QString::fromLatin1(r.control), r.set);
        window.btnOKClick();
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(" | ").toStdString();
    }
    for (const KeyRow& r : rows)
        EXPECT_EQ(w.ini(r.section, r.key), QString::fromUtf8(r.stored)) << r.control;

    // What the program reads now: the preferences were reloaded into the device record at once.
    EXPECT_STREQ(DeviceInfo.ClinicName, toWin1252(QStringLiteral("Clínica Visão & Cia")).constData());
    // The whole path of one number: typed "0,75" with a comma, stored as "0.75" with a point, and
    // published as the number 0.75.
    EXPECT_DOUBLE_EQ(DeviceInfo.MapIncrement, 0.75);
    EXPECT_EQ(DeviceInfo.AutoCaptureDelay, 750);
    EXPECT_EQ(DeviceInfo.ImageQuality, 60);
    EXPECT_EQ(DeviceInfo.ShowPointKeratometry, 1);
    EXPECT_EQ(DeviceInfo.AutoExam, 0);
    EXPECT_STREQ(DeviceInfo.KeratometryType, "Convencional");
    EXPECT_STREQ(DeviceInfo.ActiveDoctor, "7");
    EXPECT_STREQ(DeviceInfo.CentralConnector, "USB-9");
    EXPECT_EQ(DeviceInfo.CalibratorType, 2);

    // The settings are read from the file again before the second window is built. Otherwise it
    // could show values still held in memory, and a key written under the wrong name would go
    // unseen.
    w.reload();
    TfrmFerramentas again(*w.settings, *w.dm, modules);
    const ToolsPreferences& prefs = again.preferences();
    // The working copy keeps numbers as text and ticks as booleans, which is why spnIndiceConf is
    // set with 85 but expected back as "85".
    for (const KeyRow& r : rows)
        EXPECT_EQ(prefs.value(QString::fromLatin1(r.control)), r.reloaded) << r.control;
}

// The form (UfrmFerramentas.ui) holds a control for every key of the preference table, of
// the kind the key's input takes.
TEST_F(ToolsWindow, EveryPreferenceHasItsControlInTheForm)
{
    TfrmFerramentas window(*w.settings, *w.dm, modules);
    for (const PreferenceKey& k : preferenceKeys()) {
        QWidget* c = window.findChild<QWidget*>(k.control);
        ASSERT_NE(c, nullptr) << k.control.toStdString() << " is missing from the form";
        if (k.input == PreferenceInput::Flag && k.control != QLatin1String("rbPersonalizado")) {
            EXPECT_TRUE(qobject_cast<QCheckBox*>(c)) << k.control.toStdString();
        }
        if (auto* box = qobject_cast<QCheckBox*>(c)) {
            EXPECT_EQ(box->text(), k.caption) << "the caption of the table";
        }
        if (auto* group = qobject_cast<QGroupBox*>(c); group && !k.choices.isEmpty()) {
            EXPECT_EQ(group->findChildren<QRadioButton*>().size(), k.choices.size())
                << k.control.toStdString();
        }
    }
}

TEST_F(ToolsWindow, ABadNumberIsRefusedAndNothingIsWritten)
{
    // Each entry fails for its own reason: a stray letter, a negative, zero, the letter O in place
    // of a nought, a fraction in a whole-number box, an empty box, an exponent. An empty
    // edtIncremento is refused, whereas an empty edtIncrementoFixo is stored as 0.50. The Greek
    // letter has no place in Windows-1252.
    const QList<QPair<const char*, const char*>> bad = {
        {"edtIncrementoFixo", "0,5x"}, {"edtIncrementoFixo", "-1"},   {"edtIncrementoFixo", "0"},
        {"edtTempoEspera", "5OO"},     {"edtValorCentral", "8.5"},    {"edtIncremento", ""},
        {"edtIncremento", "1e3"},      {"edtNome", "Clínica \u03A9"}, // a letter the file cannot hold
    };
    // Taken once for all the rounds: none of them may write, so the bytes must still match after
    // the last one.
    const QByteArray before = fileBytes(w.iniFile);
    for (const auto& [control, typed] : bad) {
        // The round before may have left its closing question in the record, and exactly one
        // message is expected below.
        messages.shown.clear();
        TfrmFerramentas window(*w.settings, *w.dm, modules);
        window.show();
        setControl(window, QString::fromLatin1(control), QString::fromUtf8(typed));
        window.btnOKClick();
        EXPECT_TRUE(window.isVisible()) << control << " " << typed;
        ASSERT_EQ(messages.shown.size(), 1) << control << " " << typed;
        EXPECT_EQ(messages.shown[0].caption, "Atenção");
        EXPECT_TRUE(
            messages.shown[0].text.contains(preferenceKey(QString::fromLatin1(control))->caption.trimmed()))
            << messages.shown[0].text.toStdString();
        // The page that holds the box is in front.
        QWidget* box = window.findChild<QWidget*>(QString::fromLatin1(control));
        // A widget on a tab page that is not in front is not visible to the window, so this holds
        // only if the refusal brought the right page forward.
        EXPECT_TRUE(box->isVisibleTo(&window)) << control;
        EXPECT_EQ(fileBytes(w.iniFile), before) << control << " " << typed;
        // This lookup expects a line edit, so each control in the table above must be one. The Yes
        // queued next answers the question about unsaved changes and lets the window close.
        window.findChild<QLineEdit*>(QString::fromLatin1(control))->setText(QStringLiteral("1"));
        messages.answers = {MsgAnswer::Yes};
        window.btnCancelarClick();
    }
}

TEST_F(ToolsWindow, NumberBoxesTakeOnlyDigitsAsTyped)
{
    TfrmFerramentas window(*w.settings, *w.dm, modules);
    window.show();
    // Sends one key press per character, so each passes through the box's own filter, which
    // setText would bypass. The result is whatever the box let through.
    const auto type = [&](const char* box, const QString& keys) {
        auto* edit = window.findChild<QLineEdit*>(box);
        edit->clear();
        for (QChar c : keys) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
        return edit->text();
    };
    EXPECT_EQ(type("edtIncrementoFixo", "0,5x"), "0,5");
    // The first point is taken and the second dropped, while the digits after it still go in:
    // "1.2.5" becomes "1.25".
    EXPECT_EQ(type("edtIncrementoFixo", "1.2.5"), "1.25");
    EXPECT_EQ(type("edtTempoEspera", "5O0-"), "50");
    // A whole-number box drops the point but keeps the digit after it, so "8.5" ends up as 85, not
    // 8.
    EXPECT_EQ(type("edtValorCentral", "8.5"), "85");
}

TEST_F(ToolsWindow, AnEmptyFixedIncrementIsStoredAsHalf)
{
    TfrmFerramentas window(*w.settings, *w.dm, modules);
    window.show();
    setControl(window, "edtIncrementoFixo", QString());
    window.btnOKClick();
    // The default is written with two decimals, so the text must be "0.50" and not "0.5".
    EXPECT_EQ(w.ini("OPCOES", "INCMAP"), "0.50");
}

TEST_F(ToolsWindow, StoredValuesTheListsDoNotKnowAreKept)
{
    // The template holds TIPOCERATOMETRIA=SimK (shown as "Simulada" and kept as stored) and
    // IDIOMA=Português, which no list offers.
    IniFile(w.iniFile).writeString("MAPA", "CORCERATOMETRIAPONTUAL", "Rosa");
    IniFile(w.iniFile).writeString("OPCOES", "MapaPadraoNovoExame", "tangencial");
    w.reload();
    TfrmFerramentas window(*w.settings, *w.dm, modules);
    window.show();
    EXPECT_EQ(window.findChild<QGroupBox*>("rgTipoCeratometria")->findChildren<QRadioButton*>().size(), 2);
    for (QRadioButton* b : window.findChild<QGroupBox*>("rgTipoCeratometria")->findChildren<QRadioButton*>())
        EXPECT_EQ(b->isChecked(), b->text() == "Simulada") << b->text().toStdString();
    EXPECT_EQ(window.findChild<QComboBox*>("cmbCor")->currentIndex(), -1);
    // A stored text matches an entry ignoring case, and is written as the entry's text.
    EXPECT_TRUE(window.findChild<QRadioButton*>("rgMapaPadrao_1")->isChecked());
    setControl(window, "edtNome", "Outra Clínica");
    window.btnOKClick();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(w.ini("OPCOES", "TIPOCERATOMETRIA"), "SimK");
    EXPECT_EQ(w.ini("OPCOES", "IDIOMA"), "Português");
    EXPECT_EQ(w.ini("MAPA", "CORCERATOMETRIAPONTUAL"), "Rosa");
    EXPECT_EQ(w.ini("OPCOES", "MapaPadraoNovoExame"), "Tangencial");
    EXPECT_EQ(w.ini("CLINICA", "NOME"), "Outra Clínica");
}

TEST_F(ToolsWindow, ANumberMistypedInTheFileIsShownAndMendedThere)
{
    // Typed by hand: every start-up stops at its conversion until it is mended.
    IniFile(w.iniFile).writeString("OPCOES", "INCMAP", "0,5x");
    w.reload();
    TfrmFerramentas window(*w.settings, *w.dm, modules);
    window.show();
    EXPECT_EQ(window.findChild<QLineEdit*>("edtIncrementoFixo")->text(), "0,5x");
    // Nothing was edited, yet OK must still refuse: the check covers values as loaded, not just
    // those the user touched.
    window.btnOKClick();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(w.ini("OPCOES", "INCMAP"), "0,5x");
    setControl(window, "edtIncrementoFixo", "0.25");
    window.btnOKClick();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(w.ini("OPCOES", "INCMAP"), "0.25");
    // Loads the file from scratch, as a new start would, and publishes it. This is the conversion
    // that "0,5x" would have stopped.
    TBIniSettings fresh;
    fresh.setFileNameOverride(w.iniFile);
    fresh.LoadAll();
    EXPECT_NO_THROW(PublishSettings(fresh));
    EXPECT_DOUBLE_EQ(DeviceInfo.MapIncrement, 0.25);
}

TEST_F(ToolsWindow, F1AndAjudaOpenTheToolsHelp)
{
    QList<int> contexts;
    // The handler is shared by the whole program and holds a reference to the local list, so it is
    // reset before this test ends. A call after that would write to a list that no longer exists.
    setHelpHandler([&](int context) { contexts << context; });
    TfrmFerramentas window(*w.settings, *w.dm, modules);
    window.show();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &f1);
    // Goes through the button itself and so proves that it is connected, which calling the
    // window's method directly would not.
    window.findChild<QPushButton*>("btnAjuda")->click();
    setHelpHandler({});
    EXPECT_EQ(contexts, (QList<int>{TfrmFerramentas::kHelpContext, TfrmFerramentas::kHelpContext}));
    EXPECT_TRUE(
        QFileInfo::exists(QStringLiteral(LUMETRA_SOURCE_DIR "/tools/workstation/files/ajuda/topico%1.html")
                              .arg(TfrmFerramentas::kHelpContext)));
}

TEST_F(ToolsWindow, ClosingWithoutOkWritesNothing)
{
    const QByteArray before = fileBytes(w.iniFile);
    enum class Way { Cancelar, TitleBar, Esc };
    // All three ways of closing must behave alike: ask once when something was changed, stay open
    // on No, close on Yes, and leave the file byte for byte as it was.
    for (Way way : {Way::Cancelar, Way::TitleBar, Way::Esc}) {
        TfrmFerramentas window(*w.settings, *w.dm, modules);
        window.show();
        setControl(window, "edtNome", "Mudou");
        setControl(window, "chkAutoExame", false);
        const auto close = [&] {
            if (way == Way::Cancelar)
                window.btnCancelarClick();
            else if (way == Way::TitleBar)
                window.close();
            else
                pressEscape(window);
        };
        // Changes made: asked first; "No" keeps the window open.
        messages.shown.clear();
        messages.answers = {MsgAnswer::No};
        close();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);
        EXPECT_TRUE(window.isVisible());
        messages.answers = {MsgAnswer::Yes};
        close();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(fileBytes(w.iniFile), before);
    }
    // Nothing changed: closed without a question.
    messages.shown.clear();
    TfrmFerramentas window(*w.settings, *w.dm, modules);
    window.show();
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(fileBytes(w.iniFile), before);
}

TEST_F(ToolsWindow, ControlsEnableWithTheirChoice)
{
    TfrmFerramentas window(*w.settings, *w.dm, modules);
    window.show();
    const auto enabled = [&](const char* name) { return window.findChild<QWidget*>(name)->isEnabled(); };
    // Each choice is set to both states, so the checks do not depend on which one the
    // workstation's settings begin with.
    setControl(window, "rbPersonalizado", false);
    EXPECT_FALSE(enabled("edtIncrementoFixo"));
    EXPECT_FALSE(enabled("lblIncrementoFixo"));
    setControl(window, "rbPersonalizado", true);
    EXPECT_TRUE(enabled("edtIncrementoFixo"));
    setControl(window, "chkAutoCaptura", false);
    EXPECT_FALSE(enabled("edtTempoEspera"));
    setControl(window, "chkAutoCaptura", true);
    EXPECT_TRUE(enabled("edtTempoEspera"));
    EXPECT_TRUE(enabled("lblTempoEspera"));
    setControl(window, "chkCeratometriaPontual", false);
    EXPECT_FALSE(enabled("cmbCor"));
    setControl(window, "chkCeratometriaPontual", true);
    EXPECT_TRUE(enabled("cmbCor"));
    EXPECT_TRUE(enabled("lblCor"));
}

TEST_F(ToolsWindow, TabsModulesAndDatabaseFile)
{
    TfrmFerramentas window(*w.settings, *w.dm, modules);
    window.show();
    auto* tabs = window.findChild<QTabWidget*>("pgcFerramentas");
    QStringList visible;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            visible << tabs->tabText(i);
    EXPECT_EQ(visible, (QStringList{"Módulos", "Aplicativos do sistema", "Dados da Clínica", "Configurações",
                                    "Banco de Dados"}));
    EXPECT_EQ(tabs->count(), 7);
    EXPECT_EQ(tabs->currentIndex(), 0);
    auto* list = window.findChild<QTreeWidget*>("lvwModulos");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(0), "Multi");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "Assistente");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "4");
    EXPECT_EQ(window.findChild<QLabel*>("lblCaminho")->text(), w.databaseFile());
    EXPECT_TRUE(window.findChild<QLabel*>("lblTamanho")->text().endsWith(" MBytes"));
    EXPECT_NE(window.findChild<QLabel*>("lblTamanho")->text(), "0000 MBytes");
    EXPECT_FALSE(window.findChild<QGroupBox*>("grpTelaMapa")->isVisibleTo(&window));
}

// ---- system tools ----------------------------------------------------------------------------

namespace {

struct Started
{
    QString program;
    QStringList arguments;
};

// Position of a tool in systemTools(), used as its row in the window's list, so both must keep the
// same order. An unknown caption gives -1.
int rowOf(const QString& caption)
{
    for (int i = 0; i < systemTools().size(); ++i)
        if (systemTools().at(i).caption == caption)
            return i;
    return -1;
}

} // namespace

TEST_F(ToolsWindow, SystemToolsStartTheirCommandsWithoutAShell)
{
    IniFile ini(w.iniFile);
    ini.writeString(kSystemToolsSection, "IMPRESSORAS", "my-printers --page \"a b\" ; rm -rf {DIRCT}");
    ini.writeString(kSystemToolsSection, "DATAHORA", "");
    IniFile(w.backupState).writeString("BACKUP", "DIRECTCD", "cdtool --write");
    TfrmFerramentas window(*w.settings, *w.dm, modules);
    QList<Started> started;
    window.setProgramStarter([&](const QString& p, const QStringList& a) {
        started << Started{p, a};
        return true;
    });
    window.show();
    auto* list = window.findChild<QTreeWidget*>("tlvAplicativos");
    ASSERT_EQ(list->topLevelItemCount(), systemTools().size());
    // No command: shown disabled, and nothing starts.
    EXPECT_TRUE(list->topLevelItem(rowOf("Data e Hora"))->isDisabled());
    EXPECT_TRUE(list->topLevelItem(rowOf("Modem"))->isDisabled());
    window.tlvAplicativosDblClick(rowOf("Data e Hora"));
    EXPECT_TRUE(started.isEmpty());

    window.tlvAplicativosDblClick(rowOf("Impressoras"));
    window.tlvAplicativosDblClick(rowOf("Gerenciador de arquivos"));
    window.tlvAplicativosDblClick(rowOf("DirectCD"));
    ASSERT_EQ(started.size(), 3);
    // The shell's ";" is only an argument; the data root stays one argument.
    EXPECT_EQ(started[0].program, "my-printers");
    EXPECT_EQ(started[0].arguments, (QStringList{"--page", "a b", ";", "rm", "-rf", w.rootDir}));
    EXPECT_EQ(started[1].program, "xdg-open");
    EXPECT_EQ(started[1].arguments, QStringList{w.rootDir});
    EXPECT_EQ(started[2].program, "cdtool");
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ToolsWindow, TheCameraToolLocksClosingAndRereadsTheConnectors)
{
    IniFile(w.iniFile).writeString(kSystemToolsSection, "CAMERAS", "camera-tool");
    for (bool starts : {false, true}) {
        messages.shown.clear();
        TfrmFerramentas window(*w.settings, *w.dm, modules);
        window.setCameraLockInterval(150);
        // The return value says whether the tool started. The connector is written in both rounds,
        // but only a successful start may lock the window.
        window.setProgramStarter([&](const QString&, const QStringList&) {
            // The camera tool writes the connectors while it runs.
            IniFile(w.iniFile).writeString("CAMERA", "CONECTORCENTRAL", "USB-2");
            return starts;
        });
        window.show();
        window.tlvAplicativosDblClick(rowOf("Configuração das câmeras"));
        ASSERT_GE(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].caption, "Atenção");
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Warning);
        auto* ok = window.findChild<QPushButton*>("btnOK");
        auto* cancel = window.findChild<QPushButton*>("btnCancelar");
        if (!starts) {
            // A tool that did not start locks nothing and reports no success.
            EXPECT_TRUE(ok->isEnabled());
            window.close();
            EXPECT_FALSE(window.isVisible());
            // Still just the warning: no success was reported, and closing asked nothing because
            // no preference was changed.
            EXPECT_EQ(messages.shown.size(), 1);
            continue;
        }
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_FALSE(cancel->isEnabled());
        window.close(); // the title bar is locked too
        EXPECT_TRUE(window.isVisible());
        // The lock lasts 150 ms here; the limit of five seconds only leaves room for a slow
        // machine.
        EXPECT_TRUE(waitFor([&] { return ok->isEnabled(); }, 5000));
        EXPECT_TRUE(cancel->isEnabled());
        window.btnCancelarClick();
        EXPECT_FALSE(window.isVisible());
        // The warning and the success message, and no question about unsaved changes: the
        // connector the tool wrote does not count as an edit.
        ASSERT_EQ(messages.shown.size(), 2);
        EXPECT_EQ(messages.shown[1].text, "Cameras configuradas com sucesso");
        EXPECT_EQ(messages.shown[1].caption, "Informação");
        EXPECT_EQ(messages.shown[1].icon, MsgIcon::None);
        EXPECT_STREQ(DeviceInfo.CentralConnector, "USB-2");
    }
}

TEST_F(ToolsWindow, SettingsThatCannotBeReadAfterTheCameraTool)
{
    IniFile(w.iniFile).writeString(kSystemToolsSection, "CAMERAS", "camera-tool");
    TfrmFerramentas window(*w.settings, *w.dm, modules);
    window.setCameraLockInterval(0);
    // Removes the settings file while the tool "runs". QFile::remove returns true when it
    // succeeds, which the window takes as a successful start.
    window.setProgramStarter([&](const QString&, const QStringList&) { return QFile::remove(w.iniFile); });
    window.show();
    window.tlvAplicativosDblClick(rowOf("Configuração das câmeras"));
    ASSERT_TRUE(waitFor([&] { return window.findChild<QPushButton*>("btnOK")->isEnabled(); }, 5000));
    window.btnCancelarClick();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(messages.shown.last().text, "Erro na abertura do arquivo de inicialização");
}

// ---- the logo --------------------------------------------------------------------------------

TEST_F(ToolsWindow, LogoTable)
{
    struct Row
    {
        const char* name;
        QSize size;                     ///< picture chosen; empty for a damaged file
        std::optional<MsgAnswer> asked; ///< the answer to the resize question, when it is asked
        QSize saved;                    ///< the logo on disk afterwards; 0 × 0 for none
    };
    // A larger picture is scaled to fit 100 x 100 with its proportions kept: 120x80 becomes 100
    // wide and 80 * 100 / 120 = 66.7, so 67 high. A refusal saves nothing, and a smaller picture
    // such as 80x60 is kept as it is, without a question.
    const QList<Row> rows = {
        {"120x80-yes", {120, 80}, MsgAnswer::Yes, {100, 67}},
        {"120x80-no", {120, 80}, MsgAnswer::No, {0, 0}},
        {"80x60", {80, 60}, std::nullopt, {80, 60}},
        {"100x100", {100, 100}, std::nullopt, {100, 100}},
        {"damaged", {}, std::nullopt, {0, 0}},
    };
    const QString logo = clinicLogoPath(w.rootDir);
    for (const Row& r : rows) {
        // Each round starts without a logo; otherwise the one saved in the round before would hide
        // that a refusal saves nothing.
        QFile::remove(logo);
        messages.shown.clear();
        const QString chosen = w.ws + "/" + r.name + ".jpg";
        if (r.size.isEmpty()) {
            putFile(chosen, QByteArray("\xFF\xD8\xFF\xE0 not really a picture", 30));
        } else {
            QImage picture(r.size, QImage::Format_RGB32);
            picture.fill(Qt::darkBlue);
            picture.save(chosen, "JPG");
        }
        TfrmFerramentas window(*w.settings, *w.dm, modules);
        // Replaces the file dialog, which would otherwise wait for a user.
        window.setLogoChooser([&] { return chosen; });
        window.show();
        if (r.asked)
            messages.answers = {*r.asked};
        window.LogoClinicaDblClick();
        EXPECT_TRUE(window.isVisible()) << r.name;
        if (r.asked) {
            ASSERT_EQ(messages.shown.size(), 1) << r.name;
            EXPECT_EQ(messages.shown[0].caption, "Informação");
            EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);
            EXPECT_TRUE(messages.shown[0].text.startsWith(
                "As dimensões da imagem selecionada são diferente de 100x100."));
        } else if (r.size.isEmpty()) {
            ASSERT_EQ(messages.shown.size(), 1) << r.name;
            EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
        } else {
            EXPECT_TRUE(messages.shown.isEmpty()) << r.name;
        }
        // A missing file loads as a null image of size 0 x 0, so this one comparison covers both
        // the saved and the unsaved rows.
        EXPECT_EQ(QImage(logo).size(), r.saved) << r.name;
        EXPECT_EQ(window.logo().size(), r.saved) << r.name;
    }
    // A logo on disk is shown when the window opens.
    TfrmFerramentas window(*w.settings, *w.dm, modules);
    // Relies on the table's last row leaving no logo on disk. A row added after it that saves one
    // would break this check.
    EXPECT_TRUE(window.logo().isNull());
    QImage stored(QSize(64, 32), QImage::Format_RGB32);
    stored.fill(Qt::red);
    ASSERT_TRUE(saveClinicLogo(stored, logo));
    // The logo was saved after the window above was built, so a new window is needed to show that
    // it is read on opening.
    TfrmFerramentas reopened(*w.settings, *w.dm, modules);
    EXPECT_EQ(reopened.logo().size(), QSize(64, 32));
}
