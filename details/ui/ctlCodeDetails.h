#pragma once
#include "details/ui/CheatDocument.h"
#include <functional>

#include <QIcon>
#include <QWidget>
#include <memory>

class QLabel;
class QMenu;
class QTabBar;

namespace kova
{
struct AppContext;
class KovaError;
} // namespace kova

namespace kova::cheatdb
{
class Database;
class CCodeItem;
class IDataObject;
} // namespace kova::cheatdb

namespace kova::details
{

class FileDetailsPane;
class RichTextBox;

// The tab strip of the editor: keyed tabs with captions and tool tips over a
// client area, with a notice before the selection changes.
class TabStrip : public QWidget
{
    Q_OBJECT
public:
    explicit TabStrip(QWidget *parent = nullptr);

    void addTab(const QString &key, const QString &caption, const QString &toolTip);
    int count() const;
    QString key(int index) const;     // 0-based
    QString caption(int index) const; // 0-based
    void setCaption(int index, const QString &caption);
    QString toolTip(int index) const;
    int selectedIndex() const;
    QString selectedKey() const;
    void select(int index);
    // The area below the tabs, in this widget's coordinates.
    QRect clientRect() const;
    QTabBar *bar() const { return m_bar; }

Q_SIGNALS:
    // The selection is about to move from the tab selected now.
    void BeforeClick();
    // The selection has moved.
    void Click();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QTabBar *m_bar;
    int m_selected = -1;
    bool m_selecting = false;
};

// The details editor beside the tree: the item's cheat, strategy and tips
// texts in one rich text box, a tab each, and its attached files on a fourth
// tab. An edit reaches the record, and the database, when the box loses
// focus, the tab changes, another item is shown, or the window asks for it
// on its way out (StoreLastEdit).
class ctlCodeDetails : public QWidget
{
    Q_OBJECT
public:
    explicit ctlCodeDetails(AppContext &context, QWidget *parent = nullptr);
    ~ctlCodeDetails() override;

    void Initialise(std::shared_ptr<cheatdb::Database> oDB, std::shared_ptr<cheatdb::CCodeItem> oCodeObject);
    void Terminate();
    // Stores the text typed into the box into the field it was typed for,
    // whatever the focus and the tab are now. False when that failed (the
    // failure was reported).
    bool StoreLastEdit();
    // True while the box holds typed text that is not in the database yet.
    bool HasUnsavedEdit() const;
    // Told when the typed text is to be stored but its item is gone (another
    // program deleted it meanwhile): the item's ID, its description as
    // shown, the field ("Code", "Notes" or "Example") and the text. True when
    // the text was kept elsewhere. Without it the text is not stored.
    std::function<bool(qint64 itemId, const QString &description, const QString &field, const QString &text)>
        KeepTextOfDeletedItem;
    void CheckTabs();
    void HasFiles();
    void DisableTabs();
    void CheckLinks();
    void ThisDoesNotExist();
    void SaveHTML();
    void SaveStrat();
    void SaveTips();

    void UndoText();
    void UndoThisText(RichTextBox &box);
    void CutText();
    void CopyText();
    void CopyTextNow(const QString &text);
    void PasteText();
    void DeleteText();
    void SelectAll();

    void NewCheat();
    void SaveCurrent();
    void OpenTextFile();
    void OpenKVXFile();
    void OpenRTFFile();
    void SaveText();
    void SaveKVX();
    void SaveRTF();
    void PrintText();

    // Where SaveHTML puts the text for the exporters (the main window's hidden
    // box "Temptxtcode").
    void setTemptxtcode(RichTextBox *box) { m_temp = box; }
    RichTextBox *temptxtcode() const { return m_temp; }
    // The menu popped up by a right click in the text box (the main window's
    // Edit menu); without one the editor's own edit menu shows.
    void setEditMenu(QMenu *menu) { m_editMenu = menu; }
    // Puts the attached-files pane on the Files tab, replacing the placeholder.
    void setFileDetails(FileDetailsPane *pane);

    std::shared_ptr<cheatdb::Database> database() const { return m_db; }
    std::shared_ptr<cheatdb::CCodeItem> currentRecord() const { return m_record; }
    QString text() const;
    QString heading() const;
    QString shownTabKey() const { return m_shownKey; }
    CheatDocument &document() { return m_document; }

    static QString NoDatabaseText();
    static QString WelcomeText();

    // Controls, named as the rest of the program knows them.
    QLabel *Label1;
    QLabel *imgLabel;
    TabStrip *tbsTabs;
    RichTextBox *txtcode;
    FileDetailsPane *ctlFileDetails1;

Q_SIGNALS:
    // 2 Strategy, 3 Tips, 4 Files; nothing for the Cheats view.
    void ViewChanged(long CurrentView);
    void RequestFileName(int DialogType, QString &sFilename, const QString &sDialogTitle);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowSelectedView();
    void ShowView(const QString &key);
    void StoreEdit();
    void showFieldText(const QString &key, const QString &text);
    void tbsTabs_BeforeClick();
    void tbsTabs_Click();
    void txtcode_LostFocus();
    void txtcode_GotFocus();
    void storeInto(const QString &key);
    void commit();
    void setIcon(const QString &key);
    void LayoutControls();
    void reportError(const KovaError &error, const QString &procedure);
    QMenu *editMenu();

    AppContext &m_ctx;
    CheatDocument m_document;
    std::shared_ptr<cheatdb::Database> m_db;
    std::shared_ptr<cheatdb::CCodeItem> m_record;
    std::shared_ptr<cheatdb::IDataObject> m_dataObject;
    QString m_shownKey;
    // The field whose text the box holds ("CODE", "NOTES", "USAGE"; empty
    // when it holds none), and that text as it was shown or last stored.
    QString m_boxKey;
    QString m_boxText;
    bool m_layingOut = false;
    // The box shows an export's text (SaveStrat, SaveTips), not the shown
    // tab's: it must never be stored into the record.
    bool m_exportShown = false;
    RichTextBox *m_temp = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_ownMenu = nullptr;
    QHash<QString, QIcon> m_icons;
};

} // namespace kova::details
