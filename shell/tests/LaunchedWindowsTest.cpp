// Document windows opened the way a user opens them: a click on the list bar
// of the real main window, with every window the program has registered and
// the data the program ships with. Clicks and keys go where a user's go.
#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/SettingsStore.h"
#include "common/testsupport/ProgramFolder.h"
#include "common/testsupport/RecordingShell.h"
#include "common/testsupport/ScriptedPrompter.h"
#include "common/testsupport/TestUtil.h"
#include "details/ui/RichTextBox.h"
#include "shell/ui/KnownWindows.h"
#include "shell/ui/ListBar.h"
#include "shell/ui/MdiMain.h"
#include "shell/ui/WindowRegistry.h"
#include "shell/ui/frmMenu.h"
#include "updater/Installer.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace kova;
using namespace kova::shell;

class LaunchedWindowsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<kova::test::ProgramFolder> m_folder; // a fresh one for each test
    SettingsStore *m_store = nullptr;
    ScriptedPrompter m_prompter;
    RecordingShell m_shell;
    AppContext m_ctx;

    QString program(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? m_folder->program : m_folder->program + QLatin1Char('/') + relative;
    }

    std::unique_ptr<MdiMain> openMain()
    {
        auto main = std::make_unique<MdiMain>(m_ctx);
        registerKnownWindows(*main);
        main->resize(1200, 800);
        main->Form_Load();
        main->show();
        main->activateWindow();
        if (!QTest::qWaitForWindowExposed(main.get()))
            return nullptr;
        return main;
    }

    static void clickItem(MdiMain &main, const QString &group, const QString &item)
    {
        ListBar *bar = main.listBarWindow()->SSListBar1();
        QTest::mouseClick(bar->groupButton(group), Qt::LeftButton);
        QToolButton *button = bar->itemButton(item);
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Opens the drop-down list with a click and clicks the entry.
    static void choose(QComboBox *combo, const QString &text)
    {
        const int row = combo->findText(text);
        QVERIFY2(row >= 0, qPrintable(text));
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView *view = combo->view();
        QTRY_VERIFY(view->isVisible());
        const QModelIndex index = view->model()->index(row, 0);
        view->scrollTo(index);
        // The list takes no click in the moment it opens (that would be the
        // opening click's release); a user's next click comes later.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        const QPoint at = view->visualRect(index).center();
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(combo->currentText(), text);
    }

    static QStringList texts(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        // The program folder holds what the program ships with; the cheat
        // files folder starts empty, as on a new user's machine.
        m_folder = std::make_unique<kova::test::ProgramFolder>();
        m_folder->layOut();
        m_store = m_folder->settings.get();
        const QDir shipped(test::outDir());
        for (const char *entry : {"CheatDB.ini", "Reviews", "Companys.ini", "data", "mini", "Empty.mdb"})
            QVERIFY(QFile::link(shipped.filePath(QLatin1String(entry)), program(QLatin1String(entry))));
        QVERIFY(m_folder->write(QStringLiteral("CheatUpdater/KOVASettings.ini"),
                                "[MainSettings]\r\nIRCChatServer=127.0.0.1\r\nIRCChatRoom=#kova\r\n"));
        m_store->setValue(QStringLiteral("Settings"), QStringLiteral("Path"), program());
        m_prompter.clear();
        m_shell = RecordingShell();
        m_ctx = AppContext();
        m_ctx.prompter = &m_prompter;
        m_ctx.shell = &m_shell;
        m_ctx.settings = m_store;
    }

    void cleanup()
    {
        QVERIFY(m_prompter.allAnswersUsed());
        m_prompter.clear();
    }

    // Game Reviews lists the catalogue's systems and the first system's
    // games as soon as it opens, and Add Review knows the system.
    void gameReviewsOpenWithTheirSystemsAndGames()
    {
        auto main = openMain();
        QVERIFY(main);
        clickItem(*main, QStringLiteral("Game Info"), QStringLiteral("Game Reviews"));
        QWidget *reviews = main->windows().existing(QStringLiteral("frmReviews"));
        QVERIFY(reviews);
        QTRY_VERIFY(reviews->isVisible());
        auto *systems = reviews->findChild<QComboBox *>(QStringLiteral("cboSystems"));
        auto *games = reviews->findChild<QListWidget *>(QStringLiteral("lstGames"));
        QVERIFY(systems && games);
        QVERIFY(systems->count() > 40);
        QCOMPARE(systems->currentText(), QStringLiteral("3do"));
        QVERIFY(games->count() > 0);

        // Another system, chosen with the mouse, lists its own games.
        choose(systems, QStringLiteral("Playstation"));
        QVERIFY(games->count() > 0);
        QTest::mouseClick(games->viewport(), Qt::LeftButton, {},
                          games->visualItemRect(games->item(0)).center());
        QVERIFY(reviews->findChild<QLabel *>(QStringLiteral("lblCompany"))->text() !=
                QStringLiteral("Company"));

        auto *add = reviews->findChild<QPushButton *>(QStringLiteral("cmdAddReview"));
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(m_prompter.messages().isEmpty());
        QLabel *system = nullptr;
        for (QLabel *l : reviews->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("Playstation") && l->isVisible())
                system = l;
        QVERIFY2(system, "the Add Review dialog shows the chosen system");
    }

    // The sample update server's cheat packs, installed as the updater does,
    // show in the cheat files browser under their systems and kinds.
    void installedSamplePacksShowInTheCheatFilesBrowser()
    {
        const QString destination = updater::InstallDestination(QStringLiteral("Cheat Files"), *m_store);
        QCOMPARE(destination, program(QStringLiteral("Cheats/")));
        const QString packs = test::outDir() + QStringLiteral("/CheatUpdater/sample-server/files/Cheats");
        const QStringList zips = QDir(packs).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
        QVERIFY2(zips.size() >= 2, qPrintable(packs));
        for (const QString &zip : zips) {
            updater::Installer installer(m_prompter);
            QCOMPARE(installer.ExtractArchive(destination, QDir(packs).filePath(zip)),
                     updater::Installer::Outcome::Completed);
        }
        // Every installed file is a cheat file in a system's folder.
        QDirIterator it(program(QStringLiteral("Cheats")), QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            ++files;
            QVERIFY2(path.endsWith(QStringLiteral(".kvx")), qPrintable(path));
            QVERIFY2(QFileInfo(path).absolutePath() != QDir(program(QStringLiteral("Cheats"))).absolutePath(),
                     qPrintable(path));
        }
        QVERIFY(files >= 3);

        // A new user: the first-run question is answered No.
        m_prompter.queueAnswer(Answer::No);
        auto main = openMain();
        QVERIFY(main);
        clickItem(*main, QStringLiteral("Cheats"), QStringLiteral("Cheat Files"));
        QWidget *browser = main->windows().existing(QStringLiteral("frmCheatfiles"));
        QVERIFY(browser);
        auto *systems = browser->findChild<QComboBox *>(QStringLiteral("List"));
        auto *kinds = browser->findChild<QComboBox *>(QStringLiteral("CheatType"));
        auto *list = browser->findChild<QListWidget *>(QStringLiteral("List1"));
        QVERIFY(systems && kinds && list);
        choose(systems, QStringLiteral("Playstation"));
        choose(kinds, QStringLiteral("Cheat Codes"));
        QCOMPARE(texts(list), (QStringList{QStringLiteral("Crash"), QStringLiteral("Spyro")}));
        choose(systems, QStringLiteral("Nintendo 64"));
        choose(kinds, QStringLiteral("Game Genie-Shark"));
        QCOMPARE(texts(list), QStringList{QStringLiteral("Mario64")});
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        auto *text = browser->findChild<details::RichTextBox *>(QStringLiteral("Text1"));
        QVERIFY(text->Text().contains(QStringLiteral("Mario 64")));
    }

    // A right click in the cheat files browser's text pops up the main
    // window's Edit menu, as in the editor, not the text box's own menu. The
    // click goes in through the window, so it makes its context-menu event as
    // a user's click does.
    void cheatFilesRightClickShowsTheMainEditMenu()
    {
        QVERIFY(test::writeAll(program(QStringLiteral("Cheats/Psx/Crash.kvx")), "Crash lives\r\n"));
        m_prompter.queueAnswer(Answer::No);
        auto main = openMain();
        QVERIFY(main);
        clickItem(*main, QStringLiteral("Cheats"), QStringLiteral("Cheat Files"));
        QWidget *browser = main->windows().existing(QStringLiteral("frmCheatfiles"));
        QVERIFY(browser);
        choose(browser->findChild<QComboBox *>(QStringLiteral("List")), QStringLiteral("Playstation"));
        choose(browser->findChild<QComboBox *>(QStringLiteral("CheatType")), QStringLiteral("Cheat Codes"));
        auto *list = browser->findChild<QListWidget *>(QStringLiteral("List1"));
        QCOMPARE(list->count(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        auto *text = browser->findChild<details::RichTextBox *>(QStringLiteral("Text1"));
        QCOMPARE(text->Text(), QStringLiteral("Crash lives\r\n"));

        // Whatever pops up is closed again, even a menu that waits in its own loop.
        QPointer<QWidget> shown;
        QTimer closer;
        closer.setInterval(100);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                if (!shown)
                    shown = popup;
                popup->close();
            }
        });
        closer.start();
        const QPoint inWindow = text->viewport()->mapTo(main.get(), text->viewport()->rect().center());
        QTest::mouseClick(main->windowHandle(), Qt::RightButton, {}, inWindow);
        if (!shown)
            shown = QApplication::activePopupWidget();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY(shown);
        QCOMPARE(shown.data(),
                 static_cast<QWidget *>(main->menuBar()->findChild<QMenu *>(QStringLiteral("mnuEdit"))));
    }
};

QTEST_MAIN(LaunchedWindowsTest)
#include "LaunchedWindowsTest.moc"
