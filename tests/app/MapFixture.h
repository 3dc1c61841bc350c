#pragma once
// A real map directory built from the small test modules: each module file copied under the
// name a workstation would give it, with 48 × 24 button pictures beside some of them.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

inline QString testModule(int variant)
{
    return QStringLiteral(LUMETRA_TEST_MODULES_DIR "/lumetra_test_module_%1.so").arg(variant);
}

/// Hot half reddish, normal half bluish, a magenta 4 × 4 corner in each half.
inline void writeButtonPicture(const QString& path)
{
    QImage img(48, 24, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, 24, 24, QColor(200, 30, 30));
    p.fillRect(24, 0, 24, 24, QColor(30, 30, 200));
    p.fillRect(0, 0, 4, 4, QColor(255, 0, 255));
    p.fillRect(24, 0, 4, 4, QColor(255, 0, 255));
    p.end();
    img.save(path, "BMP");
}

struct MapDirectory
{
    QTemporaryDir dir;

    MapDirectory()
    {
        struct Entry
        {
            const char* name;
            int variant;
            bool picture;
        };
        const Entry entries[] = {
            {"Axial", 1, true},  {"Tangencial", 1, true}, {"Refrativo", 1, false}, {"MultiMapas", 2, false},
            {"Duplo", 3, false}, {"Quebrado", 4, false},  {"estranho", 6, false},
        };
        for (const Entry& e : entries) {
            QFile::copy(testModule(e.variant), dir.filePath(QString::fromLatin1(e.name) + ".so"));
            if (e.picture)
                writeButtonPicture(dir.filePath(QString::fromLatin1(e.name) + ".bmp"));
        }
        // Not modules: another kind of file, a directory with the suffix, a picture alone.
        QFile notes(dir.filePath("leia.txt"));
        notes.open(QIODevice::WriteOnly);
        QDir(dir.path()).mkdir("Pasta.so");
        writeButtonPicture(dir.filePath("Sozinho.bmp"));
    }
    QString path() const { return dir.path(); }
};
