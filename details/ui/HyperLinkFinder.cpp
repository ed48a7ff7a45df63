/*
 * Connects LinkFinder's text searches to a RichTextBox. Found ranges, given as start and length in
 * the box's CR LF text positions, go to markRanges to be shown in link blue with an underline.
 * Mouse moves resolve the word under the pointer, and a click opens the current link kept in the
 * context.
 */
#include "details/ui/HyperLinkFinder.h"

#include "common/AppContext.h"
#include "common/Shell.h"
#include "details/LinkFinder.h"
#include "details/ui/RichTextBox.h"

#include <QCoreApplication>

namespace kova::details::HyperLinkFinder
{

namespace
{
QList<QPair<int, int>> toPairs(const QList<LinkFinder::Range> &ranges)
{
    QList<QPair<int, int>> out;
    out.reserve(ranges.size());
    for (const auto &r : ranges)
        out.append({r.start, r.length});
    return out;
}
} // namespace

QColor LinkColor()
{
    return QColor(0, 0, 255);
}

void MarkMailAddresses(RichTextBox &box)
{
    box.markRanges(toPairs(LinkFinder::mailAddressRanges(box.Text())), LinkColor(), true);
}

void MarkPrefixedLinks(RichTextBox &box, const QString &prefix)
{
    box.markRanges(toPairs(LinkFinder::prefixedLinkRanges(box.Text(), prefix)), LinkColor(), true);
}

void DetectLinks(RichTextBox &box, const AppContext &context)
{
    if (!context.options.DetectUrl)
        return;
    // One reading of the text serves all four searches; marking never changes it.
    const QString text = box.Text();
    QList<LinkFinder::Range> ranges = LinkFinder::mailAddressRanges(text);
    // markRanges sorts the combined list itself, so the ranges from the four searches need no
    // order here.
    for (const char *prefix : {"www.", "http:", "mailto:"})
        ranges += LinkFinder::prefixedLinkRanges(text, QLatin1String(prefix));
    box.markRanges(toPairs(ranges), LinkColor(), true);
    box.setMousePointer(RichTextBox::Default);
    // Lets the marked text repaint before returning.
    QCoreApplication::processEvents();
}

void MarkTypedLink(RichTextBox &box, int nKeyCode)
{
    if (nKeyCode != 32 && nKeyCode != 13)
        return;
    const int caret = box.SelStart();
    // With fewer than two characters before the caret there is no finished word to check.
    if (caret < 2)
        return;
    // The word lies within the paragraph of the character before the key's.
    int start = 0;
    const QString paragraph = box.paragraphTextAt(caret - 2, &start);
    // caret - start is the caret's offset in the paragraph text: a caret at 25 in a paragraph
    // starting at 20 gives 5.
    const auto range = LinkFinder::typedLinkRange(paragraph, caret - start);
    // joinUndo adds the marking to the typing's undo step rather than making a separate one.
    if (range)
        box.markRanges({{start + range->start, range->length}}, LinkColor(), true, true);
    box.setSelStart(caret);
}

QString GetLinkAtPoint(RichTextBox &box, int x, int y)
{
    // Dividing by 15 turns the twips that MouseMove reports back into the pixels it multiplied.
    const int index = box.CharFromPos(QPoint(x / 15, y / 15));
    if (index < 0)
        return QString();
    int start = 0;
    const QString paragraph = box.paragraphTextAt(index, &start);
    const LinkFinder::Hover hover = LinkFinder::hoverAt(paragraph, index - start);
    if (!hover.known)
        return QString();
    box.setToolTipText(hover.toolTip);
    box.setMousePointer(hover.isLink ? RichTextBox::Custom : RichTextBox::Default);
    return hover.word;
}

void OpenCurrentLink(const AppContext &context)
{
    const QString target = LinkFinder::openTarget(context.CurrentLink);
    if (!target.isEmpty() && context.shell)
        context.shell->openLink(target); // a link the desktop cannot open fails silently
}

} // namespace kova::details::HyperLinkFinder
