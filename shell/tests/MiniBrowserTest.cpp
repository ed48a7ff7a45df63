// The mini browser on Qt WebEngine, offscreen, on local pages.
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/RecordingShell.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"
#include "shell/ui/frmMiniBrowser.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

using namespace kova;
using namespace kova::shell;

// Each test builds its own browser on the shared context, so the browser sees the scripted
// prompter and the recording shell instead of real dialogs and a real desktop.
class MiniBrowserTest : public QObject
{
    Q_OBJECT

    kova::test::ProgramFolder m_program;
    // Answers the browser's file dialogs with the files queued by queueFile and keeps a record of
    // each request, which last() returns.
    ScriptedPrompter m_prompter;
    // Receives the addresses the browser hands to the desktop; the ftp test reads them back from
    // opened.
    RecordingShell m_shell;
    // Holds only pointers to the prompter and shell, set in initTestCase, so both members must
    // outlive every browser a test makes.
    AppContext m_ctx;

    // Waits up to 60 seconds for the next loadFinished of the embedded view; a load that finished
    // before the spy existed is not seen, so callers use it right after show().
    static bool waitLoaded(frmMiniBrowser &b)
    {
        QSignalSpy done(b.WebBrowser1(), &QWebEngineView::loadFinished);
        return done.wait(60000);
    }

private Q_SLOTS:
    // Runs once before every test: the welcome page carries a link with target _blank that the
    // pop-up test clicks, and second.htm is the page the address tests go to.
    void initTestCase()
    {
        m_program.layOut();
        QVERIFY(
            m_program.write("mini/welcome.htm",
                            "<html><head><title>Test Welcome</title></head><body>"
                            "<a id='pop' href='second.htm' target='_blank'>new window</a></body></html>"));
        QVERIFY(m_program.write("mini/second.htm",
                                "<html><head><title>Second Page</title></head><body>two</body></html>"));
        m_ctx.prompter = &m_prompter;
        m_ctx.shell = &m_shell;
    }

    void opensOnTheWelcomePageAndReportsIt()
    {
        frmMiniBrowser b(m_ctx);
        // These are the captions before the engine has loaded anything; the title and status
        // change only once the welcome page reports in.
        QCOMPARE(b.windowTitle(), QStringLiteral("KOVA MiniBrowser"));
        QCOMPARE(b.txtAddress()->currentText(), QStringLiteral("Feel free to type in a web address."));
        QCOMPARE(b.lblStatus()->text(), QStringLiteral("Status"));
        b.show();
        QVERIFY(waitLoaded(b));
        QCOMPARE(b.WebBrowser1()->url(), QUrl::fromLocalFile(m_program.filePath("mini/welcome.htm")));
        // QTRY because the status and title are set from engine signals that may arrive after
        // loadFinished.
        QTRY_COMPARE(b.lblStatus()->text(), QStringLiteral("Done Loading"));
        QTRY_COMPARE(b.windowTitle(), QStringLiteral("KOVA Mini Browser - Test Welcome"));
    }

    void enterGoesToTheTypedAddress()
    {
        frmMiniBrowser b(m_ctx);
        b.show();
        QVERIFY(waitLoaded(b));
        const QString address = QUrl::fromLocalFile(m_program.filePath("mini/second.htm")).toString();
        b.txtAddress()->setEditText(address);
        // The spy is made before Enter so a fast load cannot finish unseen.
        QSignalSpy done(b.WebBrowser1(), &QWebEngineView::loadFinished);
        QTest::keyClick(b.txtAddress()->lineEdit(), Qt::Key_Return);
        // Shown at once, before the engine reports anything.
        QCOMPARE(b.lblStatus()->text(), QStringLiteral("Going to: ") + address);
        QVERIFY(done.wait(60000));
        QTRY_COMPARE(b.windowTitle(), QStringLiteral("KOVA Mini Browser - Second Page"));
        QCOMPARE(b.lblStatus()->text(), QStringLiteral("Done Loading"));

        // Back returns to the welcome page.
        QSignalSpy back(b.WebBrowser1(), &QWebEngineView::loadFinished);
        // Only works if the typed address was pushed onto the history, so this also checks that
        // Enter made a real navigation rather than a replaced page.
        b.WebBrowser1()->back();
        QVERIFY(back.wait(60000));
        QTRY_COMPARE(b.windowTitle(), QStringLiteral("KOVA Mini Browser - Test Welcome"));
    }

