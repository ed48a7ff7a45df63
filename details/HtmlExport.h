#pragma once
#include <QString>
#include <QStringList>

namespace kova
{
class SettingsStore;
}

// HTML pages of cheat texts: the user's page template with its tags
// replaced, then the fixed credit and closing blocks. No widgets here, so the
// page builders run (and are tested) without a screen.
namespace kova::details::HtmlExport
{

// The values put in place of the template tags.
struct TagValues {
    QString gametitlehead; // "<:gametitlehead:>"
    QString gametitle;     // "<:gametitle:>"
    QString gamecheat;     // "<:gamecheat:>", the converted text
    QString gamesystem;    // "<:gamesystem:>"
};

// The credit block and the closing block appended to every page.
struct PageBlocks {
    QString credit;
    QString closing;
};

// Where the credit block's two links point, kept in the settings ("Settings"
// / "HomePage" and "DownloadPage") so they can follow the product's site.
QString HomePageAddress(const SettingsStore *settings);
QString DownloadPageAddress(const SettingsStore *settings);

// The default texts, every line ending with CR LF.
QString DefaultHTMLFormat();
QString DefaultCreditBlock(const QString &homePage, const QString &downloadPage);
QString DefaultClosingBlock();
PageBlocks DefaultPageBlocks(const SettingsStore *settings);

// The template in use: the live one, or the default while none is set.
QString PageTemplate(const QString &liveTemplate);

// Every occurrence of strFrom replaced by strTo; the inserted text is not
// searched again. An empty strFrom changes nothing.
QString ReplaceString(const QString &sText, const QString &strFrom, const QString &strTo);

// Colours a line from its first apostrophe outside double quotes to its end.
QString ColourComments(const QString &strText);

// "<", ">" and "&" as entities, so a cheat text such as "Hold <L1> & press X"
// shows as typed instead of vanishing into the markup (Html::text).
QString EscapeText(const QString &text);

// A value that the template may put into text or into an attribute (the
// title, the system): the same three characters and the double quote as
// entities (Html::attribute).
QString EscapeTitle(const QString &title);

// The tag values of a page, each escaped for where the tag stands: the title
// and the system as attribute values (the default template puts them into
// both text and attributes), "<:gametitle:>" as the address of a page beside
// this one ("#", "%", "?" and blanks percent-encoded), the cheat as converted.
// The single-game export passes the title as it is; the site its page name.
TagValues PageValues(const QString &headTitle, const QString &pageName, const QString &system,
                     const QString &converted);

// The text for "<:gamecheat:>": escaped, then every CR LF-separated piece
// followed by "<br>" and CR LF. An empty text gives an empty result.
QString ConvertLineBreaks(const QString &text);

// What a rich text box gives back for a text put into it: every CR LF, lone
// CR, lone LF and Unicode line or paragraph separator becomes CR LF. The site
// generator reads the database directly and must produce the same pages as
// text that went through the editor's box.
QString BoxText(const QString &text);

// A template split into its lines (the text after the last CR LF is a line
// when it is not empty). Split once, expanded for many pages.
QStringList TemplateLines(const QString &pageTemplate);

// The expanded template: each line with its tags replaced and its comment
// coloured, the lines joined by CR LF, then "</PRE>" and CR LF.
QString ExpandTemplate(const QStringList &templateLines, const TagValues &values);
QString ExpandTemplate(const QString &pageTemplate, const TagValues &values);

// Whole pages, as written to the file (the trailing CR LF of the write
// included).
QString SingleGamePage(const QString &expanded, const PageBlocks &blocks);
QString WebsitePage(const QString &expanded, const PageBlocks &blocks);

// A page name (the title with spaces as "_") that can become a file in the
// html folder: no path separators and none of the characters that the file
// systems the site is published to refuse in a name.
bool IsWritablePageName(const QString &name);
QString PageName(const QString &title);

// Writes a page in the code page (characters it cannot hold as numeric
// character references), creating or replacing the file. False when the file
// cannot be opened or written; the reason then goes into *error.
bool WriteTextFile(const QString &path, const QString &text, QString *error = nullptr);

} // namespace kova::details::HtmlExport
