#pragma once
#include "common/INIFunctions.h"
#include "details/ui/CheatDocument.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QListWidget;
class QMenu;

namespace kova
{
struct AppContext;
}

namespace kova::details
{

class RichTextBox;

// The cheat files browser: loose cheat files (".kvx") sorted by system and
// kind, listed from the cheat files folder and read in a rich text box with
// their links marked. It never lives beside the cheat database window.
class frmCheatfiles : public QWidget
{
    Q_OBJECT
public:
    explicit frmCheatfiles(AppContext &context, QWidget *parent = nullptr);
    ~frmCheatfiles() override;

    // Window load: the first-run rule, closing the database window, then
    // ActivateCheats. False when the window closed itself (the user chose to
    // download cheats first).
    bool Load();

    // The main window's Print and Edit commands.
    void PrintCheatFile();
    void EditCopy_Click();
    void EditSelectAll_Click();

    void ActivateCheats();
    void OpenINI(const QString &sFile);
    void CheatFiles();
    void GameGenie();
    void Strategy();
    void RemoveExtentions(QListWidget *ListBx);
    void PrintIt(RichTextBox &TextPrint);
    // Lists the files matching the pattern in the folder into the list box;
    // the folder gets its trailing separator.
    static void ListFiles(QString &folder, const QString &pattern, QListWidget *list);

    // Event handlers.
    void List_Click();
    void CheatType_Click();
    void List1_Click();
    void cboFind_Change();

    // The folder whose files are listed, ending with the separator.
    QString CheatsPath;

    // Set by the main window: its menu mode ("CheatFiles" while this window
    // is open, "Other" when it closes), closing the database window, and the
    // Edit menu popped up by a right click in the text.
    std::function<void(const QString &)> FixMenu;
    std::function<void()> CloseDatabaseWindow;
    void setEditMenu(QMenu *menu) { m_editMenu = menu; }

    // Controls, named as the rest of the program knows them.
    QComboBox *List;
    QComboBox *CheatType;
    QListWidget *List1;
    QComboBox *cboFind;
    RichTextBox *Text1;

Q_SIGNALS:
    void windowClosed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ChooseCheats();
    void setCaption(const QString &text);
    void LayoutControls();
    int twips(int value) const;
    int toTwips(int pixels) const;
    QMenu *editMenu();

    AppContext &m_ctx;
    INIFunctions m_ini;
    CheatDocument m_document;
    QMenu *m_editMenu = nullptr;
    QMenu *m_ownMenu = nullptr;
    bool m_closed = false;
};

} // namespace kova::details
