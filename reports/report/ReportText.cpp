#include "report/ReportText.h"

#include "DisplayFormat.h"
#include "TextCodec.h"

#include <QRegularExpression>

#include <cmath>

namespace lumetra::report {

QString boxLocal(Box box)
{
    switch (box) {
    case Box::CE:
        return QStringLiteral("CE");
    case Box::OD:
    case Box::OS:
        return QStringLiteral("DS");
    case Box::CO:
        return QStringLiteral("CO");
    case Box::CM:
        break;
    }
    return {};
}

int boxGroups(Box box)
{
    switch (box) {
    case Box::CE:
        return 3;
    case Box::OD:
    case Box::OS:
        return 9;
    case Box::CO:
        return 16;
    case Box::CM:
        break;
    }
    return 0;
}

QString boxCaption(Box box)
{
    switch (box) {
    case Box::CE:
        return QStringLiteral("Condições do Exame");
    case Box::OD:
        return QStringLiteral("Olho Direito");
    case Box::OS:
        return QStringLiteral("Olho Esquerdo");
    case Box::CO:
        return QStringLiteral("Conclusão");
    case Box::CM:
        break;
    }
    return QStringLiteral("Comentários");
}

QString boxKey(Box box)
{
    switch (box) {
    case Box::CE:
        return QStringLiteral("CE");
    case Box::OD:
        return QStringLiteral("OD");
    case Box::OS:
        return QStringLiteral("OS");
    case Box::CO:
        return QStringLiteral("CO");
    case Box::CM:
        break;
    }
    return QStringLiteral("CM");
}

QList<Placeholder> placeholders(const QString& text)
{
    QList<Placeholder> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text.at(i) != u'#') {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && text.at(j).isDigit() && text.at(j).unicode() < 128)
            ++j;
        if (j == i + 1 || j >= n || (text.at(j) != u'#' && text.at(j) != u'-')) {
            ++i; // a "#" of its own: plain text
            continue;
        }
        const qsizetype close = text.at(j) == u'#' ? j : text.indexOf(u'#', j + 1);
        if (close < 0) {
            ++i;
            continue;
        }
        Placeholder p;
        p.number = text.mid(i + 1, j - i - 1).toInt();
        p.start = i;
        p.length = close - i + 1;
        p.filled = text.at(j) == u'-';
        if (p.filled)
            p.phrase = text.mid(j + 1, close - j - 1);
        out << p;
        i = close + 1;
    }
    return out;
}

QString fill(const QString& text, int group, const QString& phrase)
{
    for (const Placeholder& p : placeholders(text)) {
        if (p.number != group)
            continue;
        QString held = phrase;
        held.replace(u'#', QChar(kPhraseHash));
        const QString content =
            phrase.isEmpty() ? QString::number(group) : QString::number(group) + u'-' + held;
        QString out = text;
        out.replace(p.start, p.length, u'#' + content + u'#');
        return out;
    }
    return text;
}

QString expand(const QString& text)
{
    QString out;
    qsizetype at = 0;
    for (const Placeholder& p : placeholders(text)) {
        out += text.mid(at, p.start - at);
        out += p.phrase;
        at = p.start + p.length;
    }
    out += text.mid(at);
    out.replace(QChar(kPhraseHash), u'#');
    return out;
}

QList<int> unfilledRequired(const QString& text, bool eyeBox)
{
    static const QList<int> required = {2, 4, 5, 8, 10, 11};
    QList<int> out;
    for (const Placeholder& p : placeholders(text))
        if (required.contains(p.number) && p.phrase.isEmpty() && !(eyeBox && p.number == kIndicesGroup))
            out << p.number;
    return out;
}

QList<UnfilledBox> unfilledBoxes(const std::array<QString, kBoxCount>& texts)
{
    QList<UnfilledBox> out;
    for (Box b : {Box::OD, Box::OS, Box::CO}) {
        const QList<int> numbers = unfilledRequired(texts[int(b)], b != Box::CO);
        if (!numbers.isEmpty())
            out << UnfilledBox{b, numbers};
    }
    return out;
}

namespace {

// "2", "2 e 4", "2, 4 e 5".
QString joinedList(const QStringList& items)
{
    if (items.size() <= 1)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") + items.last();
}

} // namespace

QString unfilledMessage(const QList<UnfilledBox>& boxes, const QString& action)
{
    QStringList named;
    for (const UnfilledBox& u : boxes) {
        QStringList numbers;
        for (int n : u.numbers)
            numbers << QString::number(n);
        named << QStringLiteral("\"%1\" (%2 %3)")
                     .arg(boxCaption(u.box),
                          u.numbers.size() == 1 ? QStringLiteral("campo") : QStringLiteral("campos"),
                          joinedList(numbers));
    }
    const QString which = boxes.size() == 1
                              ? QStringLiteral("A caixa %1 tem campos obrigatórios sem preencher.")
                              : QStringLiteral("As caixas %1 têm campos obrigatórios sem preencher.");
    return QStringLiteral("Não é possível %1. ").arg(action) + which.arg(joinedList(named)) +
           QStringLiteral("\nClique na caixa e escolha, na lista de textos padrão, uma frase para cada campo "
                          "numerado indicado.");
}

