#include "FileDigests.h"

#include "SafeFile.h"
#include "UfrmDataModule.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMap>
#include <QSet>

Q_LOGGING_CATEGORY(lcDigests, "lumetra.digests")

namespace lumetra {

namespace {

const char* const kExamFiles[] = {"d.txt", "m.txt", "a.txt"};

/// Says "saved before digests" once per item and run.
bool firstTimeUnrecorded(const QString& key)
{
    static QSet<QString> said;
    if (said.contains(key))
        return false;
    said.insert(key);
    return true;
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

/// The digest recorded in the row; empty for a row saved before digests, or when the database
/// cannot answer (logged: the file is then loaded as one that cannot be checked).
QString recordedDigest(TDMPrincipal& dm, const char* table, const char* column, int code)
{
    try {
        return dm
            .selectValue(QStringLiteral("SELECT %1 FROM %2 WHERE CODIGO = :Codigo")
                             .arg(QLatin1String(column), QLatin1String(table)),
                         {{QStringLiteral("Codigo"), code}}, QLatin1String(column))
            .toString()
            .trimmed();
    } catch (const std::exception& e) {
        qCWarning(lcDigests).noquote() << "digest of" << table << code << "not read:" << e.what();
        return {};
    }
}

} // namespace

QString examFilesDigest(const QString& prefix)
{
    QStringList parts;
    for (const char* suffix : kExamFiles)
        parts << QLatin1String(suffix) + u'=' + fileSha256(prefix + QLatin1String(suffix));
    return parts.join(u';');
}

void recordExamDigest(TDMPrincipal& dm, int examCode, const QString& digest)
{
    dm.executeProcedure(QStringLiteral("UPDATE EXAMES SET RESUMOARQUIVOS = :Resumo WHERE CODIGO = :Codigo"),
                        {{QStringLiteral("Resumo"), digest}, {QStringLiteral("Codigo"), examCode}}, false);
}

void recordReportDigest(TDMPrincipal& dm, int reportCode, const QString& sha256)
{
    dm.executeProcedure(QStringLiteral("UPDATE LAUDOS SET RESUMOARQUIVO = :Resumo WHERE CODIGO = :Codigo"),
                        {{QStringLiteral("Resumo"), sha256}, {QStringLiteral("Codigo"), reportCode}}, false);
}

FileCheck checkExamFiles(TDMPrincipal& dm, int examCode, const QString& prefix)
{
    FileCheck c;
    const QString recorded = recordedDigest(dm, "EXAMES", "RESUMOARQUIVOS", examCode);
    if (recorded.isEmpty()) {
        c.state = FileCheck::State::NotRecorded;
        qCInfo(lcDigests).noquote() << "exam" << examCode << "saved before file digests: not checked";
        if (firstTimeUnrecorded(QStringLiteral("exame %1").arg(examCode)))
            c.message =
                QStringLiteral("O exame %1 foi gravado antes da conferência dos arquivos de exame: não é "
                               "possível verificar se seus arquivos foram alterados desde então.")
                    .arg(examCode);
        return c;
    }
    QMap<QString, QString> sums;
    for (const QString& pair : recorded.split(u';', Qt::SkipEmptyParts))
        sums.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    for (const char* suffix : kExamFiles) {
        const QString path = prefix + QLatin1String(suffix);
        const QString expected = sums.value(QLatin1String(suffix));
        if (!expected.isEmpty() && fileSha256(path) != expected)
            c.files << path;
    }
    if (c.files.isEmpty())
        return c;
    c.state = FileCheck::State::Changed;
    QStringList names;
    for (const QString& f : c.files)
        names << shown(f);
    qCWarning(lcDigests).noquote() << "exam" << examCode << "files changed since saved:" << names.join(u',');
    c.message =
        QStringLiteral("Atenção: %1 do exame %2 %3 depois que o exame foi gravado (o conteúdo não confere "
                       "com o registrado no banco de dados). Os valores calculados a partir dele podem "
                       "estar errados.")
            .arg(names.size() == 1 ? QStringLiteral("o arquivo ") + names.first()
                                   : QStringLiteral("os arquivos ") + names.join(QStringLiteral(", ")))
            .arg(examCode)
            .arg(names.size() == 1 ? QStringLiteral("foi alterado") : QStringLiteral("foram alterados"));
    return c;
}

FileCheck checkReportFile(TDMPrincipal& dm, int reportCode, const QString& path)
{
    FileCheck c;
    const QString recorded = recordedDigest(dm, "LAUDOS", "RESUMOARQUIVO", reportCode);
    if (recorded.isEmpty()) {
        c.state = FileCheck::State::NotRecorded;
        if (firstTimeUnrecorded(QStringLiteral("laudo %1").arg(reportCode)))
            c.message =
                QStringLiteral("O laudo %1 foi gravado antes da conferência dos arquivos de laudo: não é "
                               "possível verificar se seu arquivo foi alterado desde então.")
                    .arg(reportCode);
        return c;
    }
    if (fileSha256(path) == recorded)
        return c;
    c.state = FileCheck::State::Changed;
    c.files << path;
    qCWarning(lcDigests).noquote() << "report" << reportCode << "file changed since saved:" << shown(path);
    c.message =
        QStringLiteral("Atenção: o arquivo %1 do laudo %2 foi alterado depois que o laudo foi gravado (o "
                       "conteúdo não confere com o registrado no banco de dados).")
            .arg(shown(path))
            .arg(reportCode);
    return c;
}

} // namespace lumetra
