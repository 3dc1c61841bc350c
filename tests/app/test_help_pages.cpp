// The help folder against the windows that open it: every help context a window names has its
// page, every link of every page leads to a file of the folder, and every page can be reached
// from the index. The contexts are read from the source tree, so that a new window cannot ship
// without its page (the help service would quietly fall back to the index).

#include "HelpService.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace lumetra;

namespace {

const QString kSourceDir = QStringLiteral(LUMETRA_SOURCE_DIR);
const QString kHelpDir = kSourceDir + QStringLiteral("/tools/workstation/files/ajuda");
const QString kIndex = QStringLiteral("AjudaPrincipal.html");

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

/// One source file as the scanner sees it: its path (for messages) and its text.
struct SourceText
{
    QString path;
    QString text;
};

/// Where a context is named, for the failure message.
struct ContextUse
{
    int context = 0;
    QString where;
};

struct ScanResult
{
    std::vector<ContextUse> uses;
    QStringList unresolved; ///< arguments the scanner could not turn into a number
};

QString stem(const QString& path)
{
    const QFileInfo fi(path);
    return fi.path() + u'/' + fi.completeBaseName();
}

/// Integer constants "NAME = 12" (constexpr, const, enum) of one text.
QMap<QString, int> constantsOf(const QString& text)
{
    static const QRegularExpression constant(
        QStringLiteral(R"re(\b([A-Za-z_]\w*)\s*(?:=|\{)\s*(\d+)\s*[;},])re"));
    QMap<QString, int> found;
    for (auto it = constant.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        found.insert(m.captured(1), m.captured(2).toInt());
    }
    return found;
}

/// The help contexts named in the files: setProperty("helpContext", X), showHelp(X) and the
/// Designer property <property name="helpContext"><number>N</number>. X is a number or a
/// constant, looked up in the same file, then in its header or source, then in the whole tree
/// when only one value goes by that name. "context" is the help plumbing passing a caller's
/// context on, not a window naming its own.
ScanResult scanContexts(const std::vector<SourceText>& files)
{
    static const QRegularExpression property(
        QStringLiteral(R"re(setProperty\(\s*"helpContext"\s*,\s*([A-Za-z_][\w:]*|\d+)\s*\))re"));
    static const QRegularExpression call(QStringLiteral(R"re(\bshowHelp\(\s*([A-Za-z_][\w:]*|\d+)\s*\))re"));
    static const QRegularExpression designer(
        QStringLiteral(R"(<property\s+name="helpContext"[^>]*>\s*<(?:number|string|cstring)>\s*(\d+)\s*<)"));

    std::map<QString, QMap<QString, int>> byStem; // the constants of a header and its source together
    std::map<QString, std::set<int>> tree;
    for (const SourceText& f : files) {
        const QMap<QString, int> c = constantsOf(f.text);
        auto& mine = byStem[stem(f.path)];
        for (auto it = c.begin(); it != c.end(); ++it) {
            mine.insert(it.key(), it.value());
            tree[it.key()].insert(it.value());
        }
    }

    ScanResult result;
    for (const SourceText& f : files) {
        const QMap<QString, int> own = constantsOf(f.text);
        auto resolve = [&](QString name, int offset) {
            bool isNumber = false;
            const int n = name.toInt(&isNumber);
            const QString where =
                QStringLiteral("%1:%2").arg(QDir(kSourceDir).relativeFilePath(f.path),
                                            QString::number(f.text.left(offset).count(u'\n') + 1));
            if (isNumber) {
                result.uses.push_back({n, where});
                return;
            }
            name = name.section(QStringLiteral("::"), -1);
            if (name == QStringLiteral("context"))
                return;
            if (own.contains(name)) {
                result.uses.push_back({own.value(name), where});
                return;
            }
            const auto& pair = byStem[stem(f.path)];
            if (pair.contains(name)) {
                result.uses.push_back({pair.value(name), where});
                return;
            }
            const auto t = tree.find(name);
            if (t != tree.end() && t->second.size() == 1) {
                result.uses.push_back({*t->second.begin(), where});
                return;
            }
            result.unresolved << QStringLiteral("%1 (%2)").arg(name, where);
        };
        for (const QRegularExpression* re : {&property, &call, &designer})
            for (auto it = re->globalMatch(f.text); it.hasNext();) {
                const auto m = it.next();
                resolve(m.captured(1), int(m.capturedStart(1)));
            }
    }
    return result;
}

/// The windows' layers: every source file that may name a help context.
std::vector<SourceText> windowSources()
{
    std::vector<SourceText> files;
    for (const char* layer : {"app", "ui", "workflow", "maintenance", "reports", "export"}) {
        const QString dir = kSourceDir + u'/' + QString::fromLatin1(layer);
        if (!QFileInfo(dir).isDir())
            continue;
        QDirIterator it(dir, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.push_back({path, readText(path)});
        }
    }
    return files;
}

QStringList helpPages()
{
    return QDir(kHelpDir).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

/// The href and src values of a page, and the url(...) of a style sheet.
QStringList linksOf(const QString& text)
{
    static const QRegularExpression attribute(
        QStringLiteral(R"re(\b(?:href|src)\s*=\s*(?:"([^"]*)"|'([^']*)'))re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cssUrl(QStringLiteral(R"re(url\(\s*['"]?([^'")]+)['"]?\s*\))re"));
    QStringList links;
    for (auto it = attribute.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        links << (m.capturedStart(1) >= 0 ? m.captured(1) : m.captured(2));
    }
    for (auto it = cssUrl.globalMatch(text); it.hasNext();)
        links << it.next().captured(1);
    return links;
}

bool isExternal(const QString& link)
{
    return link.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
           link.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) ||
           link.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive);
}

