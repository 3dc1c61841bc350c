#include "DatabaseCopy.h"

#include "FbClient.h"
#include "UfrmDataModule.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

namespace lumetra {

namespace {

struct Generator
{
    const char* name;
    int FileCodes::*fromFiles; ///< nullptr: no files carry this code
};

constexpr Generator kGenerators[] = {
    {"Codigo_Medicos", nullptr},
    {"Codigo_Pacientes", &FileCodes::patient},
    {"Codigo_Exames", &FileCodes::exam},
    {"Codigo_Laudos", &FileCodes::report},
};

qint64 generatorValue(TDMPrincipal& dm, const char* name)
{
    return dm
        .selectValue(QStringLiteral("SELECT GEN_ID(%1, 0) AS V FROM RDB$DATABASE").arg(QLatin1String(name)),
                     {}, QStringLiteral("V"))
        .toLongLong();
}

} // namespace

SafeCopy copyEmbeddedDatabase(TDMPrincipal& dm, const QString& databaseFile, const QString& target,
                              const CopyProgress& progress)
{
    const bool wasConnected = dm.isConnected();
    dm.PDesconectionDataBase();
    const qint64 total = QFileInfo(databaseFile).size();
    SafeCopy copy = copyFileSafely(databaseFile, target, [&](qint64 done) {
        if (progress)
            progress(done, total);
    });
    if (wasConnected) {
        try {
            dm.PConnectDataBase();
        } catch (const fb::DbError& e) {
            copy.ok = false;
            copy.error =
                QStringLiteral("A base de dados não pôde ser reaberta após a cópia: %1").arg(e.message());
        }
    }
    return copy;
}

SafeCopy backupServerDatabase(TDMPrincipal& dm, const QString& target, const CopyProgress& progress)
{
    SafeCopy result;
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty()) {
        result.error = QStringLiteral("O programa gbak (pacote firebird3.0-utils) não foi encontrado.");
        return result;
    }
    QTemporaryDir work;
    const QString local = work.filePath(QStringLiteral("DATABASE.FBK"));
    const ConnectionSettings& s = dm.connectionSettings();
    QString output;
    // The server's copy tool must be the database's owner or administrator: a clinic
    // workstation's own user is neither, its backup login (when it has one) is.
    const bool backupLogin = !s.backupUser.isEmpty();
    const QStringList passwords =
        backupLogin ? QStringList{s.backupPassword} : QStringList{s.password1, s.password2};
    for (const QString& password : passwords) {
        QFile::remove(local);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), backupLogin ? s.backupUser : s.userName);
        env.insert(QStringLiteral("ISC_PASSWORD"), password);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // A clinic workstation reads the server's database through its role's rights.
        QStringList arguments{QStringLiteral("-b"), QStringLiteral("-g")};
        if (backupLogin)
            arguments << QStringLiteral("-role") << QStringLiteral("RDB$ADMIN");
        else if (!s.role.isEmpty())
            arguments << QStringLiteral("-role") << s.role;
        process.start(gbak, arguments << dm.databaseName() << local);
        if (!process.waitForStarted(10000)) {
            result.error = QStringLiteral("Não foi possível iniciar %1.").arg(gbak);
            return result;
        }
        process.waitForFinished(-1);
        output = QString::fromLocal8Bit(process.readAll()).trimmed();
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
            QFileInfo(local).size() > 0)
            break;
        QFile::remove(local);
    }
    if (!QFileInfo(local).isFile()) {
        result.error =
            QStringLiteral("O gbak não conseguiu copiar a base de dados do servidor: %1").arg(output);
        return result;
    }
    const qint64 total = QFileInfo(local).size();
    return copyFileSafely(local, target, [&](qint64 done) {
        if (progress)
            progress(done, total);
    });
}

namespace {

/// Attaches databaseFile with the connection settings' user and each of its passwords in turn
/// and runs `use` in a read-only transaction; false (with the engine's text of the last try)
/// when no password let it through or `use` failed.
bool withReadOnlyAttach(const QString& databaseFile, const ConnectionSettings& settings,
                        const std::function<void(fb::Transaction&)>& use, QString* error)
{
    QString last;
    for (const QString& password : {settings.password1, settings.password2}) {
        try {
            fb::Connection c;
            c.attach(databaseFile, fb::AttachParams{settings.userName, password, settings.role});
            {
                fb::Transaction t(c);
                t.start(fb::TransactionParams{true});
                use(t);
                t.commit();
            }
            c.detach();
            return true;
        } catch (const fb::DbError& e) {
            last = e.message();
        }
    }
    if (error)
        *error = last;
    return false;
}

} // namespace

bool testAttach(const QString& databaseFile, const ConnectionSettings& settings, QString* error)
{
    return withReadOnlyAttach(
        databaseFile, settings,
        [](fb::Transaction& t) {
            fb::Statement s(t);
            s.prepare(QStringLiteral("SELECT COUNT(*) FROM EXAMES"));
            s.execute();
            fb::Row row;
            s.fetch(row);
            s.closeCursor();
        },
        error);
}

