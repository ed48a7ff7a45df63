/*
 * Lists the code-tree nodes whose label matches a pattern, starting with the root and then
 * following the fill order the window uses. Each label is tested on its own by FindTextIndex with
 * a one-entry list, so the matching rules are those of FindTextIndex. Each match prints the node's
 * key, a tab, and its path from the root, with ROOT as the root's key. --first stops at the first
 * match, and finding nothing throws a CliFailure.
 */
#include "kovadb/SearchCommand.h"
#include "cheatdb/CodeTreeLayout.h"
#include "cheatdb/Database.h"
#include "cheatdb/TreeSearch.h"
#include "kovadb/CliSupport.h"
#include "kovadb/DbAccess.h"

namespace kova::kovadb
{

using namespace kova::cheatdb;

int cmdSearch(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("search"), args,
                                           {QStringLiteral("--exact"), QStringLiteral("--first")}, {});
    if (p.help)
        return printUsage(console, QStringLiteral("search"));
    p.requireCount(2, 2);
    const QString text = p.positional.at(1);
    const bool exact = p.flags.contains(QStringLiteral("--exact"));
    // A non-exact pattern is wrapped in * on both ends, so "gold" matches any label that contains
    // it. The pattern is validated before the database is opened, so a bad pattern fails early.
    if (!exact && !LikePattern(QLatin1Char('*') + text + QLatin1Char('*')).valid())
        throw CliFailure(QStringLiteral("Invalid pattern string: ") + text);
    auto db = openCheatDatabase(p.positional.at(0));
    const CodeTreeLayout layout = BuildCodeTree(*db);
    // This tests layout.opened rather than layout.failed, which is what requireTree checks.
    if (!layout.opened)
        throw CliFailure(QStringLiteral("the code tree cannot be read: ") + layout.failure);
    // The window's node order: the root, then the items as the fill added them.
    const qsizetype count = layout.nodes.size() + 1;
    // Index 0 is the root, and index i stands for nodes[i-1].
    const auto label = [&](qsizetype i) { return i == 0 ? RootText : layout.nodes.at(i - 1).text; };
    int found = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QString one = label(i);
        // With a one-entry list, a result of 0 means that this label matched.
        if (FindTextIndex(
                1, [&](qsizetype) { return one; }, text, exact) != 0)
            continue;
        ++found;
        if (i == 0)
            out(console, QStringLiteral("ROOT\t") + RootText);
        else
            out(console, layout.nodes.at(i - 1).key() + QLatin1Char('\t') + nodePath(layout, int(i - 1)));
        if (p.flags.contains(QStringLiteral("--first")))
            break;
    }
    if (found == 0)
        throw CliFailure(text + QStringLiteral("Not found"));
    return Success;
}

} // namespace kova::kovadb
