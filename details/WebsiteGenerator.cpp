#include "WebsiteGenerator.h"

#include "HtmlText.h"
#include "TextFile.h"

#include <QDir>
#include <algorithm>

namespace kova::details
{

using namespace HtmlExport;

WebsiteGenerator::WebsiteGenerator(Options options, QVector<SiteNode> nodes)
    : m_options(std::move(options)), m_nodes(std::move(nodes))
{
    m_templateLines = TemplateLines(m_options.pageTemplate);
}

QString WebsiteGenerator::EmptyText(SitePhase phase)
{
    switch (phase) {
    case SitePhase::Cheats:
        return QStringLiteral("Sorry there are no cheats for this game.");
    case SitePhase::Strategy:
        return QStringLiteral("There are no strategies for this game.");
    case SitePhase::Tips:
        break;
    }
    return QStringLiteral("There are no Tips or Hints for this game.");
}

QString WebsiteGenerator::Suffix(SitePhase phase)
{
    switch (phase) {
    case SitePhase::Cheats:
        return QString();
    case SitePhase::Strategy:
        return QStringLiteral("-strategy");
    case SitePhase::Tips:
        break;
    }
    return QStringLiteral("-tips");
}

QString WebsiteGenerator::IndexLine(const SiteNode &node)
{
    return QStringLiteral("<a href=\"") + Html::fileAddress(PageName(node.text)) + QStringLiteral(".htm\">") +
           Html::text(node.text) + QStringLiteral("</a><br>");
}

namespace
{
void listLines(QString &out, const QString &heading, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    // A long list is cut: the message must still fit on the screen.
    constexpr int Shown = 15;
    out += QStringLiteral("\r\n\r\n") + heading;
    for (int i = 0; i < lines.size() && i < Shown; ++i)
        out += QStringLiteral("\r\n    ") + lines.at(i);
    if (lines.size() > Shown)
        out += QStringLiteral("\r\n    and %1 more").arg(lines.size() - Shown);
}
} // namespace

QString SiteReport::text(const QString &folder) const
{
    if (clean())
        return QString();
    QString out = pagesMissing()
                      ? QStringLiteral("The web site was saved in ") + QDir::toNativeSeparators(folder) +
                            QStringLiteral(", but some pages are missing.")
                      : QStringLiteral("The web site was saved in ") + QDir::toNativeSeparators(folder) +
                            QStringLiteral(".");
    listLines(
        out,
        QStringLiteral("Not saved, because the title cannot be a file name (it holds one of \\ / : * ? \" "
                       "< > | or a control character):"),
        unnamable);
    listLines(out, QStringLiteral("Not saved, because the file could not be written:"), notWritten);
    listLines(out,
              QStringLiteral("Saved on one page for several entries of the same title (the page shows the "
                             "last of them):"),
              shared);
    return out;
}

QString WebsiteGenerator::indexPath() const
{
    return QDir(m_options.folder).filePath(QStringLiteral("index.html"));
}

QString WebsiteGenerator::PageText(SitePhase phase, const SiteNode &node, const TextTable &texts) const
{
    // The text as the editor's box would hold it: a node without a record
    // shows the empty state on the cheats page and nothing on the others.
    QString text;
    bool found = false;
    if (node.key.startsWith(QLatin1Char('C'))) {
        bool ok = false;
        const qint64 id = QStringView(node.key).mid(1).toLongLong(&ok);
        if (ok) {
            const auto it = texts.constFind(id);
            if (it != texts.constEnd()) {
                text = BoxText(*it);
                found = true;
            }
        }
    }
    if (!found && phase == SitePhase::Cheats)
        text = m_options.emptyStateText;
    return text.isEmpty() ? EmptyText(phase) : text;
}

bool WebsiteGenerator::writeFile(const QString &fileName, const QString &text)
{
    QString error;
    if (WriteTextFile(QDir(m_options.folder).filePath(fileName), text, &error))
        return true;
    m_report.notWritten << fileName + QStringLiteral(": ") + error;
    return false;
}

bool WebsiteGenerator::writePage(const SiteNode &node, SitePhase phase, const QString &text)
{
    const QString name = PageName(node.text);
    if (!IsWritablePageName(name)) {
        ++m_skipped;
        if (phase == SitePhase::Cheats)
            m_report.unnamable << node.text;
        return false;
    }
    const TagValues values = PageValues(node.text, name, m_options.system, ConvertLineBreaks(text));
    const QString page = WebsitePage(ExpandTemplate(m_templateLines, values), m_options.blocks);
    if (!writeFile(name + Suffix(phase) + QStringLiteral(".htm"), page)) {
        ++m_skipped;
        return false;
    }
    ++m_written;
    return true;
}

void WebsiteGenerator::WritePages(SitePhase phase, const TextTable &texts, const Observer &observer)
{
    if (observer.phaseStarted)
        observer.phaseStarted(phase);
    QHash<QString, int> titles; // page name -> nodes seen with it
    if (phase == SitePhase::Cheats) {
        m_index.clear();
        m_cheatPages.clear();
        m_report = SiteReport();
    }
    const int count = int(m_nodes.size());
    for (int i = 0; i < count; ++i) {
        const SiteNode &node = m_nodes.at(i);
        const bool written = writePage(node, phase, PageText(phase, node, texts));
        if (phase == SitePhase::Cheats) {
            const QString name = PageName(node.text);
            if (written)
                m_cheatPages.insert(name);
            // The index links only to pages that are there.
            if (m_cheatPages.contains(name))
                m_index += QStringLiteral("\r\n") + IndexLine(node);
            if (IsWritablePageName(name) && ++titles[name] == 2)
                m_report.shared << node.text;
        }
        if (observer.pageDone)
            observer.pageDone(phase, i, count);
    }
}

bool WebsiteGenerator::WriteIndex()
{
    return writeFile(QStringLiteral("index.html"), m_index + QStringLiteral("\r\n"));
}

void WebsiteGenerator::SortLines(QStringList &lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

QString WebsiteGenerator::LoadSaveHTML()
{
    TextFile file;
    file.Load(indexPath());
    if (file.ErrorNum != 0)
        return file.ErrorMsg;
    QStringList lines = file.lineList();
    SortLines(lines);
    QString out;
    for (const QString &line : lines)
        out += line + QStringLiteral("\r\n");
    writeFile(QStringLiteral("index.html"), out);
    return QString();
}

WebsiteGenerator::Result WebsiteGenerator::Run(const TextReader &reader, const Observer &observer)
{
    QDir().mkpath(m_options.folder);
    WritePages(SitePhase::Cheats, reader(SitePhase::Cheats), observer);
    if (!WriteIndex())
        return Result::IndexNotWritten;
    const QString error = LoadSaveHTML();
    if (!error.isEmpty() && observer.indexNotSorted)
        observer.indexNotSorted(error);
    WritePages(SitePhase::Strategy, reader(SitePhase::Strategy), observer);
    WritePages(SitePhase::Tips, reader(SitePhase::Tips), observer);
    return Result::Done;
}

} // namespace kova::details
