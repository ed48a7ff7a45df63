#pragma once
#include <QString>

namespace kova
{
class SettingsStore;
}

namespace kova::shell
{

// The product's own addresses.
QString homePageAddress();    // the web site's home page
QString productPageAddress(); // the product's page: Help "KOVA &Updates" and the about box
QString techSupportAddress(); // the technical-support forum
QString contactMailAddress(); // "mailto:" + the maker's contact address

// Default texts of the three page templates of the HTML export, each line
// ending with CR LF.
QString defaultPageTemplate();
// With a settings store, the product's addresses are those of its settings.
QString defaultCreditBlock(const SettingsStore *settings = nullptr);
QString defaultClosingBlock();

// The mini browser's status line for a progress report: "Reading " +
// progress + " Bytes  of  " + maximum / 1000 as a decimal number + " KBytes".
QString progressStatusText(qint64 progress, qint64 maximum);

// The help to open for Help > Contents: the compiled help file when the
// program folder holds one, else the HTML contents page in "help".
QString compiledHelpFile(const QString &programFolder);
QString htmlHelpFile(const QString &programFolder);

} // namespace kova::shell
