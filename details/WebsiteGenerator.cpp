#include "WebsiteGenerator.h"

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
    return QStringLiteral("<a href=\"") + EscapeTitle(PageName(node.text)) + QStringLiteral(".htm\">") +
           EscapeTitle(node.text) + QStringLiteral("</a><br>");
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

bool WebsiteGenerator::writePage(const SiteNode &node, SitePhase phase, const QString &text)
{
    const QString name = PageName(node.text);
    if (!IsWritablePageName(name)) {
        ++m_skipped;
        return false;
    }
    TagValues values;
    values.gametitlehead = EscapeTitle(node.text);
    values.gametitle = EscapeTitle(name);
    values.gamecheat = ConvertLineBreaks(text);
    values.gamesystem = m_options.system;
    const QString page = WebsitePage(ExpandTemplate(m_templateLines, values), m_options.blocks);
    const QString path = QDir(m_options.folder).filePath(name + Suffix(phase) + QStringLiteral(".htm"));
    if (!WriteTextFile(path, page)) {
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
    if (phase == SitePhase::Cheats)
        m_index.clear();
    const int count = int(m_nodes.size());
    for (int i = 0; i < count; ++i) {
        const SiteNode &node = m_nodes.at(i);
        writePage(node, phase, PageText(phase, node, texts));
        if (phase == SitePhase::Cheats)
            m_index += QStringLiteral("\r\n") + IndexLine(node);
        if (observer.pageDone)
            observer.pageDone(phase, i, count);
    }
}

bool WebsiteGenerator::WriteIndex()
{
    return WriteTextFile(indexPath(), m_index + QStringLiteral("\r\n"));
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
    WriteTextFile(indexPath(), out);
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
