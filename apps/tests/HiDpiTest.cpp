// The three programs' artwork on a screen scaled twice (QT_SCALE_FACTOR=2):
// every picture the real windows show is drawn with twice the pixels and a
// device pixel ratio of 2, not a plain picture blown up.
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/INIFunctions.h"
#include "common/SettingsStore.h"
#include "common/objTimer.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/RecordingShell.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"
#include "common/ui/axButton.h"
#include "player/ui/MusicPlay.h"
#include "shell/ui/KnownWindows.h"
#include "shell/ui/KovaProgram.h"
#include "shell/ui/ListBar.h"
#include "shell/ui/MdiMain.h"
#include "shell/ui/WindowRegistry.h"
#include "shell/ui/frmMenu.h"

// Both programs have a splash window of that name.
#include "shell/ui/frmSplash.h"
#include "updater/ui/DownloadForm.h"
#include "updater/ui/frmSplash.h"
#include "updater/ui/frmTest.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace kova;

namespace
{

// The ratio every picture must carry. main sets QT_SCALE_FACTOR from this same value, so the
// environment and the checks in unsharp cannot drift apart.
constexpr qreal Scale = 2.0;

// One piece of artwork: what a window shows and the size it takes on screen.
struct Art {
    // The row's label, which starts each fault line that unsharp reports.
    QString name;
    QPixmap pixmap;
    // The size in logical pixels that the picture takes on screen; an empty size makes the row
    // count as having no picture.
    QSize logical;
};

// Asks the icon for its pixmap at the widget's own device pixel ratio, as the window would draw
// it. For a 32x32 request on this screen, the row passes only with a 64x64 pixmap of ratio 2.
Art iconArt(const QString &name, const QIcon &icon, const QSize &size, const QWidget *shownOn)
{
    return {name, icon.pixmap(size, shownOn->devicePixelRatioF()), size};
}

// A label's picture, as large as the label unless the picture is meant to be smaller.
Art labelArt(const QString &name, const QWidget *window, const char *label, QSize size = {})
{
    // A missing label gives a null pixmap, so the row reports "no picture" and the test does not
    // stop on a null pointer.
    const auto *l = window->findChild<QLabel *>(QLatin1String(label));
    // An explicit size wins; with no label, the given size stays (invalid by default, so the row
    // fails); otherwise the label's own size is used. For example, 780x90 for the updater banner
    // wants 1560x180 pixels.
    return {name, l ? l->pixmap() : QPixmap(), size.isValid() || !l ? size : l->size()};
}

Art buttonArt(const QString &name, const QWidget *window, const char *button, const QSize &size)
{
    // A missing button likewise yields a null pixmap and a "no picture" row.
    const auto *b = window->findChild<axButton *>(QLatin1String(button));
    return {name, b ? b->Picture() : QPixmap(), size};
}

// The disabled look of a button's picture: embossed, one logical pixel larger.
Art embossedArt(const QString &name, const QWidget *window, const char *button, const QSize &size)
{
    const auto *b = window->findChild<axButton *>(QLatin1String(button));
    // The emboss works from the button's own picture and mask colour. A 28x28 button's disabled
    // look must therefore be 58x58 pixels at ratio 2, since (28+1)*2 = 58.
    const QImage img =
        b ? axButton::embossedImage(b->Picture(), b->MaskColor(), Qt::white, Qt::gray) : QImage();
    return {name, QPixmap::fromImage(img), size + QSize(1, 1)};
}

// Every row that is not drawn for the scaled screen, one line each.
QStringList unsharp(const QList<Art> &table)
{
    QStringList out;
    for (const Art &a : table) {
        // Example: a 16x16 logical size wants a 32x32 pixmap.
        const QSize want = a.logical * Scale;
        // Checked first, so the ratio and size comparison never runs on a null pixmap.
        if (a.pixmap.isNull() || a.logical.isEmpty())
            out << a.name + QStringLiteral(": no picture");
        else if (!qFuzzyCompare(a.pixmap.devicePixelRatio(), Scale) || a.pixmap.size() != want)
            out << QStringLiteral("%1: %2x%3 pixels at ratio %4, want %5x%6 at %7")
                       .arg(a.name)
                       .arg(a.pixmap.width())
                       .arg(a.pixmap.height())
                       .arg(a.pixmap.devicePixelRatio())
                       .arg(want.width())
                       .arg(want.height())
                       .arg(Scale);
    }
    return out;
}

} // namespace

class HiDpiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Guards the other cases: if the scale factor did not take effect, every artwork row would
    // fail for that reason alone.
    void screenIsScaledTwice() { QCOMPARE(qApp->devicePixelRatio(), Scale); }

    void mainProgramArtwork()
    {
        // A program folder like the output tree, past its first run.
        test::ProgramFolder folder;
        folder.layOut();
        folder.linkShipped();
        SettingsStore &store = *folder.settings;
        store.setValue("Settings", "Times", "1");
        for (const char *key : {"DataFiles", "CheatFiles", "Reviews", "CheatDatabases", "Companys"}) {
            const QString name = QString::fromLatin1(key);
            // DataFiles goes to data and CheatDatabases to CheatLibs. Companys passes an empty
            // subfolder, and the remaining keys use their own name as the subfolder.
            const QString sub = name == "DataFiles"        ? QStringLiteral("data")
                                : name == "CheatDatabases" ? QStringLiteral("CheatLibs")
                                : name == "Companys"       ? QString()
                                                           : name;
            store.setValue("Folders", key, AppPaths::join(folder.program, sub));
        }
        // These three are turned off so that startup does none of those extra steps while its
        // windows are measured.
        store.setValue("MusicPlayer", "LoadMusicPlayerAtStart", "0");
        store.setValue("Settings", "CompactDatabase", "0");
        store.setValue("Settings", "RepairDatabase", "0");
        ScriptedPrompter prompter;
        RecordingShell shell;
        AppContext ctx;
        ctx.prompter = &prompter;
        ctx.shell = &shell;
        ctx.settings = &store;

        // Unlike the real program, no prompter is reparented here; the callback only registers the
        // known windows.
        shell::KovaProgram program(ctx, [](shell::MdiMain &main) { shell::registerKnownWindows(main); });
        // The real program ends at once when Main returns false, so here it must succeed.
        QVERIFY(program.Main());
        QPointer<shell::frmSplash> splash = program.splash();
        QVERIFY(splash);
        // With its timer off, the splash stays on its first frame until the test ticks it by hand.
        splash->timer()->setEnabled(false);
        QVERIFY(QTest::qWaitForWindowExposed(splash));
        QList<Art> table{
            {"splash background", splash->background(), splash->size()},
            labelArt("splash animation, first frame", splash, "imgAnimation"),
            iconArt("splash window icon", splash->windowIcon(), QSize(32, 32), splash),
        };
        // One manual tick, so the label now shows the animation's second frame.
        splash->Timer1_Timer();
        table << labelArt("splash animation, second frame", splash, "imgAnimation");
        // Six more ticks, seven in all; QTRY_VERIFY then polls until the main window is shown.
        for (int tick = 2; tick <= 7; ++tick)
            splash->Timer1_Timer();
        QTRY_VERIFY(program.mainWindow() && program.mainWindow()->isVisible());

        shell::MdiMain *main = program.mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // One window icon, sampled at three sizes; each must come out at twice that size.
        for (int size : {16, 32, 48})
            table << iconArt(QStringLiteral("main window icon %1").arg(size), main->windowIcon(),
                             QSize(size, size), main);
        shell::ListBar *bar = main->listBarWindow()->SSListBar1();
        for (const QString &group : bar->groups())
            for (const QString &item : bar->items(group)) {
                // Every item of every group must have a button; a missing one fails with the
                // item's name.
                QToolButton *b = bar->itemButton(item);
                QVERIFY2(b, qPrintable(item));
                table << iconArt(QStringLiteral("list bar: ") + item, b->icon(), b->iconSize(), b);
            }

        main->ShowAbout();
        // The about box is found by its name in the window registry. It is closed once its two
        // pictures are read.
        QWidget *about = main->windows().existing("frmAbout");
        QVERIFY(about);
        QVERIFY(QTest::qWaitForWindowExposed(about));
        table << labelArt("about box logo", about, "picLogo")
              << labelArt("about box picture", about, "picSplash");
        about->close();

        main->ShowBrowser();
        QWidget *browser = main->windows().existing("frmMiniBrowser");
        QVERIFY(browser);
        QVERIFY(QTest::qWaitForWindowExposed(browser));
        // The sizes are given explicitly, as the buttons' pictures are not read from a label.
        table << buttonArt("browser Back", browser, "imgBack", QSize(28, 28))
              << buttonArt("browser Reload", browser, "imgReload", QSize(28, 28))
              << buttonArt("browser Minimise", browser, "Image9", QSize(16, 16))
              << embossedArt("browser Back, disabled", browser, "imgBack", QSize(28, 28));
        browser->close();

        // All rows are judged together, so one run lists every unsharp picture instead of stopping
        // at the first.
        const QStringList faults = unsharp(table);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void updaterArtwork()
    {
        QTemporaryDir folder;
        // The settings file lives in a temporary folder, so no real settings are read or written.
        SettingsStore settings(folder.filePath(QStringLiteral("settings.ini")));
        ScriptedPrompter prompter;
        INIFunctions ini(prompter);
        RecordingShell shell;
        QNetworkAccessManager manager;

        updater::frmTest window({&manager, &prompter, &shell, &settings, &ini, folder.path()});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        updater::frmSplash splash;
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        // The download form is parented to the main window, as a dialog of it.
        updater::DownloadForm download(manager, prompter, shell, &window);
        download.show();
        QVERIFY(QTest::qWaitForWindowExposed(&download));
        QList<Art> table{
            iconArt("window icon 32", window.windowIcon(), QSize(32, 32), &window),
            iconArt("window icon 48", window.windowIcon(), QSize(48, 48), &window),
            iconArt("splash icon", splash.windowIcon(), QSize(32, 32), &splash),
            labelArt("main window banner", &window, "imgLogo", QSize(780, 90)),
            labelArt("splash banner", &splash, "imgPicture"),
            labelArt("download animation, first frame", &download, "imgAnimation"),
        };

        const QStringList faults = unsharp(table);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void musicPlayerArtwork()
    {
        QTemporaryDir folder;
        SettingsStore settings(folder.filePath(QStringLiteral("settings.ini")));
        ScriptedPrompter prompter;
        player::MusicPlay window(prompter, settings, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QList<Art> table{
            iconArt("window icon 16", window.windowIcon(), QSize(16, 16), &window),
            iconArt("window icon 32", window.windowIcon(), QSize(32, 32), &window),
            iconArt("window icon 64", window.windowIcon(), QSize(64, 64), &window),
            labelArt("title", &window, "imgTitle"),
            labelArt("title bar Hide", &window, "imgHide"),
            labelArt("title bar Close", &window, "imgClose"),
            buttonArt("Play", &window, "cmdPlay", QSize(14, 14)),
            buttonArt("Next", &window, "cmdNext", QSize(14, 14)),
            buttonArt("fold", &window, "cmdFold", QSize(14, 14)),
            buttonArt("Add File", &window, "cmdAdd", QSize(12, 12)),
            embossedArt("Play, disabled", &window, "cmdPlay", QSize(14, 14)),
        };
        // The fold button's picture after a fold is drawn anew.
        QTest::mouseClick(window.findChild<axButton *>(QStringLiteral("cmdFold")), Qt::LeftButton);
        // The fold button's picture is read again after the click, so a picture that is drawn anew
        // must also be at ratio 2.
        table << buttonArt("fold, after folding", &window, "cmdFold", QSize(14, 14));

        const QStringList faults = unsharp(table);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

// The scale factor is put into the environment before QApplication exists, because Qt reads it
// when the application starts.
int main(int argc, char **argv)
{
    // The screen a high-DPI desktop gives: every logical pixel is two.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(Scale));
    // This attribute must be set before QApplication is made; it matches the real program, whose
    // browser window this test opens.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    HiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HiDpiTest.moc"
