#pragma once
#include <QWidget>
#include <memory>

namespace kova::cheatdb
{
class Database;
class CCodeItem;
} // namespace kova::cheatdb

namespace kova::details
{

// What the details editor needs of the attached-files pane on its Files tab.
// The real pane (the item's files, add, export, delete) derives from this and
// is handed to ctlCodeDetails::setFileDetails; until then a placeholder shows.
class FileDetailsPane : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Shows the item's files.
    virtual void Initialise(std::shared_ptr<cheatdb::Database> db,
                            std::shared_ptr<cheatdb::CCodeItem> item) = 0;
    // Clears the list and releases the item and the database.
    virtual void Terminate() = 0;

Q_SIGNALS:
    // DialogType 0 open, 1 save; sFilename: the proposed name in, the chosen
    // path out (empty when cancelled).
    void RequestFileName(int DialogType, QString &sFilename, const QString &sDialogTitle);
};

// Stands on the Files tab until the attached-files pane is built.
class PlaceholderFileDetails : public FileDetailsPane
{
    Q_OBJECT
public:
    explicit PlaceholderFileDetails(QWidget *parent = nullptr);
    void Initialise(std::shared_ptr<cheatdb::Database> db, std::shared_ptr<cheatdb::CCodeItem> item) override;
    void Terminate() override;

    std::shared_ptr<cheatdb::CCodeItem> item() const { return m_item; }

private:
    std::shared_ptr<cheatdb::Database> m_db;
    std::shared_ptr<cheatdb::CCodeItem> m_item;
};

} // namespace kova::details
