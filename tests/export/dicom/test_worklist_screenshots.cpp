// Screenshot of the patient picker's "Lista de trabalho" on a real X server (Xvfb with its window
// manager), over dcmtk's wlmscpfs on loopback with the day's entries, and once more with the
// provider down: the window active, its entries or its reason shown, its buttons readable.
#include "Readability.h"
#include "ScreenshotDisplay.h"
#include "WorklistFiles.h"

#include "UBIniSettings.h"
#include "browser/WorklistPick.h"

#include <QDateEdit>
#include <QLabel>
#include <QProcess>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace lumetra;
using namespace lumetra::test;
using namespace lumetra::testing;

namespace {

int freePort()
{
    for (int port = 41000; port < 41100; ++port) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, quint16(port)))
            return port;
    }
    return 0;
}

void shoot(QWidget& window, const QString& name)
{
    bool active = false;
    QImage shot = grabActive(window, &active);
    for (int tries = 0; tries < 10 && distinctColours(shot) < 3; ++tries) {
        settle(500);
        shot = grabFrame(window);
    }
    EXPECT_TRUE(active) << name.toStdString();
    QList<TextReadability> enabled;
    for (const TextReadability& r : buttonReadability(window, shot, window.frameGeometry().topLeft()))
        if (const QWidget* b = window.findChild<QWidget*>(r.control); !b || b->isEnabled())
            enabled << r;
    EXPECT_EQ(unreadable(enabled).join("; ").toStdString(), "") << name.toStdString();
    saveArtifact(shot, name);
}

} // namespace

TEST(WorklistScreenshots, TheDaysEntriesAndAProviderThatIsDown)
{
    if (!requireScreenshotDisplay())
        GTEST_SKIP() << "no X server";
    QTemporaryDir dir;
    writeWorklist(dir.filePath(QStringLiteral("LISTA_TESTE")));
    const int port = freePort();
    QProcess wlm;
    wlm.start(QStringLiteral("wlmscpfs"),
              {QStringLiteral("-csk"), QStringLiteral("-dfp"), dir.path(), QString::number(port)});
    ASSERT_TRUE(wlm.waitForStarted(10000));
    ASSERT_TRUE(processUntil(
        [&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(port));
            return s.waitForConnected(200);
        },
        10000));

    const QString ini = dir.filePath(QStringLiteral("VK1200.ini"));
    TBIniSettings settings;
    settings.setFileNameOverride(ini);
    for (const auto& [key, value] : {std::pair{"LISTAAE", QStringLiteral("LISTA_TESTE")},
                                     std::pair{"LISTAHOST", QStringLiteral("127.0.0.1")},
                                     std::pair{"LISTAPORTA", QString::number(port)}})
        settings.WriteValue(QStringLiteral("Str"), QStringLiteral("DICOM"), QLatin1String(key), value);

    {
        WorklistDialog dialog(settings);
        dialog.findChild<QDateEdit*>(QStringLiteral("edtData"))->setDate(kDay);
        dialog.show();
        dialog.query();
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("gridListaTrabalho"));
        ASSERT_EQ(table->rowCount(), 2);
        QStringList names{table->item(0, 1)->text(), table->item(1, 1)->text()};
        names.sort();
        EXPECT_EQ(names, (QStringList{QString::fromUtf8("José da Conceição Araújo"),
                                      QString::fromUtf8("Maria Inês Gonçalves")}));
        EXPECT_LE(dialog.frameGeometry().width(), 1280);
        EXPECT_LE(dialog.frameGeometry().height(), 720);
        shoot(dialog, QStringLiteral("worklist.png"));
    }
    wlm.terminate();
    wlm.waitForFinished(5000);
    {
        WorklistDialog dialog(settings);
        dialog.show();
        dialog.query();
        const QString status = dialog.findChild<QLabel*>(QStringLiteral("lblSituacao"))->text();
        EXPECT_TRUE(status.contains(QStringLiteral("não pode ser alcançado"))) << status.toStdString();
        EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("btnEscolher"))->isEnabled());
        shoot(dialog, QStringLiteral("worklist-down.png"));
    }
}
