// The HTML template expansion and the texts that go into a page.
#include "details/HtmlExport.h"
#include "fuzz/FuzzSupport.h"

using namespace kova;
using namespace kova::details;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureCoreApp();
    // Splits the fuzz input into four pieces: the page template, the title, the system and the
    // page text.
    const QList<QByteArray> parts = fuzz::splitInput(fuzz::bytesOf(data, size), 4);
    const QString pageTemplate = HtmlExport::PageTemplate(QString::fromUtf8(parts.at(0)));
    const QString title = QString::fromUtf8(parts.at(1));
    const QString system = QString::fromUtf8(parts.at(2));
    const QString text = QString::fromUtf8(parts.at(3));

    const QString converted =
        HtmlExport::ColourComments(HtmlExport::ConvertLineBreaks(HtmlExport::EscapeText(text)));
    // BoxText here, and EscapeTitle and ReplaceString below, run only for what they do on
    // arbitrary input; their results are dropped.
    HtmlExport::BoxText(text);
    const HtmlExport::TagValues values =
        HtmlExport::PageValues(title, HtmlExport::PageName(title), system, converted);
    const QString expanded = HtmlExport::ExpandTemplate(pageTemplate, values);
    // Bounds the expansion: with an empty template and empty texts the limit is 64 × 1 × 64 = 4096
    // characters, and each character of any part raises it.
    if (expanded.size() >
        64 * (pageTemplate.size() + 1) * (converted.size() + title.size() + system.size() + 64))
        fuzz::fail("the page grew beyond what its parts allow");
    const HtmlExport::PageBlocks blocks{QStringLiteral("credit"), QStringLiteral("closing")};
    HtmlExport::SingleGamePage(expanded, blocks);
    HtmlExport::WebsitePage(expanded, blocks);
    const QString name = HtmlExport::PageName(title);
    // A name that IsWritablePageName accepts must never hold a slash or be "..".
    if (HtmlExport::IsWritablePageName(name) &&
        (name.contains(QLatin1Char('/')) || name == QLatin1String("..")))
        fuzz::fail("a page name that leaves its folder", name);
    HtmlExport::EscapeTitle(title);
    HtmlExport::ReplaceString(text, title, system);
    return 0;
}
