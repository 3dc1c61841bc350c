#include "dicom/DicomPersonName.h"

#include <QStringList>

namespace lumetra {

namespace {

bool isOneOf(const QString& word, std::initializer_list<const char*> list)
{
    for (const char* w : list)
        if (word.compare(QString::fromUtf8(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

PersonNameParts splitPersonName(const QString& registryName)
{
    QString clean = registryName;
    clean.replace(u'^', u' ').replace(u'\\', u' ').replace(u'=', u' ');
    QStringList words = clean.simplified().split(u' ', Qt::SkipEmptyParts);
    PersonNameParts p;
    if (words.size() > 1 &&
        isOneOf(words.front(), {"Dr.", "Dra.", "Dr", "Dra", "Prof.", "Profa.", "Sr.", "Sra."}))
        p.prefix = words.takeFirst();
    if (words.size() > 2 &&
        isOneOf(words.back(), {"Filho", "Júnior", "Junior", "Jr.", "Jr", "Neto", "Sobrinho"}))
        p.suffix = words.takeLast();
    if (!words.isEmpty())
        p.family = words.takeLast();
    p.given = words.join(u' ');
    return p;
}

QString dicomPersonName(const QString& registryName)
{
    const PersonNameParts p = splitPersonName(registryName);
    QStringList parts{p.family, p.given, QString(), p.prefix, p.suffix};
    while (!parts.isEmpty() && parts.back().isEmpty())
        parts.removeLast();
    return parts.join(u'^');
}

QString registryNameFromDicom(const QString& dicomValue)
{
    const QStringList c = dicomValue.section(u'=', 0, 0).split(u'^');
    auto at = [&](int i) { return i < c.size() ? c[i].trimmed() : QString(); };
    QStringList words{at(3), at(1), at(2), at(0), at(4)};
    words.removeAll(QString());
    return words.join(u' ').simplified();
}

} // namespace lumetra
