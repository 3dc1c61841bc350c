// Backup and restore through the backup window, with the exam deleted in the browser between
// them:
//  - "backup": on the empty disk a technician plugged in (the stage's preparation), "Iniciar"
//    copies the exams, the reports and the database;
//  - "delete": the exam the check names is deleted in the browser, with its report;
//  - "restore": "Restaurar" brings the backup back, and the browser shows the exam again.
#include "RoadPeople.h"
#include "step_search_browser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>

namespace lumetra::road {
namespace {

const QString kPatient = QString::fromUtf8(kSecondPatient);

/// What the check of the backup left for the next steps: the exam to delete, its reports.
struct Target
{
    int exam = 0;
    int reports = 0;
};

Target target(Driver& d)
{
    QFile f(QDir(d.scratch()).filePath(QStringLiteral("exame-do-backup.txt")));
    if (!f.open(QIODevice::ReadOnly))
        d.fail(QStringLiteral("a verificação do backup não indicou o exame (%1)").arg(f.fileName()));
    const QList<QByteArray> lines = f.readAll().split('\n');
    Target t;
    t.exam = lines.value(0).trimmed().toInt();
    t.reports = lines.value(1).trimmed().toInt();
    if (t.exam <= 0)
        d.fail(QStringLiteral("%1 não indica um exame").arg(f.fileName()));
    return t;
}

/// Waits for the first of the messages to show and presses its button; answers which came.
int answerFirst(Driver& d, const QList<QPair<QString, QString>>& messages, const QString& shotName = {},
                int timeoutMs = 60000)
{
    int which = -1;
    QMessageBox* box = nullptr;
    d.waitUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* b = qobject_cast<QMessageBox*>(w);
                if (!b || !b->isVisible())
                    continue;
                for (int i = 0; i < messages.size(); ++i)
                    if (b->text().contains(messages[i].first)) {
                        which = i;
                        box = b;
                        return true;
                    }
                // Any other message here is a refusal or a failure: no use waiting.
                box = b;
                return true;
            }
            return false;
        },
        timeoutMs);
    if (which < 0) {
        if (box)
            d.shot(QStringLiteral("mensagem-inesperada"), box);
        d.fail(QStringLiteral("nenhuma das mensagens esperadas apareceu; janelas: ") + d.openWindows());
    }
    if (!shotName.isEmpty())
        d.shot(shotName, box);
    d.answer(messages[which].first, messages[which].second);
    return which;
}

QWidget* openBackup(Driver& d)
{
    d.click(d.mainWindow(), QStringLiteral("btnBackup"));
    return d.window(QStringLiteral("frmBackup"));
}

void closeBackup(Driver& d, QWidget* w)
{
    d.click(w, QStringLiteral("sbtFechar"));
    if (!d.waitClosed(QStringLiteral("frmBackup"), 10000))
        d.fail(QStringLiteral("a janela de backup não fechou"));
}

void backup(Driver& d)
{
    QWidget* w = openBackup(d);
    auto* summary = d.child<QPlainTextEdit>(w, QStringLiteral("memResumo"));
    auto* start = d.child<QAbstractButton>(w, QStringLiteral("btnIniciarBkp"));
    d.expect(d.waitUntil([&] { return start->isEnabled(); }, 10000),
             QStringLiteral("\"Iniciar\" não está habilitado: nada a copiar?"));
    // The medium the technician plugged in (the stage's preparation) is ready.
    d.expect(summary->toPlainText().contains(QStringLiteral("Situação: pronta")),
             QStringLiteral("a mídia não está pronta: ") + summary->toPlainText());
    d.log(QStringLiteral("exames sem backup: %1, laudos sem backup: %2")
              .arg(d.child<QLabel>(w, QStringLiteral("lblExamesSemBackup"))->text(),
                   d.child<QLabel>(w, QStringLiteral("lblLaudosSemBackup"))->text()));
    d.shot(QStringLiteral("backup"), w);

    d.click(start);
    // A full medium would ask for a new disc first: this one is empty and large enough.
    answerFirst(d, {{QStringLiteral("Backup dos Exames e Laudos concluído com êxito"), QStringLiteral("OK")}},
                QStringLiteral("backup-concluido"));
    auto* status = d.child<QLabel>(w, QStringLiteral("lblStatus"));
    d.expect(d.waitUntil([&] { return status->text() == QStringLiteral("Backup finalizado!"); }, 10000),
             QStringLiteral("a situação do backup é \"%1\"").arg(status->text()));
    d.expect(d.child<QLabel>(w, QStringLiteral("lblExamesSemBackup"))->text() == QStringLiteral("0") &&
                 d.child<QLabel>(w, QStringLiteral("lblLaudosSemBackup"))->text() == QStringLiteral("0"),
             QStringLiteral("ainda há exames ou laudos sem backup"));
    d.shot(QStringLiteral("backup-final"), w);
    closeBackup(d, w);
    d.quitProgram();
}

