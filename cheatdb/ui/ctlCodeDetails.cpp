/*
 * Shows one code record as a bold heading (its description) over its code in a read-only text box,
 * on black. Initialise keeps the database and record it is given and fills both widgets from the
 * record. ThisDoesNotExist replaces only the text with the fixed no-database message. Terminate
 * releases both shared pointers and leaves whatever is shown on screen.
 */
#include "ctlCodeDetails.h"
#include "CCodeItem.h"
#include "Database.h"

#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kova::cheatdb
{

ctlCodeDetails::ctlCodeDetails(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ctlCodeItemDetails"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(8.25);
    f.setBold(true);
    Label1->setFont(f);
    Label1->setStyleSheet(QStringLiteral("color: palette(highlighted-text); background: black;"));
    txtcode = new QTextEdit(this);
    txtcode->setObjectName(QStringLiteral("txtcode"));
    txtcode->setReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Label1);
    layout->addWidget(txtcode, 1);
}

QString ctlCodeDetails::NoDatabaseText()
{
    return QStringLiteral("There is no database for this system. Please \r\n"
                          "Download them using the cheat downloader on the left");
}

void ctlCodeDetails::Initialise(std::shared_ptr<Database> oDB, std::shared_ptr<CCodeItem> oCodeObject)
{
    m_db = std::move(oDB);
    // A record is kept only together with its database: a null oDB empties the view even when a
    // record is passed.
    m_record = m_db ? std::move(oCodeObject) : nullptr;
    if (!m_record) {
        Label1->clear();
        txtcode->clear();
        return;
    }
    Label1->setText(m_record->Description());
    txtcode->setPlainText(m_record->code());
}

void ctlCodeDetails::ThisDoesNotExist()
{
    // The heading keeps whatever it showed before.
    txtcode->setPlainText(NoDatabaseText());
}

void ctlCodeDetails::Terminate()
{
    m_record.reset();
    m_db.reset();
}

QString ctlCodeDetails::text() const
{
    return txtcode->toPlainText();
}

QString ctlCodeDetails::heading() const
{
    return Label1->text();
}

} // namespace kova::cheatdb
