#pragma once
#include "details/ui/FileDetailsPane.h"

#include <functional>
#include <memory>

class QGroupBox;
class QMenu;
class QAction;
class QMimeData;
class QTreeWidget;
class QTreeWidgetItem;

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

// The files attached to one code item: a list with name, date added and size,
// adding (file dialog or files dropped from the file manager), exporting
// back to disk and deleting. It sits on the details editor's Files tab.
//
// File names are asked for through RequestFileName (DialogType 0 open,
// 1 save; sFilename the proposed name in and the chosen path out, empty when
// cancelled). The details editor re-raises it unchanged, and the database
// window answers it with GetFileName and the filter "All Files|*.*". The
// signal must reach its answer through direct connections only, since the
// name comes back in the reference.
class ctlFileDetails : public details::FileDetailsPane
{
    Q_OBJECT
public:
    explicit ctlFileDetails(AppContext &context, QWidget *parent = nullptr);

    void Initialise(std::shared_ptr<Database> db, std::shared_ptr<CCodeItem> item) override;
    void Terminate() override;

    // Called on the database window after each refresh: marks or unmarks
    // the editor's Files tab.
    std::function<void()> CheckTabs;
    std::function<void()> FixTabs;

    void AddFile();
    void AddCodeFile(const QString &path);
    void ExportFile();
    void DeleteFile();
    void RefreshFileList();
    void AutoSizeColumns(bool bAutoSizeLast);
    void AutoSizeLastColumn();
    // The width that shows a column's header and every cell whole.
    int ContentWidth(int column) const;

    // The list's events, public so they can be driven directly.
    void lvFiles_KeyUp(int KeyCode);
    // Pops up the menu for a click of a button other than the left one at
    // `pos` (in the list's viewport).
    void lvFiles_MouseUp(Qt::MouseButton Button, const QPoint &pos);
    void lvFiles_DblClick();
    void lvFiles_OLEDragDrop(const QMimeData *Data);

    // The size text of a file: digit groups, and empty for 0 bytes.
    static QString FormatSize(qint64 bytes);

    QGroupBox *fraFile;
    QTreeWidget *lvFiles;
    QMenu *mnuPopup;
    QAction *mnuAddFile;
    QAction *mnuExportFile;
    QAction *mnuDeleteFile;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString selectedId() const;
    void showError(const kova::KovaError &e, const QString &context);

    AppContext &m_ctx;
    std::shared_ptr<IDataObject> m_object;
    std::shared_ptr<CCodeItem> m_item;
    std::shared_ptr<Database> m_db;
};

} // namespace kova::cheatdb
