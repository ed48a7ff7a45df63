/*
 * Runs the updater without a window. parse turns the arguments into a CommandLine. runCommandLine
 * then repeats the window's start-up downloads and lists the waiting catalogue entries of each
 * category. For --install or --install-all it downloads each chosen archive with a DownloadEngine
 * and extracts it with an Installer. QuietPrompter stands in for every dialog, collects warning
 * and error texts, and the run drains them with take() after each step and reports them as
 * failures. One ProgressLine is shared by the download progress and, through LineView, the install
 * progress. Each failure prints one line on the error stream, and the remaining updates are still
 * attempted.
 */
#include "updater/CommandLine.h"
#include "common/INIFunctions.h"
#include "common/Prompter.h"
#include "common/SettingsStore.h"
#include "updater/ByteFormat.h"
#include "updater/Catalogue.h"
#include "updater/DownloadEngine.h"
#include "updater/Installer.h"
#include "updater/MasterSettings.h"
#include "updater/UpdateChecks.h"
#include "updater/UpdaterConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <unistd.h>

namespace kova::updater
{

namespace
{

// Folds a message onto one line so each failure stays a single line of output: every run of CR and
// LF becomes one space and the ends are trimmed, so "Cannot read\r\nfile\n" gives "Cannot read
// file".
QString oneLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
    return QString(text).replace(breaks, QStringLiteral(" ")).trimmed();
}

// Converts to the local 8-bit encoding and flushes at once, so lines written to out and err appear
// in the order they were printed even when both streams reach the same terminal or file.
void printLine(std::FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

// The prompter of the command line: nothing is asked; what the updater would
// show is kept, and the run reports it as the reason of a failure.
class QuietPrompter : public Prompter
{
public:
    // Only critical and exclamation messages are kept as problems; information messages are
    // dropped. Nothing is ever asked: yes/no questions get No, anything else Ok.
    Answer message(const QString &text, const QString &, Buttons buttons, Icon icon, int) override
    {
        if (icon == Icon::Critical || icon == Icon::Exclamation)
            problems << oneLine(text);
        // The archive of an installed update is kept, as the window's "No".
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::No : Answer::Ok;
    }
    // No file, folder or text is ever chosen. The dialogs return empty, the input prompt returns
    // no value and print setup is refused, as a dialog with nothing chosen would.
    QString openFileName(FileDialogOptions &) override { return {}; }
    QString saveFileName(FileDialogOptions &) override { return {}; }
    QString folderName(const QString &, const QString &) override { return {}; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    bool printSetup(PrintRequest &) override { return false; }
    void beep() override {}

    // Returns the problems gathered since the last call, joined with "; ", and clears them, so
    // each step's messages are reported once and the next step starts empty.
    QString take()
    {
        const QString all = problems.join(QStringLiteral("; "));
        problems.clear();
        return all;
    }
    QStringList problems;
};

// One line that rewrites itself on a terminal; nothing elsewhere.
class ProgressLine
{
public:
    // Progress is drawn only when the stream is a terminal; redirected output gets no
    // carriage-return lines at all.
    ProgressLine(std::FILE *stream) : m_stream(stream), m_terminal(::isatty(::fileno(stream)) == 1) {}
    void show(const QString &text)
    {
        if (!m_terminal)
            return;
        // Redraws at most once every 100 ms. The first show after construction or after end()
        // always draws, because the clock is invalid then.
        if (m_clock.isValid() && m_clock.elapsed() < 100)
            return;
        m_clock.restart();
        // Pads with spaces to the previous text's width so a shorter text hides the tail of the
        // longer one: after 30 characters, a 20-character text is printed as 30.
        const QString padded = text.leftJustified(qMax(m_width, int(text.size())));
        m_width = int(text.size());
        std::fprintf(m_stream, "\r%s", padded.toLocal8Bit().constData());
        std::fflush(m_stream);
    }
    void end()
    {
        // Blanks the line and returns the cursor to its start, so the next printed line does not
        // begin after leftover progress. Invalidating the clock lets the next show draw at once.
        if (m_terminal && m_width > 0) {
            std::fprintf(m_stream, "\r%s\r", QString(m_width, QLatin1Char(' ')).toLocal8Bit().constData());
            std::fflush(m_stream);
        }
        m_width = 0;
        m_clock.invalidate();
    }

private:
    std::FILE *m_stream;
    bool m_terminal;
    int m_width = 0;
    QElapsedTimer m_clock;
};

// Shows only the installer's percentage text, through the shared ProgressLine and its 100 ms
// limit; labels, the progress fraction and event pumping are ignored.
class LineView : public InstallView
{
public:
    LineView(ProgressLine &line, QString name) : m_line(line), m_name(std::move(name)) {}
    void setFileLabel(const QString &) override {}
    void setArchiveLabel(const QString &) override {}
    void setProgress(double) override {}
    void setPercent(const QString &text) override
    {
        m_line.show(QStringLiteral("Installing ") + m_name + QStringLiteral(": ") + text);
    }
    void pumpEvents() override {}

private:
    ProgressLine &m_line;
    QString m_name;
};

// Turns a failed download's result into the sentence the run prints, taking detail from the
// engine's status line or error text where the result needs it. Results that carry no text of
// their own fall through to the general "Download failed!".
QString failureText(DownloadEngine::Result result, const DownloadEngine &engine, const QString &address,
                    const QString &fileName)
{
    using R = DownloadEngine::Result;
    switch (result) {
    case R::Unauthorized:
        return QStringLiteral("Authorization failed!");
    case R::NotFound:
        return QStringLiteral("The file ") + address + QStringLiteral(" was not found!");
    case R::NoConnection:
        return QStringLiteral("Cannot establish connection.");
    case R::OtherResponse:
        return QStringLiteral("The server returned the following response: ") + engine.statusLine();
    case R::TransportError:
        return QStringLiteral("Error: ") + engine.errorText() + QStringLiteral(" occurred.");
    case R::Stalled:
        return QStringLiteral("The download stalled: ") + engine.errorText();
    case R::TooSlow:
    case R::TooLarge:
        return QStringLiteral("Download failed: ") + engine.errorText();
    case R::WriteError:
        return QStringLiteral("Cannot write file to disk!");
    case R::ChecksumMismatch:
        return QStringLiteral("The downloaded file ") + fileName +
               QStringLiteral(" does not match its checksum in the catalogue.");
    case R::Cancelled:
        return QStringLiteral("Cancelled.");
    case R::Incomplete:
    case R::Empty:
    case R::Running:
    case R::Success:
        break;
    }
    return QStringLiteral("Download failed!");
}

// A waiting update together with the category whose catalogue listed it; the category picks the
// download folder, the install destination and the record section.
struct Listed {
    QString category;
    CatalogueEntry entry;
};

} // namespace

// Any argument at all, even an unknown one, selects the command line; parse then reports whatever
// it cannot use.
bool CommandLine::wanted(const QStringList &arguments)
{
    return !arguments.isEmpty();
}

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine c;
    // A second, different mode records an error but still takes effect; repeating the same mode is
    // allowed.
    auto setMode = [&c](Mode m) {
        if (c.mode != Mode::None && c.mode != m)
            c.usageError = QStringLiteral("choose one of --list, --install and --install-all");
        c.mode = m;
    };
    // Each later error replaces an earlier one, so only the last problem is reported. A missing
    // option value stops the scan at once.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--list")) {
            setMode(Mode::List);
        } else if (a == QLatin1String("--install-all")) {
            setMode(Mode::InstallAll);
        } else if (a == QLatin1String("--install")) {
            setMode(Mode::Install);
        } else if (a == QLatin1String("--settings-url") || a == QLatin1String("--folder")) {
            if (i + 1 >= arguments.size()) {
                c.usageError = a + QStringLiteral(" needs a value");
                break;
            }
            (a == QLatin1String("--folder") ? c.folder : c.settingsUrl) = arguments.at(++i);
        } else if (a.startsWith(QLatin1String("--settings-url="))) {
            c.settingsUrl = a.section(QLatin1Char('='), 1);
        } else if (a.startsWith(QLatin1String("--folder="))) {
            c.folder = a.section(QLatin1Char('='), 1);
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            c.help = true;
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            // Anything else starting with "-" is an unknown option; a lone "-" is let through to
            // the positional cases.
            c.usageError = QStringLiteral("unknown option ") + a;
        } else if (c.mode == Mode::Install) {
            // Descriptions are accepted only once --install has been seen, so "--install a b"
            // names two updates while "a --install" is a usage error.
            c.descriptions << a;
        } else {
            c.usageError = QStringLiteral("unexpected argument ") + a;
        }
    }
    // --help wins over every usage error, so "--help --bogus" still prints the usage and exits 0.
    if (c.help)
        c.usageError.clear();
    else if (c.usageError.isEmpty()) {
        if (c.mode == Mode::None)
            c.usageError = QStringLiteral("nothing to do");
        else if (c.mode == Mode::Install && c.descriptions.isEmpty())
            c.usageError = QStringLiteral("--install needs the description of at least one update");
        else if (!c.settingsUrl.isEmpty()) {
            // Only an address with an http or https scheme is accepted; a text without a scheme,
            // such as "host/path", fails the scheme test.
            const QUrl url(c.settingsUrl);
            if (!url.isValid() ||
                (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
                c.usageError = QStringLiteral("--settings-url needs an http:// address");
        }
    }
    return c;
}

QString CommandLine::usage()
{
    return QStringLiteral("Usage: KOVAUpdate [--settings-url URL] [--folder DIR] --list\n"
                          "       KOVAUpdate [--settings-url URL] [--folder DIR] --install DESCRIPTION...\n"
                          "       KOVAUpdate [--settings-url URL] [--folder DIR] --install-all\n"
                          "Without arguments the updater opens its window.\n"
                          "  --list            print the updates not installed yet, one per line:\n"
                          "                    category, description, file, size, date (tab-separated)\n"
                          "  --install         download and install the updates with these descriptions\n"
                          "  --install-all     download and install every update listed\n"
                          "  --settings-url    the server's settings folder for this run\n"
                          "  --folder          keep settings, catalogues, downloads and current.ini there\n"
                          "  --help            print this text\n"
                          "The update key is read from update-key.pub beside the program or from\n"
                          "[Updater] PublicKey in the user's settings, never from --folder.\n"
                          "Exit status: 0 done, 1 something failed (one line per failure), 2 usage.");
}

// Returns Done only when no failure line was printed; a missing settings file ends the run with
// Failed at once.
int runCommandLine(const CommandLine &command, QNetworkAccessManager &manager, SettingsStore &settings,
                   const QString &defaultFolder, const QString &programFolder, std::FILE *out, std::FILE *err)
{
    if (command.help) {
        printLine(out, CommandLine::usage());
        return CommandLine::Done;
    }
    if (!command.usageError.isEmpty()) {
        printLine(err, QStringLiteral("KOVAUpdate: ") + command.usageError);
        printLine(err, CommandLine::usage());
        return CommandLine::Usage;
    }
    // A relative --folder is made absolute against the working directory, so every path built
    // later names the same place.
    const QString folder = command.folder.isEmpty() ? defaultFolder : QDir(command.folder).absolutePath();
    const QString settingsUrl =
        command.settingsUrl.isEmpty() ? UpdaterConfig::settingsUrl(settings) : command.settingsUrl;
    const int stallMs = UpdaterConfig::stallTimeoutMs(settings);
    int failures = 0;
    // Every failure is counted and printed as one line; the count alone decides between exit
    // status 0 and 1 at the end.
    auto fail = [&](const QString &text) {
        ++failures;
        printLine(err, QStringLiteral("KOVAUpdate: ") + oneLine(text));
    };
    // An install that a kill interrupted is put right before anything else.
    for (const QString &line : RecoverInterruptedInstalls(AllInstallDestinations(settings))) {
        // Recovery lines beginning with "Error" count as failures; the others are only reported.
        if (line.startsWith(QLatin1String("Error")))
            fail(line);
        else
            printLine(err, QStringLiteral("KOVAUpdate: ") + line);
    }
    // The warning is printed only when the trust holds no key yet allows unsigned updates.
    const UpdateTrust trust = UpdaterConfig::trust(settings, programFolder, folder);
    if (!trust.keyed() && trust.allowUnsigned)
        printLine(err, QStringLiteral("KOVAUpdate: ") + unsignedWarning());

    // The same start-up downloads as the window's splash.
    QuietPrompter prompter;
    INIFunctions ini(prompter);
    UpdaterStartup startup(manager, prompter, ini, folder, settingsUrl);
    startup.stallMs = stallMs;
    startup.trust = trust;
    QString fetching;
    // Each new label means the previous step has ended, so problems gathered so far are charged to
    // the label before it. The master-settings step is named by its file name instead.
    startup.onLabel = [&](const QString &label) {
        if (!prompter.problems.isEmpty())
            fail(fetching + QStringLiteral(": ") + prompter.take());
        fetching = label == QLatin1String("Downloading Master Settings") ? settingsFileName() : label;
    };
    startup.run();
    // The last step has no following label, so its problems are flushed here.
    if (!prompter.problems.isEmpty())
        fail(fetching + QStringLiteral(": ") + prompter.take());

    const QString settingsPath = QDir(folder).filePath(settingsFileName());
    const QString currentIni = QDir(folder).filePath(installedFileName());
    // Without the downloaded settings file there are no categories or servers to work from, so the
    // run ends with Failed.
    if (!QFileInfo(settingsPath).isFile()) {
        prompter.take();
        return CommandLine::Failed;
    }
    QList<Listed> listed;
    // For each category, the catalogue named under [Categories] is read from the folder; an empty
    // name gives an empty path, which FileOpen reads as no entries. Entries recorded in
    // current.ini are dropped, and the rest keep category and file order.
    for (const QString &category : startup.categories()) {
        const QString file = ini.ReadValue(settingsPath, QStringLiteral("Categories"), category);
        const QString path = file.isEmpty() ? QString() : safeLocalPath(folder, file);
        for (const CatalogueEntry &e : RemoveUpdated(FileOpen(path), InstalledRecord(currentIni, category)))
            listed.append({category, e});
    }
    prompter.take(); // the INI library's notes on absent sections

    // Listing prints one tab-separated line per waiting update, and still exits 1 when a start-up
    // step failed.
    if (command.mode == CommandLine::Mode::List) {
        for (const Listed &l : std::as_const(listed))
            printLine(out, QStringList{l.category, l.entry.description, l.entry.fileName, l.entry.size,
                                       l.entry.date}
                               .join(QLatin1Char('\t')));
        return failures ? CommandLine::Failed : CommandLine::Done;
    }

    QList<Listed> chosen;
    if (command.mode == CommandLine::Mode::InstallAll) {
        chosen = listed;
    } else {
        // Each description picks the first waiting entry whose description matches ignoring case.
        // One with no match is a failure but does not stop the others.
        for (const QString &d : command.descriptions) {
            bool found = false;
            for (const Listed &l : std::as_const(listed)) {
                if (l.entry.description.compare(d, Qt::CaseInsensitive) == 0) {
                    chosen.append(l);
                    found = true;
                    break;
                }
            }
            if (!found)
                fail(d + QStringLiteral(": no such update is waiting to be installed"));
        }
    }

    // Only the first key of [DownloadServers] is used; with none, every chosen update fails below.
    const QStringList servers = sectionKeys(ini, settingsPath, QStringLiteral("DownloadServers"));
    const QString base =
        servers.isEmpty() ? QString()
                          : ini.ReadValue(settingsPath, QStringLiteral("DownloadServers"), servers.first());
    ProgressLine line(err);
    for (const Listed &l : std::as_const(chosen)) {
        const CatalogueEntry &e = l.entry;
        const QString dlFolder = ini.ReadValue(settingsPath, QStringLiteral("CategoriesDL"), l.category);
        // A reserved folder name gives no local folder, and so no local path, for this update.
        const QString localFolder = isReservedName(dlFolder) ? QString() : safeLocalPath(folder, dlFolder);
        const QString local = localFolder.isEmpty() ? QString() : safeLocalPath(localFolder, e.fileName);
        if (local.isEmpty() || base.isEmpty()) {
            fail(e.description +
                 QStringLiteral(": the catalogue names no usable server, folder or file name"));
            continue;
        }
        // archiveCheckRefusal is asked before anything is downloaded; a non-empty text refuses
        // this entry and is printed as its reason.
        if (const QString refused = archiveCheckRefusal(e, trust); !refused.isEmpty()) {
            fail(e.description + QStringLiteral(": ") + refused);
            continue;
        }
        // The address is built from the server base, then the category's download folder, then the
        // file name.
        const QString address = joinUrl(joinUrl(base, dlFolder), e.fileName);
        DownloadEngine engine(manager);
        engine.setStallTimeout(stallMs);
        engine.setLimits(UpdaterConfig::transferLimits(settings));
        // The catalogue's size text bounds the download: "1.5 MB" allows 3211264 bytes, and text
        // that cannot be read sets no bound.
        engine.setMaxBytes(DownloadEngine::capFromSizeText(e.size));
        // The lambda holds e and line by reference; both outlive the engine, which is destroyed at
        // the end of this iteration.
        QObject::connect(&engine, &DownloadEngine::progress, [&](qint64 received, qint64 total) {
            QString text = QStringLiteral("Downloading ") + e.fileName + QStringLiteral(": ") +
                           FormatByteCount(double(received));
            if (total > 0)
                text += QStringLiteral(" of ") + FormatByteCount(double(total)) + QStringLiteral(" (") +
                        formatPercent(double(received) / double(total)) + QLatin1Char(')');
            line.show(text);
        });
        engine.start(QUrl(address), local, QString(), QString(), e.sha256);
        // wait runs a local event loop until the engine finishes, so downloads happen one at a
        // time.
        const DownloadEngine::Result result = engine.wait();
        // The progress line is cleared before any result or failure line is printed.
        line.end();
        if (result != DownloadEngine::Result::Success) {
            fail(e.description + QStringLiteral(": ") + failureText(result, engine, address, e.fileName));
            continue;
        }
        const QString destination = InstallDestination(l.category, settings);
        // Without a known destination, the downloaded archive stays where it was saved, and its
        // path is printed.
        if (destination.isEmpty()) {
            fail(e.description + QStringLiteral(": the folder for the category \"") + l.category +
                 QStringLiteral("\" is not known; the update was kept in ") + local);
            continue;
        }
        LineView view(line, e.fileName);
        Installer installer(prompter, &view);
        // "Installed" only once current.ini says so: the installer records
        // it as its last step and puts the files back when it cannot.
        installer.setRecord({currentIni, l.category, e});
        const Installer::Outcome outcome = installer.ExtractArchive(destination, local);
        line.end();
        // The installer's messages collected by the prompter are dropped; the outcome's problem
        // text is what gets reported.
        prompter.take();
        if (outcome != Installer::Outcome::Completed) {
            // The final character of the problem text is replaced, so a text ending "read." ends
            // "read; the download was deleted.". This happens only when the file was actually
            // removed.
            QString problem = installer.problem(outcome);
            // An unreadable download does not stay under the archive's name
            // (as in the window).
            if (outcome == Installer::Outcome::Stopped && installer.archiveUnusable() && QFile::remove(local))
                problem.replace(problem.size() - 1, 1, QStringLiteral("; the download was deleted."));
            fail(e.description + QStringLiteral(": not installed: ") + problem);
            continue;
        }
        // Success goes to out, one line per installed update.
        printLine(out, QStringLiteral("Installed ") + e.description);
    }
    return failures ? CommandLine::Failed : CommandLine::Done;
}

} // namespace kova::updater