QString printedText(const QString& expanded)
{
    QStringList lines = expanded.split(u'\n');
    for (QString& line : lines) {
        const bool cr = line.endsWith(u'\r');
        if (cr)
            line.chop(1);
        static const QRegularExpression blanks(QStringLiteral(" {2,}"));
        static const QRegularExpression beforePunct(QStringLiteral(" +([,.;:])"));
        static const QRegularExpression commas(QStringLiteral(",(\\s*,)+"));
        static const QRegularExpression commaStop(QStringLiteral(",\\s*\\."));
        static const QRegularExpression twoStops(QStringLiteral("(?<!\\.)\\.\\.(?!\\.)"));
        line.replace(blanks, QStringLiteral(" "));
        line.replace(beforePunct, QStringLiteral("\\1"));
        line.replace(commas, QStringLiteral(","));
        line.replace(commaStop, QStringLiteral("."));
        line.replace(twoStops, QStringLiteral(".")); // a sentence of empty placeholders; "..." stays
        while (line.endsWith(u' '))
            line.chop(1);
        if (cr)
            line += u'\r';
    }
    return lines.join(u'\n');
}

QString unfilledList(const QList<int>& numbers)
{
    QString out;
    for (int n : numbers)
        out += QString::number(n) + u' ';
    return out;
}

QChar firstUnencodable(const QString& text)
{
    for (const QChar c : text) {
        if (c == u'?' || c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(kPhraseHash))
            continue;
        if (c.isSurrogate() || toWin1252(QString(c)) == "?")
            return c;
    }
    return {};
}

QString reportNumber(double value)
{
    QString digits = display::number(std::fabs(value), 2);
    const bool negative = value < 0 && digits != QLatin1String("0.00");
    const qsizetype point = digits.indexOf(u'.');
    for (qsizetype at = (point < 0 ? digits.size() : point) - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return negative ? u'(' + digits + u')' : digits;
}

QString conditionsTemplate()
{
    return QStringLiteral("Exame realizado em excelentes condições de centralização e focalização.\n"
                          "Sem uso de lentes de contato #1# #2# #3#");
}

QString eyeTemplate(const TDadosCeratometria& k, double maximum, MapKind map)
{
    const QString middle =
        map == MapKind::Tangential
            ? QStringLiteral(
                  " D, #6# no mapa de construção Tangencial. A Ceratometria Simulada Ortogonalmente "
                  "Corrigida dos 3 mm centrais da córnea, segundo o mapa de construção tangencial, revela "
                  "#7# astigmatismo corneano de ")
            : QStringLiteral(
                  " D, #6# no mapa de construção Axial (ou Sagital, com eixo passando pelo ápice "
                  "corneano). A Ceratometria Simulada Ortogonalmente Corrigida dos 3 mm centrais da "
                  "córnea, segundo o mapa de construção axial, revela #7# astigmatismo corneano de ");
    const QString steep = QString::number(k.eixoCurvo);
    const QString flat = QString::number(k.eixoPlano);
    return QStringLiteral("Astigmatismo #1# #2# e #3# #4#, #5#, com curvatura máxima observada de ") +
           reportNumber(maximum) + middle + reportNumber(k.deltaK) + QStringLiteral(" D @ ") + steep +
           QStringLiteral("º com meridianos de ") + reportNumber(k.K1) + QStringLiteral(" D @ ") + steep +
           QStringLiteral("º e ") + reportNumber(k.K2) + QStringLiteral(" D @ ") + flat +
           QStringLiteral("º.");
}

QString conclusionTemplate(bool right, bool left)
{
    const QString od = QStringLiteral("astigmatismo #1# #2# e #3# #4#, #5#, #6# em OD");
    const QString os = QStringLiteral("astigmatismo #7# #8# e #9# #10#, #11#, #12# em OS");
    const QString tail = QStringLiteral(". #13# #14##15# #16#.");
    const QString head = QStringLiteral("Videoceratografia compatível com ");
    if (right && !left)
        return head + od + tail;
    if (left && !right)
        return head + os + tail;
    return head + od + QStringLiteral(" e compatível com ") + os + tail;
}

MapKind mapKindOfText(const QString& eyeText)
{
    return eyeText.contains(QStringLiteral("construção Tangencial")) ? MapKind::Tangential : MapKind::Axial;
}

QString mapTypeLine(MapKind map)
{
    return map == MapKind::Tangential ? QStringLiteral("Mapa Tipo Tangencial")
                                      : QStringLiteral("Mapa Tipo Axial");
}

} // namespace lumetra::report
