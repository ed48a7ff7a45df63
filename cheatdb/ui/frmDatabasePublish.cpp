// The database window's HTML export and web-site commands: the window lends
// its editor, tree, caption and progress bar; the pages are built in details/.
#include "cheatdb/ui/frmDatabase.h"

#include "cheatdb/ui/CodeTreeWidget.h"
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "details/HtmlExport.h"
#include "details/ui/HtmlPublisher.h"
#include "details/ui/ctlCodeDetails.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QTreeWidgetItem>

namespace kova::cheatdb
{

namespace
{
details::PublishHost hostOf(frmDatabase &window)
{
    details::PublishHost host;
    host.context = &window.context();
    host.editor = window.ctlCodeItemDetails;
    host.progress = window.prgBar;
    host.database = window.database();
    // The system of the database shown, also when it was opened from a file.
    host.system = window.databaseName();
    host.htmlFolder = AppPaths::join(AppPaths::programFolder(), QStringLiteral("\\html"));
    host.setCaption = [&window](const QString &text) {
        window.setWindowTitle(QStringLiteral("Cheat Database - ") + text);
    };
    if (window.CreditBlock || window.ClosingBlock) {
        host.blocks = [&window] {
            details::HtmlExport::PageBlocks blocks =
                details::HtmlExport::DefaultPageBlocks(window.context().settings);
            if (window.CreditBlock)
                blocks.credit = window.CreditBlock();
            if (window.ClosingBlock)
                blocks.closing = window.ClosingBlock();
            return blocks;
        };
    }
    host.nodes = [&window] {
        QVector<details::SiteNode> nodes;
        const auto &order = window.tvCodeItems->NodesInAddedOrder();
        nodes.reserve(order.size());
        for (const QTreeWidgetItem *item : order)
            nodes.push_back({CodeTreeWidget::Key(item), item->text(0)});
        return nodes;
    };
    host.showNode = [&window](const QString &key) {
        QTreeWidgetItem *node = window.tvCodeItems->Node(key);
        if (!node)
            return;
        {
            // Selecting is shown, not handled as a click.
            const QSignalBlocker quiet(window.tvCodeItems);
            window.tvCodeItems->setCurrentItem(node);
        }
        window.tvCodeItems->scrollToItem(node);
        window.SelectCodeItem(key);
    };
    return host;
}
} // namespace

void frmDatabase::SaveAsHTML_Click()
{
    StoreLastEdit();
    const Busy busy(*this);
    details::PublishHost host = hostOf(*this);
    details::SaveAsHTML_Click(host);
}

void frmDatabase::SaveWebsite()
{
    StoreLastEdit(); // the pages show what was typed last
    // The pages are of the database and the tree as they were when it began.
    const Busy busy(*this);
    details::PublishHost host = hostOf(*this);
    details::SaveWebsite(host);
}

} // namespace kova::cheatdb
