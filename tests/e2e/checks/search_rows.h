#pragma once
// What the search, backup and preference checks read: the rows of the clinical tables as
// text (the images by length and hash), the files of a directory tree with their hashes, and
// the workstation of a database snapshot the search step took.
#include "Road.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

namespace lumetra::road::rows {

/// Every row of the clinical tables and the code generators, each prefixed with its table.
inline QStringList clinical(const Road& road)
{
    const QStringList queries = {
        QStringLiteral("SELECT * FROM MEDICOS ORDER BY CODIGO"),
        QStringLiteral("SELECT * FROM PACIENTES ORDER BY CODIGO"),
        QStringLiteral("SELECT * FROM EXAMES ORDER BY CODIGO"),
        QStringLiteral("SELECT * FROM EXAMESORTO ORDER BY CODEXAME"),
        QStringLiteral("SELECT CODIGO_EXAMES, OCTET_LENGTH(IMAGEM_CENTRAL), HASH(IMAGEM_CENTRAL), "
                       "OCTET_LENGTH(IMAGEM_LATERAL), HASH(IMAGEM_LATERAL) FROM ARQUIVOS ORDER BY 1"),
        QStringLiteral("SELECT * FROM LAUDOS ORDER BY CODIGO"),
        QStringLiteral("SELECT * FROM LAUDOSTEXTO ORDER BY CODIGO"),
        QStringLiteral(
            "SELECT GEN_ID(Codigo_Medicos, 0), GEN_ID(Codigo_Pacientes, 0), GEN_ID(Codigo_Exames, 0), "
            "GEN_ID(Codigo_Laudos, 0) FROM RDB$DATABASE"),
    };
    QStringList all;
    for (const QString& sql : queries) {
        const QString table = sql.section(QStringLiteral(" FROM "), 1, 1).section(QLatin1Char(' '), 0, 0);
        for (const QString& row : road.query(sql))
            all << table + QLatin1Char('\t') + row;
    }
    return all;
}

inline QString sha256(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return QString::fromLatin1(h.result().toHex());
}

/// Every file under dir (relative path -> SHA-256).
inline QMap<QString, QString> files(const QString& dir)
{
    QMap<QString, QString> out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(dir).relativeFilePath(path), sha256(path));
    }
    return out;
}

/// A copy of the workstation's database taken before a stage, as a workstation a query can
/// open: its settings file names the copy's database directory.
inline QString snapshotDir(const Road& road)
{
    return QDir(road.scratch).filePath(QStringLiteral("antes-da-pesquisa"));
}

inline bool takeSnapshot(const Road& road, QString* why)
{
    QDir snap(snapshotDir(road));
    snap.removeRecursively();
    QDir().mkpath(snap.filePath(QStringLiteral("BancoDados")));
    if (!QFile::copy(road.path(QStringLiteral("BancoDados/DATABASE.GDB")),
                     snap.filePath(QStringLiteral("BancoDados/DATABASE.GDB")))) {
        *why = QStringLiteral("cannot copy the database into ") + snap.path();
        return false;
    }
    QFile in(road.path(QStringLiteral("VK1200.ini")));
    QFile out(snap.filePath(QStringLiteral("VK1200.ini")));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *why = QStringLiteral("cannot write the snapshot's settings file");
        return false;
    }
    for (QByteArray line : in.readAll().split('\n')) {
        if (line.toUpper().startsWith("BANCODADOS="))
            line = "BANCODADOS=" + QFile::encodeName(snap.filePath(QStringLiteral("BancoDados"))) + "\r";
        out.write(line + '\n');
    }
    out.close();
    if (QFile::exists(road.path(QStringLiteral("Conexao.ini"))))
        QFile::copy(road.path(QStringLiteral("Conexao.ini")), snap.filePath(QStringLiteral("Conexao.ini")));
    return true;
}

} // namespace lumetra::road::rows
