#include "TestApp.h"
#include "UfrmAguarde.h"
#include "UfrmDica.h"

#include "ConvertError.h"
#include "ErrorHandler.h"
#include "MessageService.h"
#include "WidgetMessageService.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lumetra;

TEST(SmallWindows, TipsWindowTextsFocusAndClose)
{
    testApp();
    frmDica = new TfrmDica;
    frmDica->show();
    frmDica->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(frmDica->windowTitle(), QStringLiteral("Dica de Busca"));
    // 540 × 176, taller only as far as the font needs to show every line; never resizable.
    EXPECT_EQ(frmDica->width(), 540);
    EXPECT_GE(frmDica->height(), 176);
    EXPECT_EQ(frmDica->minimumSize(), frmDica->maximumSize());
    QStringList shown;
    for (QLabel* label : frmDica->findChildren<QLabel*>()) {
        shown << label->text();
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << "cut off: " << label->text().toStdString();
    }
    EXPECT_EQ(shown, TfrmDica::paragraphs());
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("A busca por Diagnóstico do Exame")));
    EXPECT_TRUE(shown[2].endsWith(QStringLiteral("visualizado no Painel de Navegação.")));
    // Neither a paragraph nor the button has the focus.
    EXPECT_TRUE(frmDica->findChild<QLineEdit*>("edtFoco")->hasFocus());

    frmDica->findChild<QPushButton*>("btnOK")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmDica, nullptr);
}

TEST(SmallWindows, WaitWindowLayoutAndClose)
{
    testApp();
    frmAguarde = new TfrmAguarde;
    frmAguarde->showNow();
    EXPECT_EQ(frmAguarde->size(), QSize(191, 62));
    EXPECT_TRUE(frmAguarde->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(frmAguarde->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(frmAguarde->findChild<QLabel*>("lblAguarde")->text(), QStringLiteral("Aguarde..."));
    EXPECT_EQ(frmAguarde->findChild<QLabel*>("imgAguarde")->size(), QSize(30, 30));
    frmAguarde->hide(); // kept between operations
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(frmAguarde, nullptr);
    frmAguarde->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmAguarde, nullptr);
}

namespace {

class Thrower : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw EConvertError(QStringLiteral("'abc' não é um valor inteiro válido"));
        return QObject::event(e);
    }
};

} // namespace

TEST(ErrorHandler, ExceptionEscapingAnEventIsShownAndTheProgramGoesOn)
{
    testApp();
    ASSERT_NE(dynamic_cast<TBApplication*>(QCoreApplication::instance()), nullptr);
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    Thrower target;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&target, &event);
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    ASSERT_EQ(recorder.shown.size(), 2);
    EXPECT_EQ(recorder.shown[0].text, QStringLiteral("'abc' não é um valor inteiro válido"));
    EXPECT_EQ(recorder.shown[0].caption, QStringLiteral("Erro"));
    EXPECT_EQ(recorder.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(recorder.shown[1].text, recorder.shown[0].text);
    EXPECT_EQ(exceptionText(std::make_exception_ptr(std::runtime_error("falhou"))), QStringLiteral("falhou"));
}

TEST(WidgetMessages, ShowsCaptionTextAndPortugueseButtonsAndReturnsTheChoice)
{
    testApp();
    struct Row
    {
        MsgButtons buttons;
        const char* press;
        MsgAnswer answer;
        QStringList captions;
    };
    const Row rows[] = {
        {MsgButtons::YesNo, "Não", MsgAnswer::No, {"Sim", "Não"}},
        {MsgButtons::YesNoCancel, "Cancelar", MsgAnswer::Cancel, {"Sim", "Não", "Cancelar"}},
        {MsgButtons::OkCancel, "OK", MsgAnswer::Ok, {"OK", "Cancelar"}},
        {MsgButtons::Ok, "OK", MsgAnswer::Ok, {"OK"}},
    };
    WidgetMessageService service;
    for (const Row& r : rows) {
        QString seenText, seenCaption;
        QStringList seenButtons;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seenText = box->text();
            seenCaption = box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                seenButtons << b->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QString::fromUtf8(r.press))
                    b->click();
        });
        const MsgAnswer answer = service.show(Message{
            QStringLiteral("Deseja continuar?"), QStringLiteral("Atenção"), r.buttons, MsgIcon::Question});
        EXPECT_EQ(answer, r.answer) << r.press;
        EXPECT_EQ(seenText, QStringLiteral("Deseja continuar?"));
        EXPECT_EQ(seenCaption, QStringLiteral("Atenção"));
        seenButtons.sort();
        QStringList expected = r.captions;
        expected.sort();
        EXPECT_EQ(seenButtons, expected);
    }
}

