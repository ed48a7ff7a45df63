#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace kova
{

// Desktop services: opening addresses and documents, starting the suite's own
// programs, sending files to the trash. Tests use a recorder instead.
class Shell
{
public:
    virtual ~Shell() = default;

    // Opens a link or an address with the desktop's program for it: an
    // "http:", "https:", "ftp:" or "mailto:" address (a word beginning with
    // "www." or "ftp." gets its scheme), or an existing file that is not a
    // program. Anything else is refused (false) and nothing is started: a
    // link word from a cheat text, a chat line or a data file never runs a
    // program, whatever it names.
    // A page (a web address, or a local HTML or text file such as the help)
    // that the desktop cannot open, having no browser for it, goes to the
    // page viewer when the program has set one.
    bool openLink(const QString &target);
    // The address openLink opens for a target; an invalid address when the
    // target is refused.
    static QUrl linkAddress(const QString &target);
    // Whether an address is a page a web view shows.
    static bool isPage(const QUrl &address);

    // The program's own window for pages (true when it shows the page).
    using PageViewer = std::function<bool(const QUrl &address)>;
    void setPageViewer(PageViewer viewer) { m_pageViewer = std::move(viewer); }
    bool hasPageViewer() const { return bool(m_pageViewer); }

    // Starts one of the suite's own programs (the updater, the music player)
    // without waiting for it. Failures are reported by the result only.
    virtual bool runProgram(const QString &path) = 0;
    virtual bool moveToTrash(const QString &path) = 0;

protected:
    // Hands an address that passed the checks of openLink to the desktop.
    virtual bool openAddress(const QString &target, const QUrl &address) = 0;
    // Told of every target that openLink refused.
    virtual void linkRefused(const QString &) {}

private:
    PageViewer m_pageViewer;
};

} // namespace kova
