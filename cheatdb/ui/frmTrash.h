#pragma once
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace kova
{
struct AppContext;
}

namespace kova::cheatdb
{

class Database;

// The trash of the open database: the deleted subtrees and files, newest
// first, with when, what and how many; Restore, Delete for good, Empty.
class frmTrash : public QWidget
{
    Q_OBJECT
public:
    frmTrash(AppContext &context, QWidget *parent = nullptr);

    // The database whose trash is listed, and the name the title gives it.
    // Every button acts on this database and no other; the database window
    // hands over the next one when it shows another system or file.
    void setDatabase(std::shared_ptr<Database> db, const QString &name);
    std::shared_ptr<Database> database() const { return m_db; }
    // Told after a restore, with the database and the item to show (its top
    // item).
    std::function<void(const std::shared_ptr<Database> &db, qint64 itemId)> Restored;

    // Lists the trash as the database holds it now, the selected entry kept
    // selected while it is there.
    void RefreshList();
    void Restore_Click();
    void DeleteForGood_Click();
    void Empty_Click();

    QTreeWidget *lvTrash;
    QPushButton *cmdRestore;
    QPushButton *cmdDeleteForGood;
    QPushButton *cmdEmpty;
    QSpinBox *txtOlderThan;
    QPushButton *cmdClose;
    QLabel *lblSummary;

protected:
    void showEvent(QShowEvent *event) override;

private:
    qint64 selectedEntry() const;
    void updateButtons();
    AppContext &m_ctx;
    std::shared_ptr<Database> m_db;
    QString m_name;
};

} // namespace kova::cheatdb