/// The file of the folder a local link names (without its #fragment or ?query); empty for a
/// link to a place in the same page.
QString targetOf(const QString& link)
{
    QString target = link.section(u'#', 0, 0).section(u'?', 0, 0);
    return target.replace(QStringLiteral("%20"), QStringLiteral(" "));
}

} // namespace

TEST(HelpPages, ScannerReadsEveryWayAWindowNamesItsContext)
{
    const std::vector<SourceText> files{
        {kSourceDir + "/a/Literal.cpp", R"(setProperty("helpContext", 1);)"},
        {kSourceDir + "/a/Button.cpp",
         "constexpr int kHelpContext = 2;\n"
         "connect(b, &QPushButton::clicked, this, [] { showHelp(kHelpContext); });"},
        // The same name with another value in another window: each file keeps its own.
        {kSourceDir + "/b/Other.cpp", "setProperty(\"helpContext\", kHelpContext);"},
        {kSourceDir + "/b/Other.h", "static constexpr int kHelpContext = 9;"},
        {kSourceDir + "/c/Shared.h", "inline constexpr int kDoctorHelpContext = 4;"},
        {kSourceDir + "/d/User.cpp", "showHelp( lumetra::kDoctorHelpContext );"},
        {kSourceDir + "/e/Form.ui", "<property name=\"helpContext\">\n  <number>25</number>\n</property>"},
        // The plumbing forwards a caller's context; a declaration names no context.
        {kSourceDir + "/f/Hook.cpp",
         "void showHelp(int context)\n{ handler(context); m_help.showHelp(context); }"},
        {kSourceDir + "/g/Unknown.cpp", "showHelp(kNowhere);"},
    };
    const ScanResult r = scanContexts(files);
    std::multiset<int> got;
    for (const ContextUse& u : r.uses)
        got.insert(u.context);
    EXPECT_EQ(got, (std::multiset<int>{1, 2, 9, 4, 25}));
    EXPECT_EQ(r.unresolved, QStringList{QStringLiteral("kNowhere (g/Unknown.cpp:1)")});
}

TEST(HelpPages, EveryHelpContextAWindowUsesHasItsPage)
{
    const ScanResult r = scanContexts(windowSources());
    EXPECT_TRUE(r.unresolved.isEmpty())
        << "help contexts the test cannot read (name them with a number or an integer constant):\n"
        << r.unresolved.join(u'\n').toStdString();

    std::map<int, QStringList> contexts;
    for (const ContextUse& u : r.uses)
        contexts[u.context] << u.where;
    // The main window names its context; without it the scan itself is broken.
    ASSERT_TRUE(contexts.count(1)) << "the main window's help context was not found under "
                                   << kSourceDir.toStdString();

    const HelpService help(kHelpDir, {});
    for (const auto& [context, where] : contexts) {
        const QString page = QStringLiteral("topico%1.html").arg(context);
        EXPECT_TRUE(QFileInfo::exists(kHelpDir + u'/' + page))
            << "help context " << context << " (" << where.join(QStringLiteral(", ")).toStdString()
            << ") has no page " << page.toStdString();
        EXPECT_EQ(QFileInfo(help.pageFor(context)).fileName(), page)
            << "the help service does not open the page of context " << context;
    }
}