/// The browser on the examined patient with that exam selected and its detail open.
QWidget* openExam(Driver& d, int exam)
{
    QWidget* b = browser::open(d);
    browser::pickPatient(d, b, kPatient);
    auto* list = d.child<QListWidget>(b, QStringLiteral("lswPrincipal"));
    if (!d.waitUntil([&] { return browser::examRow(list, exam) >= 0; }, 10000))
        d.fail(QStringLiteral("o navegador não mostra o exame %1").arg(exam));
    d.clickIndex(list, list->model()->index(browser::examRow(list, exam), 0), true);
    d.expect(d.waitUntil([&] { return d.child(b, QStringLiteral("pnlInfoExame"))->isVisible(); }, 5000),
             QStringLiteral("o detalhe do exame %1 não abriu").arg(exam));
    return b;
}

void deleteExam(Driver& d)
{
    const Target t = target(d);
    QWidget* b = openExam(d, t.exam);
    auto* list = d.child<QListWidget>(b, QStringLiteral("lswPrincipal"));
    const QString caption = list->item(browser::examRow(list, t.exam))->text();
    d.shot(QStringLiteral("navegador-exame-a-excluir"), b);

    d.click(d.actionButton(b, QStringLiteral("tbtExcluirExame")));
    QMessageBox* confirm = d.message(QStringLiteral("Confirma a exclusão do exame"));
    d.expect(confirm->text().contains(caption),
             QStringLiteral("a pergunta não nomeia o exame %1: %2").arg(caption, confirm->text()));
    d.shot(QStringLiteral("exclusao"), confirm);
    d.answer(QStringLiteral("Confirma a exclusão do exame"), QStringLiteral("Sim"));
    if (t.reports > 0) {
        const QString asked = d.answer(QStringLiteral("vinculado"), QStringLiteral("Sim"));
        d.expect(asked.contains(QStringLiteral(" %1 ").arg(t.reports)),
                 QStringLiteral("a pergunta não conta %1 laudo(s): %2").arg(t.reports).arg(asked));
    }
    d.expect(d.waitUntil([&] { return browser::examRow(list, t.exam) < 0; }, 10000),
             QStringLiteral("o exame %1 continua na lista").arg(t.exam));
    d.expect(d.child<QLabel>(b, QStringLiteral("lblNome"))->text() == kPatient,
             QStringLiteral("depois da exclusão o paciente atual é outro"));
    d.shot(QStringLiteral("navegador-apos-exclusao"), b);
    browser::close(d, b);
    d.quitProgram();
}

void restore(Driver& d)
{
    const Target t = target(d);
    d.mainWindow();
    QWidget* w = openBackup(d);
    d.shot(QStringLiteral("backup"), w);
    d.click(w, QStringLiteral("btnRestaurar"));
    answerFirst(d, {{QStringLiteral("Esta operação irá substituir todos os exames"), QStringLiteral("OK")}},
                QStringLiteral("restauracao-pergunta"));
    // A medium older than this workstation's last backup is asked about once more.
    const QList<QPair<QString, QString>> outcome = {
        {QStringLiteral("mais antigo que o último backup"), QStringLiteral("Sim")},
        {QStringLiteral("Restauração concluída com êxito"), QStringLiteral("OK")}};
    if (answerFirst(d, outcome, QStringLiteral("restauracao")) == 0)
        answerFirst(d, {outcome[1]}, QStringLiteral("restauracao"));
    closeBackup(d, w);

    // The exam is back in the browser, under its patient, with its diagnosis.
    QWidget* b = openExam(d, t.exam);
    d.expect(d.child<QLabel>(b, QStringLiteral("lblExameID"))->text().toInt() == t.exam,
             QStringLiteral("o detalhe mostra o exame %1")
                 .arg(d.child<QLabel>(b, QStringLiteral("lblExameID"))->text()));
    d.shot(QStringLiteral("navegador-restaurado"), b);
    browser::close(d, b);
    d.quitProgram();
}

} // namespace
LUMETRA_ROAD_STEP("backup", backup);
LUMETRA_ROAD_STEP("delete", deleteExam);
LUMETRA_ROAD_STEP("restore", restore);
} // namespace lumetra::road
