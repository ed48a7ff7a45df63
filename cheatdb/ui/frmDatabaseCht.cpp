// The database window's emulator cheat files (".cht"): import of files and
// folders (from the Data menu or dropped on the tree), export of a game or a
// folder of games, and the closing report.
#include "cheatdb/ChtImport.h"
#include "cheatdb/Database.h"
#include "cheatdb/TreeHistory.h"
#include "cheatdb/ui/CodeTreeWidget.h"
#include "cheatdb/ui/frmDatabase.h"
#include "common/AppContext.h"
#include "common/KovaError.h"
#include "common/Prompter.h"
#include "common/ui/CWaitCursor.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kova::cheatdb
{

namespace
{

// Brings emulator cheat files into the open database and writes them back out, from the window's
// Data menu or from files and folders dropped on the tree. Drops are screened by chtPaths;
// chtDragOver then highlights the target node, and chtDrop, like ImportChtFiles, hands the paths
// and the target's item id to ImportChtPaths. That method runs ImportCht under a window-modal
// progress dialog. When anything was added it records an undoable operation in m_history and
// refreshes the tree, and in every case it ends in ShowChtReport. ExportChtFile writes one file
// for a game node, or a folder of files for any other node.
const QString Caption = QStringLiteral("Emulator Cheat Files");

// The local files and folders of a drop that hold cheat files: a file ending
// in ".cht", or a folder (its files are told apart by their content).
QStringList chtPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    // All or nothing: one URL that is not a local .cht file or folder empties the result, so
    // dropping a.cht together with b.txt is refused as a whole. The suffix test ignores case, so
    // GAME.CHT passes.
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        const QFileInfo info(url.toLocalFile());
        if (info.isDir() ||
            (info.isFile() && info.suffix().compare(QLatin1String("cht"), Qt::CaseInsensitive) == 0))
            paths << info.absoluteFilePath();
        else
            return {}; // a drop of other files is none of ours
    }
    return paths;
}

} // namespace

// Handles only drags of cheat files; returning IgnoreAction lets tvCodeItems_OLEDragOver go on to
// test for an internal node drag. A drop is offered on a real node but not on the failure node or
// empty space, and the highlight follows the pointer.
Qt::DropAction frmDatabase::chtDragOver(const QMimeData *Data, const QPoint &pos)
{
    if (chtPaths(Data).isEmpty() || !m_db)
        return Qt::IgnoreAction;
    QTreeWidgetItem *H = tvCodeItems->itemAt(pos);
    if (!H || CodeTreeWidget::Key(H) == FailureNodeKey()) {
        tvCodeItems->SetDropHighlight(nullptr);
        return Qt::IgnoreAction;
    }
    tvCodeItems->SetDropHighlight(H);
    return Qt::CopyAction;
}

// Returns true only when it took the drop, so the caller falls back to node moves otherwise. The
// highlight is cleared before the target check so a refused drop leaves none behind. Dropped
// imports never match titles loosely (match is false), unlike the menu import, which asks.
bool frmDatabase::chtDrop(const QMimeData *Data, const QPoint &pos)
{
    const QStringList paths = chtPaths(Data);
    if (paths.isEmpty() || !m_db)
        return false;
    QTreeWidgetItem *T = tvCodeItems->itemAt(pos);
    tvCodeItems->SetDropHighlight(nullptr);
    if (!T || CodeTreeWidget::Key(T) == FailureNodeKey())
        return false;
    ImportChtPaths(paths, nodeItemId(T).toLongLong(), false);
    return true;
}

void frmDatabase::ImportChtFiles()
{
    QTreeWidgetItem *S = tvCodeItems->currentItem();
    if (!S || CodeTreeWidget::Key(S) == FailureNodeKey() || !m_db)
        return;
    // Yes picks a folder and No a single file; Cancel, or closing either chooser, leaves path
    // empty and ends here without importing.
    const Answer which = m_ctx.prompter->message(
        QStringLiteral("Import a whole folder of emulator cheat files, sub-folders included?\r\n\r\n"
                       "Yes: choose a folder.   No: choose one file."),
        Caption, Buttons::YesNoCancel, Icon::Question);
    QString path;
    if (which == Answer::Yes) {
        path = m_ctx.prompter->folderName(QStringLiteral("Import Emulator Cheat Files From Folder :"),
                                          m_dialogFolder);
    } else if (which == Answer::No) {
        QString name;
        QString filter = QStringLiteral("Emulator Cheat Files *.cht|*.cht|All Files *.*|*.*");
        path = GetFileName(0, name, QStringLiteral("Import Emulator Cheat File :"), filter);
    }
    if (path.isEmpty())
        return;
    // Asked only after a path was chosen; the answer becomes ChtImportOptions::match.
    const bool match =
        m_ctx.prompter->message(
            QStringLiteral("Put a file's cheats under an existing game whose title matches the "
                           "file's name (tags such as \"(USA)\", case and punctuation set "
                           "aside)?\r\n\r\nNo: only a game of exactly the file's name is "
                           "merged into."),
            Caption, Buttons::YesNo, Icon::Question) == Answer::Yes;
    ImportChtPaths({path}, nodeItemId(S).toLongLong(), match);
}