TEST(HelpPages, EveryLinkOfEveryPageLeadsToAFileOfTheFolder)
{
    const QDir dir(kHelpDir);
    ASSERT_TRUE(dir.exists(kIndex));
    QStringList broken;
    const QStringList sheets = dir.entryList({QStringLiteral("*.css")}, QDir::Files);
    for (const QString& file : helpPages() + sheets) {
        const QString text = readText(dir.filePath(file));
        EXPECT_FALSE(text.isEmpty()) << file.toStdString() << " is empty or unreadable";
        for (const QString& link : linksOf(text)) {
            if (isExternal(link))
                continue;
            const QString target = targetOf(link);
            if (target.isEmpty())
                continue;
            const QFileInfo fi(dir.filePath(target));
            // Inside the folder: the folder is all that is provisioned with the program.
            const bool inside = fi.canonicalFilePath().startsWith(dir.canonicalPath() + u'/');
            if (!fi.isFile() || !inside || QDir::isAbsolutePath(target))
                broken << QStringLiteral("%1 -> %2").arg(file, link);
        }
    }
    EXPECT_TRUE(broken.isEmpty()) << "links that lead nowhere in " << kHelpDir.toStdString() << ":\n"
                                  << broken.join(u'\n').toStdString();
}

TEST(HelpPages, EveryPageIsReachableFromTheIndexAndLeadsBackToIt)
{
    const QDir dir(kHelpDir);
    const QStringList pages = helpPages();
    ASSERT_TRUE(pages.contains(kIndex));

    QSet<QString> reached{kIndex};
    QStringList queue{kIndex};
    while (!queue.isEmpty()) {
        const QString page = queue.takeFirst();
        for (const QString& link : linksOf(readText(dir.filePath(page)))) {
            const QString target = QFileInfo(targetOf(link)).fileName();
            if (isExternal(link) || !target.endsWith(QStringLiteral(".html")) || reached.contains(target) ||
                !pages.contains(target))
                continue;
            reached.insert(target);
            queue << target;
        }
    }
    for (const QString& page : pages) {
        EXPECT_TRUE(reached.contains(page))
            << page.toStdString() << " cannot be reached from " << kIndex.toStdString();
        if (page == kIndex)
            continue;
        const bool back = linksOf(readText(dir.filePath(page))).contains(kIndex);
        EXPECT_TRUE(back) << page.toStdString() << " has no link back to " << kIndex.toStdString();
    }
}

// The pictures of the windows: each says in words what it shows (a reader without the picture,
// a screen reader) and is a PNG of a sensible size.
TEST(HelpPages, EveryPictureHasItsTextAndIsAPngOfTheFolder)
{
    const QDir dir(kHelpDir);
    static const QRegularExpression img(QStringLiteral(R"re(<img\b[^>]*>)re"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression alt(QStringLiteral(R"re(\balt\s*=\s*"([^"]*)")re"),
                                        QRegularExpression::CaseInsensitiveOption);
    QStringList faults;
    for (const QString& page : helpPages()) {
        const QString text = readText(dir.filePath(page));
        for (auto it = img.globalMatch(text); it.hasNext();) {
            const QString tag = it.next().captured(0);
            const QString description = alt.match(tag).captured(1).trimmed();
            if (description.size() < 10)
                faults << QStringLiteral("%1: %2 has no alt text that says what it shows").arg(page, tag);
            for (const QString& link : linksOf(tag)) {
                QFile f(dir.filePath(targetOf(link)));
                if (!f.open(QIODevice::ReadOnly) || !f.read(8).startsWith("\x89PNG"))
                    faults << QStringLiteral("%1: %2 is not a PNG file").arg(page, link);
                else if (f.size() > 400 * 1024)
                    faults << QStringLiteral("%1: %2 has %3 KiB").arg(page, link).arg(f.size() / 1024);
            }
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}
