#include "SiteCommand.h"
#include "CliSupport.h"

namespace kova::kovadb
{

int cmdSite(const QStringList &args, Console &console)
{
    const ParsedArgs p = ParsedArgs::parse(QStringLiteral("site"), args, {},
                                           {QStringLiteral("--template"), QStringLiteral("--system")});
    if (p.help)
        return printUsage(console, QStringLiteral("site"));
    p.requireCount(2, 2);
    throw CliFailure(QStringLiteral("site: not available in this build (the web-site generator is missing)"));
}

} // namespace kova::kovadb