bool restoreLoss(TDMPrincipal& dm, const QString& restoredFile, RestoreLoss& loss, QString* error)
{
    static const char* const tables[] = {"PACIENTES", "EXAMES", "LAUDOS"};
    int* const counts[] = {&loss.patients, &loss.exams, &loss.reports};
    QSet<qint64> restored[3];
    const bool read = withReadOnlyAttach(
        restoredFile, dm.connectionSettings(),
        [&](fb::Transaction& t) {
            for (int i = 0; i < 3; ++i) {
                restored[i].clear();
                fb::Statement s(t);
                s.prepare(QStringLiteral("SELECT CODIGO FROM %1").arg(QLatin1String(tables[i])));
                s.execute();
                fb::Row row;
                while (s.fetch(row))
                    restored[i].insert(row.value(0).toLongLong());
                s.closeCursor();
            }
        },
        error);
    if (!read)
        return false;
    try {
        for (int i = 0; i < 3; ++i) {
            *counts[i] = 0;
            const QVariantList live =
                dm.selectColumn(QStringLiteral("SELECT CODIGO FROM %1").arg(QLatin1String(tables[i])), {},
                                QStringLiteral("CODIGO"));
            for (const QVariant& code : live)
                if (!restored[i].contains(code.toLongLong()))
                    ++*counts[i];
        }
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

FileCodes highestFileCodes(const QString& examsDir, const QString& reportsDir)
{
    FileCodes codes;
    static const QRegularExpression examName(QStringLiteral("^([0-9]{1,9})[adm]\\.txt$"));
    static const QRegularExpression reportName(QStringLiteral("^([0-9]{1,9})l\\.txt$"));
    static const QRegularExpression patientName(QStringLiteral("^[0-9]{1,9}$"));
    for (const auto& [dir, re, field] : {std::tuple{examsDir, &examName, &FileCodes::exam},
                                         std::tuple{reportsDir, &reportName, &FileCodes::report}}) {
        if (dir.isEmpty())
            continue;
        for (const QFileInfo& patient : QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!patientName.match(patient.fileName()).hasMatch())
                continue;
            codes.patient = qMax(codes.patient, patient.fileName().toInt());
            for (const QString& name : QDir(patient.filePath()).entryList(QDir::Files)) {
                const auto m = re->match(name);
                if (m.hasMatch())
                    codes.*field = qMax(codes.*field, m.captured(1).toInt());
            }
        }
    }
    return codes;
}

DatabaseSwap swapInRestoredDatabase(TDMPrincipal& dm, const QString& live, const QString& staged,
                                    const QString& examsDir, const QString& reportsDir, const QDateTime& now,
                                    QString* detail)
{
    DatabaseSwap swap;
    QList<qint64> before;
    if (dm.isConnected()) {
        for (const Generator& g : kGenerators)
            before << generatorValue(dm, g.name);
    }
    const FileCodes files = highestFileCodes(examsDir, reportsDir);

    dm.PDesconectionDataBase();
    swap.safetyCopy =
        live + QStringLiteral(".antes-da-restauracao-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const bool hadLive = QFileInfo(live).isFile();
    if (hadLive && !renameSynced(live, swap.safetyCopy, detail)) {
        dm.PSetDataBaseName(live);
        return swap;
    }
    if (!renameSynced(staged, live, detail)) {
        if (hadLive)
            renameSynced(swap.safetyCopy, live);
        dm.PSetDataBaseName(live);
        return swap;
    }
    // The live database comes back on any failure from here; the restored one is kept aside
    // for the support.
    auto revert = [&](const QString& why) {
        dm.PDesconectionDataBase();
        const QString failed = live + QStringLiteral(".restauracao-com-falha-") +
                               now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
        renameSynced(live, failed);
        if (hadLive)
            renameSynced(swap.safetyCopy, live);
        dm.PSetDataBaseName(live);
        if (detail)
            *detail = QStringLiteral("%1 A base de dados restaurada foi guardada como %2.").arg(why, failed);
        return swap;
    };
    if (!dm.PSetDataBaseName(live))
        return revert(QStringLiteral("A base de dados restaurada não pôde ser aberta."));

    try {
        bool changed = false;
        for (int i = 0; i < int(std::size(kGenerators)); ++i) {
            const Generator& g = kGenerators[i];
            qint64 floor = i < before.size() ? before[i] : 0;
            if (g.fromFiles)
                floor = qMax<qint64>(floor, files.*g.fromFiles);
            if (generatorValue(dm, g.name) < floor) {
                dm.beginWrite();
                fb::executeImmediate(
                    dm.IBTransaction,
                    QStringLiteral("SET GENERATOR %1 TO %2").arg(QLatin1String(g.name)).arg(floor));
                changed = true;
            }
        }
        if (changed)
            dm.PCommitDataBase();
    } catch (const fb::DbError& e) {
        return revert(
            QStringLiteral("Os contadores de códigos não puderam ser ajustados: %1.").arg(e.message()));
    }
    swap.ok = true;
    return swap;
}

} // namespace lumetra
