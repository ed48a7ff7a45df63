#pragma once
#include <QString>

namespace kova
{

class SettingsStore;

// The pieces of generated cheat pages that the settings dialog shows and the
// exporters use: one copy for the whole program.
namespace PageTexts
{

// The product's addresses, settings "Settings"/"HomePage" and
// "Settings"/"DownloadPage" (the defaults when no store is given).
QString homePageAddress(const SettingsStore *settings = nullptr);
QString downloadPageAddress(const SettingsStore *settings = nullptr);

QString defaultPageTemplate();
QString defaultCreditBlock(const QString &homePage, const QString &downloadPage);
QString defaultClosingBlock();

} // namespace PageTexts
} // namespace kova
