/*
 * Implements the placeholder pane for the Files tab: a centred notice that attached files are
 * unavailable. It only holds on to the database and item it is given until Terminate releases
 * them.
 */
#include "details/ui/FileDetailsPane.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kova::details
{

PlaceholderFileDetails::PlaceholderFileDetails(QWidget *parent) : FileDetailsPane(parent)
{
    setObjectName(QStringLiteral("ctlFileDetails1"));
    setAutoFillBackground(true);
    auto *label = new QLabel(tr("Attached files are not available in this version."), this);
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

void PlaceholderFileDetails::Initialise(std::shared_ptr<cheatdb::Database> db,
                                        std::shared_ptr<cheatdb::CCodeItem> item)
{
    m_db = std::move(db);
    m_item = std::move(item);
}

void PlaceholderFileDetails::Terminate()
{
    m_item.reset();
    m_db.reset();
}

} // namespace kova::details
