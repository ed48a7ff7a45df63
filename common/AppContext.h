#pragma once
#include <QString>
#include <QStringList>

namespace kova
{

class Prompter;
class Shell;
class SettingsStore;

// The options as the settings dialog shows them right now. The dialog keeps
// these in step with its controls, so an option takes effect for the running
// program as soon as its control changes; they are stored only on OK.
struct LiveOptions {
    // General
    bool LastSystem = true;   // "Save Last Viewed System"
    bool CompactData = false; // "Compact Database On Exit"
    bool RepairData = false;  // "Automatically Repair Corupted Databases"
    bool Sort = false;        // "Show newer cheats first"
    bool DetectUrl = true;    // "Detect Urls"
    bool LoadMusic = false;
    bool PlayMusic = false;
    bool AutoLoadPls = true;
    bool AutoSavePls = true;
    bool SearchExact = false; // "How to search": Exact match (true) or First matching
    // Chat
    QString Server;
    QString Port = QStringLiteral("6669");
    QString NickName = QStringLiteral("KOVA2kBeta5a");
    QString Email;
    bool UseTLS = false;                            // "Use TLS": encrypted connection, port 6697
    QString ChatEncoding = QStringLiteral("UTF-8"); // what typed text is sent in; or "Windows-1252"
    int ChatHistoryLines = 5000;                    // lines the chat display keeps
    QStringList AcceptedCertificates;               // "host:port=SHA-256 fingerprint" the user accepted
    int ChatReconnectAttempts = 10;                 // attempts in a row before reconnecting stops
    bool ChatAutoRejoin = false;                    // join again a few seconds after being kicked
    QString ChatAccount;                            // SASL login; its password is in the secret store
    bool ChatLoginWithoutTls = false;               // allow the SASL password over a plain connection
    // HTML formatting: the page template
    QString HTMLFormat;
    // Directories (empty until the first run or "Default Settings" stores them)
    QString DataFiles;
    QString CheatFiles;
    QString Reviews;
    QString CheatDatabases;
    QString Companys;
};

// Program-wide state of the main program, passed to whatever needs it
// instead of living in scattered globals, so a test can build a fresh one.
struct AppContext {
    Prompter *prompter = nullptr;
    Shell *shell = nullptr;
    SettingsStore *settings = nullptr;
    LiveOptions options;

    // Text of the tree node last clicked or expanded: default file name and
    // title of the exports.
    QString CurrentTitle;
    // The word under the mouse in the rich text box the mouse last moved over.
    QString CurrentLink;

    // Active-document flags and the open marker of the database window.
    bool DatabaseWindowOpen = false;
    bool DatabaseIsActiveDocument = false;
    bool CheatFilesIsActiveDocument = false;
    bool CheatFilesWindowOpen = false;
};

} // namespace kova
