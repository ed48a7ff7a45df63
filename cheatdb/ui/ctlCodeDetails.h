#pragma once
#include <QWidget>
#include <memory>

class QLabel;
class QTextEdit;

namespace kova::cheatdb
{

class Database;
class CCodeItem;

// The details editor beside the tree, reduced to what the database window
// needs of it for now: show an item's description and cheat text, an empty
// state, and the "no database" text.
class ctlCodeDetails : public QWidget
{
    Q_OBJECT
public:
    explicit ctlCodeDetails(QWidget *parent = nullptr);

    // Shows the record of that database, or the empty state when either is none.
    void Initialise(std::shared_ptr<Database> oDB, std::shared_ptr<CCodeItem> oCodeObject);
    void ThisDoesNotExist();
    void Terminate();
    void CheckTabs() {}
    void CheckLinks() {}

    std::shared_ptr<Database> database() const { return m_db; }
    std::shared_ptr<CCodeItem> currentRecord() const { return m_record; }
    QString text() const;
    QString heading() const;

    static QString NoDatabaseText();

private:
    QLabel *Label1;
    QTextEdit *txtcode;
    std::shared_ptr<Database> m_db;
    std::shared_ptr<CCodeItem> m_record;
};

} // namespace kova::cheatdb
