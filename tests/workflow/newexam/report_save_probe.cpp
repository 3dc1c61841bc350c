// Saves one report as the report editor does, for the kill tests: report_save_probe DATABASE
// REPORTSDIR PATIENT EXAM. Exits 0 when saved.
#include "MessageService.h"
#include "UfrmDataModule.h"
#include "report/ReportStore.h"

#include <QCoreApplication>
#include <QDate>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 5)
        return 2;
    lumetra::TDMPrincipal dm;
    if (!dm.PSetDataBaseName(a[1]))
        return 3;
    const std::array<QString, lumetra::report::kBoxCount> texts = {
        QStringLiteral("condições"), QStringLiteral("olho direito"), {}, QStringLiteral("conclusão"), {}};
    const lumetra::report::SaveOutcome out = lumetra::report::saveNewReport(
        dm, a[2], a[3].toInt(), a[4].toInt(), -1, texts, QDate(2024, 6, 3), QTime(10, 0, 0));
    return out.saved ? 0 : 1;
}
