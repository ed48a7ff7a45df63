#pragma once
#include "details/HtmlExport.h"
#include "details/WebsiteGenerator.h"

#include <QString>
#include <functional>
#include <memory>

class QProgressBar;

namespace kova
{
struct AppContext;
}

namespace kova::cheatdb
{
class Database;
}

namespace kova::details
{

class ctlCodeDetails;

// What the cheat database window lends the HTML export and the site
// generator: its editor, progress bar, caption, tree and system list. The
// window fills it in; nothing here needs the window's own class.
struct PublishHost {
    AppContext *context = nullptr;
    ctlCodeDetails *editor = nullptr;
    QProgressBar *progress = nullptr;
    std::shared_ptr<cheatdb::Database> database;
    // The system name shown in the window's system list.
    QString system;
    // The html folder of the generated site.
    QString htmlFolder;
    // Sets the window caption to "Cheat Database - " + the text.
    std::function<void(const QString &)> setCaption;
    // The credit and closing blocks as the settings dialog holds them now;
    // without it the default blocks.
    std::function<HtmlExport::PageBlocks()> blocks;
    // The tree's nodes in the order the tree added them.
    std::function<QVector<SiteNode>()> nodes;
    // Selects a node by key, scrolls it into view and shows its item in the
    // editor (as the window's SelectCodeItem does).
    std::function<void(const QString &key)> showNode;
};

// The page template and blocks in use now.
QString CurrentPageTemplate(const AppContext &context);
HtmlExport::PageBlocks CurrentPageBlocks(const PublishHost &host);

// File > Save As > HTML: the editor's text as one page, to a file the user
// chooses.
void SaveAsHTML_Click(PublishHost &host);
// Asks for the file and writes the page; the expanded page, empty when
// nothing was written (cancel or failure end quietly).
QString SaveGameAsHTML(PublishHost &host, const QString &pageTemplate, const QString &converted);

// File > Save As > Website: the whole database as a static site in the html
// folder, after the user's confirmation. The window keeps repainting and a
// progress bar runs; the tree follows the work a few times a second.
void SaveWebsite(PublishHost &host);

} // namespace kova::details