    // As a user does it: a click into the address box (which takes the
    // focus), the address typed, Enter, all sent where the focus is.
    void enterTypedAfterAClickNavigates()
    {
        frmMiniBrowser b(m_ctx);
        b.show();
        // The offscreen platform does not activate windows by itself; without an active window the
        // click would not move the focus into the box.
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        b.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&b));
        QVERIFY(waitLoaded(b));
        QWidget *box = b.txtAddress()->lineEdit();
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        // The combo box may keep the focus itself and pass keys to its line edit, so either widget
        // counts.
        QVERIFY(focus == b.txtAddress() || focus == box);
        // Ctrl+A selects the hint text already in the box, so the typed address replaces it
        // instead of being appended.
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        const QString address = QUrl::fromLocalFile(m_program.filePath("mini/second.htm")).toString();
        // Keys go to whatever holds the focus now, as a keyboard would send them.
        QTest::keyClicks(QApplication::focusWidget(), address);
        QCOMPARE(b.txtAddress()->currentText(), address);
        QSignalSpy done(b.WebBrowser1(), &QWebEngineView::loadFinished);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(b.lblStatus()->text(), QStringLiteral("Going to: ") + address);
        QVERIFY(done.wait(60000));
        QCOMPARE(b.WebBrowser1()->url(), QUrl(address));
        QTRY_COMPARE(b.windowTitle(), QStringLiteral("KOVA Mini Browser - Second Page"));
    }

    // The notification handlers are called directly on a window never shown, so only their text
    // formatting is checked. The total is shown in thousands of bytes: 4500 becomes 4.5 KBytes, 0
    // becomes 0.
    void statusTextsOfTheNotifications()
    {
        frmMiniBrowser b(m_ctx);
        b.ProgressChange(0, 0);
        QCOMPARE(b.lblStatus()->text(), QStringLiteral("Reading 0 Bytes  of  0 KBytes"));
        b.ProgressChange(1200, 4500);
        QCOMPARE(b.lblStatus()->text(), QStringLiteral("Reading 1200 Bytes  of  4.5 KBytes"));
        b.DownloadBegin();
        QCOMPARE(b.lblStatus()->text(), QStringLiteral("Starting Download"));
        b.DownloadComplete();
        QCOMPARE(b.lblStatus()->text(), QStringLiteral("Download Done!"));
        b.StatusTextChange(QStringLiteral("http://example.invalid/"));
        QCOMPARE(b.lblStatus()->text(), QStringLiteral("http://example.invalid/"));
        b.NavigateComplete2();
        QCOMPARE(b.lblStatus()->text(), QStringLiteral("Done Loading!"));
        // Only the prefix is fixed, since no page has loaded and the title tail comes from the
        // page.
        QVERIFY(b.windowTitle().startsWith(QStringLiteral("KOVA Mini Browser - ")));
    }

    void popUpsAreRefused()
    {
        frmMiniBrowser b(m_ctx);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        QVERIFY(waitLoaded(b));
        QWebEnginePage *page = b.WebBrowser1()->page();
        const QUrl before = b.WebBrowser1()->url();
        // A snapshot of the top-level widgets; comparing two snapshots shows any window the
        // browser opened.
        auto windows = [] {
            const QWidgetList all = QApplication::topLevelWidgets();
            return QSet<QWidget *>(all.cbegin(), all.cend());
        };
        const QSet<QWidget *> windowsBefore = windows();
        // runJavaScript answers asynchronously; the sentinel tells an answer not yet arrived apart
        // from any real result.
        QVariant opened = QStringLiteral("pending");
        page->runJavaScript(QStringLiteral("window.open('second.htm') === null"),
                            [&](const QVariant &r) { opened = r; });
        QTRY_VERIFY(opened != QVariant(QStringLiteral("pending")));
        // window.open returning null means the page got no new window.
        QCOMPARE(opened.toBool(), true);

        // The user clicks a link that asks for a new window: the request
        // reaches the browser, which opens nothing and stays where it is.
        QVariant centre;
        // The link's centre in page coordinates, which the click below uses on the view's input
        // widget.
        page->runJavaScript(
            QStringLiteral("(function(){var r=document.getElementById('pop').getBoundingClientRect();"
                           "return [r.left+r.width/2, r.top+r.height/2];})()"),
            [&](const QVariant &r) { centre = r; });
        QTRY_VERIFY(centre.isValid());
        const QVariantList xy = centre.toList();
        QCOMPARE(xy.size(), 2);
        // The focus proxy is the child widget that takes the view's mouse input; a click on the
        // view itself would not reach the page.
        QWidget *surface = b.WebBrowser1()->focusProxy();
        QVERIFY(surface);
        int asked = 0;
        // Connected after the scripted window.open, so only the click's request is counted and
        // asked must be exactly 1.
        connect(page, &QWebEnginePage::newWindowRequested, this,
                [&](QWebEngineNewWindowRequest &) { ++asked; });
        QTest::mouseClick(surface, Qt::LeftButton, {},
                          QPoint(qRound(xy[0].toDouble()), qRound(xy[1].toDouble())));
        // Asked for (and refused), or a window came up after all.
        QTRY_VERIFY(asked == 1 || windows() != windowsBefore);
        // A round trip through the page: any navigation the refusal started
        // would show here.
        QVariant location;
        page->runJavaScript(QStringLiteral("location.href"), [&](const QVariant &r) { location = r; });
        QTRY_VERIFY(location.isValid());
        QCOMPARE(QUrl(location.toString()), before);
        QCOMPARE(b.WebBrowser1()->url(), before);
        // One history entry means the refused request started no navigation of its own.
        QCOMPARE(page->history()->count(), 1);
        QCOMPARE(windows(), windowsBefore);
        // A single page object: no extra page was made for the refused window.
        QCOMPARE(b.findChildren<QWebEnginePage *>().size(), 1);
    }

    void archiveLinksAreSavedAndFtpLinksGoToTheDesktop()
    {
        // A download-section page and its archive, served on 127.0.0.1.
        QTemporaryDir site;
        QVERIFY(test::writeAll(
            site.filePath("cracks.htm"),
            "<html><head><title>Cracks</title></head><body style='margin:0'>"
            "<a id='zip' href='files/pack.zip' style='display:block;height:40px'>Mirror 1</a>"
            "<a id='ftp' href='ftp://127.0.0.1/pub/pack.zip' style='display:block;height:40px'>"
            "Mirror 2</a></body></html>"));
        // 300 KiB, which the status line later reports as 300.0 KB.
        QByteArray archive(300 * 1024, Qt::Uninitialized);
        // A byte pattern that changes along the file, so a missing or shifted chunk in the saved
        // copy fails the comparison.
        for (int i = 0; i < archive.size(); ++i)
            archive[i] = char(i * 7 + (i >> 8));
        QDir(site.path()).mkpath("files");
        QVERIFY(test::writeAll(site.filePath("files/pack.zip"), archive));
        test::FolderHttpServer http;
        // start returns an error text, empty on success.
        const QString failure = http.start(site.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const quint16 port = http.port();

        frmMiniBrowser b(m_ctx);
        b.show();
        QVERIFY(waitLoaded(b));
        QSignalSpy loaded(b.WebBrowser1(), &QWebEngineView::loadFinished);
        b.Navigate(QStringLiteral("http://127.0.0.1:%1/cracks.htm").arg(port));
        QVERIFY(loaded.wait(60000));

        // Clicks where the links are on the page, as a user's.
        auto clickLink = [&b](const QString &id) {
            QVariant rect;
            b.WebBrowser1()->page()->runJavaScript(
                QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                               "return [r.left + 20, r.top + r.height / 2];})()")
                    .arg(id),
                [&](const QVariant &r) { rect = r; });
            QTRY_VERIFY(rect.isValid());
            const QVariantList xy = rect.toList();
            QWidget *target = b.WebBrowser1()->focusProxy();
            QVERIFY(target);
            QTest::mouseClick(target, Qt::LeftButton, {},
                              QPoint(int(xy.at(0).toDouble()), int(xy.at(1).toDouble())));
        };

        const QString saveTo = m_program.filePath("saved/pack.zip");
        // The next save dialog is answered with this path instead of the proposed one.
        m_prompter.queueFile(saveTo);
        // Records every status text, since the progress texts are replaced by the final one before
        // the checks run.
        QSignalSpy status(b.lblStatus(), &QLineEdit::textChanged);
        // downloadFinished carries the saved path and whether the save succeeded.
        QSignalSpy finished(&b, &frmMiniBrowser::downloadFinished);
        clickLink(QStringLiteral("zip"));
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.at(0).at(0).toString(), saveTo);
        QCOMPARE(finished.at(0).at(1).toBool(), true);
        QCOMPARE(test::readAll(saveTo), archive);
        // The save dialog proposed the download folder.
        QCOMPARE(m_prompter.last().kind, QStringLiteral("save"));
        QCOMPARE(m_prompter.last().file.fileName,
                 QDir(frmMiniBrowser::downloadFolder()).filePath("pack.zip"));
        // Progress, then the end, in the status line.
        bool progressShown = false;
        // Any one progress text is enough; how many appear depends on how the transfer is chunked.
        for (const QList<QVariant> &change : status)
            progressShown = progressShown || change.at(0).toString().startsWith("Saving pack.zip");
        QVERIFY(progressShown);
        QCOMPARE(b.lblStatus()->text(), "Saved pack.zip (300.0 KB) to " + m_program.filePath("saved"));
        // A screenshot is saved only when a folder is given in the environment.
        const QString shots = qEnvironmentVariable("KOVA_SHOT_DIR");
        if (!shots.isEmpty())
            b.grab().save(shots + "/minibrowser-download.png");

        // The engine shows no ftp:// page: the desktop gets the address.
        m_shell.opened.clear();
        clickLink(QStringLiteral("ftp"));
        QTRY_COMPARE(m_shell.opened, QStringList({"ftp://127.0.0.1/pub/pack.zip"}));
        // The page stays on the download page; the engine did not navigate to the ftp address.
        QCOMPARE(b.WebBrowser1()->url().toString(),
                 QStringLiteral("http://127.0.0.1:%1/cracks.htm").arg(port));
    }

    void layoutFollowsTheWindowSize()
    {
        frmMiniBrowser b(m_ctx);
        b.show();
        b.resize(800, 600);
        // The resize reaches the window through the platform, so the width is polled.
        QTRY_COMPARE(b.width(), 800);
        // Browser: inner width - 500 twips, inner height - 1500 twips; status
        // line at the browser's height + 1000 twips.
        QCOMPARE(b.WebBrowser1()->width(), 800 - 33);
        // At 15 twips per pixel, 500 twips is 33.3 pixels, taken as 33, and 1500 twips is 100
        // pixels.
        QCOMPARE(b.WebBrowser1()->height(), 600 - 100);
        // 1000 twips is 66.7 pixels, rounded to 67, below the browser's 500-pixel height.
        QCOMPARE(b.lblStatus()->y(), 600 - 100 + 67);
        QVERIFY(b.lblStatus()->geometry().bottom() < 600);
        QVERIFY(b.txtAddress()->geometry().right() <= 800 - 40);
    }
};

// A main of its own instead of a test macro, so the attribute is set before the application
// exists.
int main(int argc, char **argv)
{
    // Qt WebEngine needs shared OpenGL contexts set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    MiniBrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MiniBrowserTest.moc"