TEST(WidgetMessages, EnterAndEscAnswerWhatChangesNothingUnlessTheCallerChoseOtherwise)
{
    testApp();
    struct Row
    {
        MsgButtons buttons;
        std::optional<MsgAnswer> preferred;
        int key;
        MsgAnswer answer;
    };
    const Row rows[] = {
        {MsgButtons::YesNo, {}, Qt::Key_Return, MsgAnswer::No},
        {MsgButtons::YesNo, {}, Qt::Key_Escape, MsgAnswer::No},
        {MsgButtons::OkCancel, {}, Qt::Key_Return, MsgAnswer::Cancel},
        {MsgButtons::YesNoCancel, {}, Qt::Key_Return, MsgAnswer::Cancel},
        {MsgButtons::YesNoCancel, {}, Qt::Key_Escape, MsgAnswer::Cancel},
        {MsgButtons::Ok, {}, Qt::Key_Return, MsgAnswer::Ok},
        {MsgButtons::YesNo, MsgAnswer::Yes, Qt::Key_Return, MsgAnswer::Yes},
        {MsgButtons::YesNo, MsgAnswer::Yes, Qt::Key_Escape, MsgAnswer::No},
    };
    WidgetMessageService service;
    for (const Row& r : rows) {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QKeyEvent press(QEvent::KeyPress, r.key, Qt::NoModifier);
            QApplication::sendEvent(box, &press);
        });
        Message m{QStringLiteral("Deseja excluir?"), QStringLiteral("Confirmação"), r.buttons,
                  MsgIcon::Question};
        m.defaultAnswer = r.preferred;
        EXPECT_EQ(service.show(m), r.answer) << int(r.buttons) << " key " << r.key;
    }
}

TEST(WidgetMessages, CarriageReturnInATextBreaksTheLine)
{
    testApp();
    // The database message of the start-up separates its support line with a lone "\r".
    const QString database = QStringLiteral(
        "Não foi possível conectar com o banco de dados, entre em contato com o nosso suporte técnico. "
        "\rSuporte técnico: 0800 555 0199.");
    struct Row
    {
        QString withCr;
        QString withLf;
        QString withSpace;
    };
    const Row rows[] = {
        {database, QString(database).replace(u'\r', u'\n'), QString(database).replace(u'\r', u' ')},
        {QStringLiteral("Linha um.\rLinha dois."), QStringLiteral("Linha um.\nLinha dois."),
         QStringLiteral("Linha um. Linha dois.")},
    };
    WidgetMessageService service;
    auto shownHeight = [&](const QString& text) {
        int height = -1;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), text) << "the text itself is shown unchanged";
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                height = label->sizeHint().height();
            box->buttons().first()->click();
        });
        service.show(Message{text, QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Warning});
        return height;
    };
    for (const Row& r : rows) {
        const int cr = shownHeight(r.withCr);
        ASSERT_GT(cr, 0);
        EXPECT_EQ(cr, shownHeight(r.withLf)) << r.withCr.toStdString();
    }
    // Without the break the short text fits one line.
    EXPECT_GT(shownHeight(rows[1].withCr), shownHeight(rows[1].withSpace));
}
