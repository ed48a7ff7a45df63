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

    // The database shown (asked again at every refresh, so another system
    // chosen in the database window shows its own trash).
    std::function<std::shared_ptr<Database>()> CurrentDatabase;
    // Told after a restore, with the item to show (its top item).
    std::function<void(qint64 itemId)> Restored;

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
};

} // namespace kova::cheatdb