void frmDatabase::ImportChtPaths(const QStringList &paths, qint64 parentId, bool match)
{
    StoreLastEdit(); // the import refills the tree and the editor
    if (!m_db)
        return;
    // The range is 0..1 to begin with, and the callback widens it once the total is known. Auto
    // close and reset are off, so the dialog stays up, Cancel state included, until it is deleted
    // below.
    auto *progress = new QProgressDialog(QStringLiteral("Importing emulator cheat files...."),
                                         QStringLiteral("Cancel"), 0, 1, this);
    progress->setObjectName(QStringLiteral("dlgChtProgress"));
    progress->setWindowTitle(Caption);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    ChtImportOptions options;
    options.parentId = parentId;
    options.match = match;
    qint64 lastEvents = 0;
    // Captures progress and lastEvents by reference, so it may run only while ImportCht is on the
    // stack; the dialog is deleted right after. The range is kept at least 1: a total of 0 gives
    // 0..1 rather than an empty range, and done is clamped to it. It returns true until Cancel is
    // pressed.
    options.progress = [&](int done, int total, const QString &file) {
        if (progress->maximum() != qMax(1, total))
            progress->setMaximum(qMax(1, total));
        progress->setValue(qMin(done, progress->maximum()));
        // Often enough for the Cancel button, seldom enough to cost nothing.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The first call (done 0) always pumps events; after that there is at most one pass per 50
        // ms, e.g. calls at 0, 20 and 60 ms pump at 0 and 60 only.
        if (done == 0 || now - lastEvents >= 50) {
            lastEvents = now;
            if (!file.isEmpty())
                progress->setLabelText(QStringLiteral("Importing ") + QFileInfo(file).fileName());
            QCoreApplication::processEvents();
        }
        return !progress->wasCanceled();
    };
    ChtImportReport report;
    try {
        report = ImportCht(*m_db, paths, options);
    } catch (const KovaError &e) {
        // The dialog is deleted on both paths before any message box appears over the window.
        delete progress;
        showStandardError(*m_ctx.prompter, e, kovaContext(QStringLiteral("ImportChtFiles")));
        return;
    }
    delete progress;
    // When nothing was added there is no undo entry and no refresh, but the report is still shown.
    if (report.itemsAdded > 0) {
        // The undo entry is named after the single path, or counts the files read, e.g. "12 cheat
        // files".
        const QString name = paths.size() == 1 ? QFileInfo(paths.first()).fileName()
                                               : QStringLiteral("%1 cheat files").arg(report.filesRead);
        m_history.push(ChtImportOperation(report, name));
        historyChanged();
        // One file: its game; several: the node they came in below.
        RefreshTree(report.placements.size() == 1 ? report.placements.first().gameId : parentId);
    }
    ShowChtReport(report.text());
}

// Shows the report in a modeless read-only dialog that deletes itself on close, so the import
// returns at once. Its size is 9 by 5.5 logical inches: 864 by 528 pixels at 96 dpi.
void frmDatabase::ShowChtReport(const QString &text)
{
    auto *dlg = new QDialog(this);
    dlg->setObjectName(QStringLiteral("frmChtReport"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(Caption + QStringLiteral(" - Import Report"));
    auto *layout = new QVBoxLayout(dlg);
    auto *txt = new QPlainTextEdit(dlg);
    txt->setObjectName(QStringLiteral("txtReport"));
    txt->setReadOnly(true);
    txt->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txt->setPlainText(text);
    layout->addWidget(txt);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dlg);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    layout->addWidget(buttons);
    dlg->resize(qRound(logicalDpiX() * 9.0), qRound(logicalDpiY() * 5.5));
    dlg->show();
    dlg->raise();
}

void frmDatabase::ExportChtFile()
{
    StoreLastEdit(); // the export holds what was typed last
    QTreeWidgetItem *S = tvCodeItems->currentItem();
    if (!S || CodeTreeWidget::Key(S) == FailureNodeKey() || !m_db)
        return;
    // The root maps to id 0, which is never treated as a game, so exporting from the root always
    // asks for a folder.
    const qint64 id = nodeItemId(S).toLongLong();
    try {
        // IsChtGame reads the database, so it sits inside the try together with the export.
        const bool game = id != 0 && IsChtGame(*m_db, id);
        QString target;
        if (game) {
            // The node's tree label, passed through ChtFileName, is offered as the file name.
            QString name = ChtFileName(S->text(0));
            QString filter = QStringLiteral("Emulator Cheat Files *.cht|*.cht");
            target = GetFileName(1, name, QStringLiteral("Export Emulator Cheat File :"), filter);
        } else {
            target = m_ctx.prompter->folderName(
                QStringLiteral("Export Emulator Cheat Files To Folder (one file per game) :"),
                m_dialogFolder);
        }
        if (target.isEmpty())
            return;
        ChtExportReport written;
        {
            // The wait cursor is scoped to the export alone, so it is gone before the summary box
            // opens.
            CWaitCursor wait;
            written = ExportCht(*m_db, id, target);
        }
        QString text = QStringLiteral("Wrote %1 emulator cheat file(s) with %2 entries.")
                           .arg(written.files.size())
                           .arg(written.entries);
        // When no file was written, the summary shows a warning icon; leftOut names what held no
        // games.
        if (!written.leftOut.isEmpty())
            text +=
                QStringLiteral("\r\n\r\nLeft out (no games): ") + written.leftOut.join(QStringLiteral(", "));
        m_ctx.prompter->message(text, Caption, Buttons::Ok,
                                written.files.isEmpty() ? Icon::Exclamation : Icon::Information);
    } catch (const KovaError &e) {
        showStandardError(*m_ctx.prompter, e, kovaContext(QStringLiteral("ExportChtFile")));
    }
}

} // namespace kova::cheatdb
