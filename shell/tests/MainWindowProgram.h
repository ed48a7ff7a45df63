#pragma once
// The main program as the window tests start it: a program folder whose
// catalogue lists cheat databases in libs/, the real main window with every
// document window registered, and the database window opened from the list bar.
#include "cheatdb/tests/CheatTestUtil.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/testsupport/ProgramFolder.h"
#include "shell/ui/KnownWindows.h"
#include "shell/ui/ListBar.h"
#include "shell/ui/MdiMain.h"
#include "shell/ui/WindowRegistry.h"
#include "shell/ui/frmMenu.h"

#include <QApplication>
#include <QPushButton>
#include <QSize>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace kova::test
{

class MainWindowProgram : public TestProgram
{
public:
    // The program folder, not at its first start, with the catalogue's databases in libs/.
    void layOutWithDatabases(const QByteArray &catalogue)
    {
        QApplication::setQuitOnLastWindowClosed(false);
        libs = makeFolder(QStringLiteral("libs"));
        layOut();
        notFirstRun(libs);
        context.options.CheatDatabases = libs;
        cheatdb::test::fillProgramFolder(program, catalogue);
    }

    // The main window as the program starts it; at the given size, or its own first size.
    void showMain(QSize size = {})
    {
        main = std::make_unique<shell::MdiMain>(context);
        shell::registerKnownWindows(*main);
        main->Form_Load();
        if (size.isValid())
            main->resize(size);
        main->show();
        QApplication::setActiveWindow(main.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }

    // A click on "Cheat Databases" in the list bar, after one on the Cheats group when asked.
    void clickCheatDatabases(bool openGroupFirst = true)
    {
        shell::ListBar *bar = main->listBarWindow()->SSListBar1();
        if (openGroupFirst)
            QTest::mouseClick(bar->groupButton(QStringLiteral("Cheats")), Qt::LeftButton);
        QToolButton *item = bar->itemButton(QStringLiteral("Cheat Databases"));
        ASSERT_TRUE(item);
        QTest::mouseClick(item, Qt::LeftButton);
        QApplication::processEvents();
    }

    // The database window's frame at the size the tests lay their clicks out for.
    void sizeDatabaseFrame()
    {
        if (QWidget *frame = main->windows().frame(QStringLiteral("frmDatabase")))
            frame->resize(1000, 600);
        QApplication::processEvents();
    }

    cheatdb::frmDatabase *window() const
    {
        return main ? qobject_cast<cheatdb::frmDatabase *>(
                          main->windows().existing(QStringLiteral("frmDatabase")))
                    : nullptr;
    }

    QString libs;
    std::unique_ptr<shell::MdiMain> main;
};

} // namespace kova::test
