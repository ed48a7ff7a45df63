/*
 * A modeless dialog that collects one company's details into a Company record and writes it under
 * the entered name to the companies INI file. It then has the owning frmCompany reload and closes
 * itself. The target path is fixed once, in the constructor, from companysFolder and
 * CompanyFileName, so changing the folder option later does not move an open dialog's file. The
 * dialog deletes itself when closed by Add, Cancel or Escape, and it holds the context and owner
 * by reference, so both must outlive it. An empty path or a failed write shows error 75 and leaves
 * the dialog open.
 */
#include "resources/ui/CompanyAdd.h"

#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/INIFunctions.h"
#include "common/KovaError.h"
#include "common/Prompter.h"
#include "common/ui/StandardKeys.h"
#include "resources/CompanyFile.h"
#include "resources/ui/ResourcesUi.h"
#include "resources/ui/frmCompany.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kova::resources
{

namespace
{
// Each field gets an object name, so code can look it up with findChild under that name.
QLineEdit *edit(const QString &name, const QString &text, QWidget *parent)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}
} // namespace

// INIFunctions is built from *ctx.prompter, so the context's prompter must already be set when the
// dialog is constructed.
CompanyAdd::CompanyAdd(AppContext &ctx, frmCompany &owner, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_ctx(ctx), m_owner(owner),
      m_ini(std::make_unique<INIFunctions>(*ctx.prompter)),
      m_file(AppPaths::join(companysFolder(ctx), QString::fromLatin1(CompanyFileName)))
{
    setObjectName(QStringLiteral("CompanyAdd"));
    setWindowTitle(QStringLiteral("Add Company"));
    addEscapeToClose(this);
    // Every way of closing destroys the widget, so a pointer to the dialog kept elsewhere is
    // dangling after close().
    setAttribute(Qt::WA_DeleteOnClose);

    auto *frame = new QGroupBox(QStringLiteral("Edit Company's"), this);
    auto *g = new QGridLayout(frame);
    int r = 0;
    // Puts the label in column 0 and the edit in column 1, then advances r, so the rows appear in
    // the order of the calls.
    auto row = [&](const char *label, QLineEdit *e) {
        g->addWidget(new QLabel(QString::fromLatin1(label), frame), r, 0);
        g->addWidget(e, r++, 1);
    };
    // Name, homepage, FTP, games and other info start with prompt text, and AddNow writes that
    // text as is if the user leaves it unchanged.
    m_name = edit(QStringLiteral("txtCompanyName"), QStringLiteral("Company Name Here"), frame);
    m_www = edit(QStringLiteral("txtWWW"), QStringLiteral("http://"), frame);
    m_ftp = edit(QStringLiteral("txtFTP"), QStringLiteral("ftp."), frame);
    m_phone = edit(QStringLiteral("txtTelephone"), QString(), frame);
    m_fax = edit(QStringLiteral("txtFax"), QString(), frame);
    m_bbs = edit(QStringLiteral("txtBBS"), QString(), frame);
    row("Company Name:", m_name);
    row("Homepage:", m_www);
    row("FTP Site:", m_ftp);
    row("Telephone:", m_phone);
    row("Fax:", m_fax);
    row("BBS:", m_bbs);
    // Full-width items take one row and span both columns (row span 1, column span 2).
    g->addWidget(new QLabel(QStringLiteral("Address:"), frame), r++, 0, 1, 2);
    for (int i = 0; i < 3; ++i) {
        m_address[i] =
            edit(QStringLiteral("txtAddress%1").arg(i + 1), QStringLiteral("Line %1").arg(i + 1), frame);
        g->addWidget(m_address[i], r++, 0, 1, 2);
    }
    g->addWidget(new QLabel(QStringLiteral("Games Made:"), frame), r++, 0, 1, 2);
    m_games = edit(QStringLiteral("txtGames"), QStringLiteral("List of games, are here."), frame);
    g->addWidget(m_games, r++, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Other Info:"), frame), r++, 0, 1, 2);
    m_other = edit(QStringLiteral("txtOther"), QStringLiteral("Other Info"), frame);
    g->addWidget(m_other, r++, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Email Addresses:"), frame), r++, 0, 1, 2);
    auto *mails = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        m_email[i] = edit(QStringLiteral("txtEmail%1").arg(i + 1), QString(), frame);
        // The seven boxes fill two columns, with row i / 2 and column i % 2, so the seventh (i =
        // 6) sits alone at row 3, column 0.
        mails->addWidget(m_email[i], i / 2, i % 2);
    }
    g->addLayout(mails, r++, 0, 1, 2);

    auto *add = new QPushButton(QStringLiteral("&Add Now!"), this);
    add->setObjectName(QStringLiteral("cmdAddNow"));
    add->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(cancel);
    auto *main = new QVBoxLayout(this);
    main->addWidget(frame);
    main->addLayout(buttons);
    // The width is at least 460 and the height comes from the layout's hint; the fixed size keeps
    // the user from resizing the dialog.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));

    connect(add, &QPushButton::clicked, this, &CompanyAdd::AddNow);
    connect(cancel, &QPushButton::clicked, this, &CompanyAdd::Cancel);
}

CompanyAdd::~CompanyAdd() = default;

void CompanyAdd::AddNow()
{
    // The company name is not part of the record; it is passed to writeCompany as a separate
    // argument.
    Company c;
    c.WWW = m_www->text();
    c.FTP = m_ftp->text();
    c.Telephone = m_phone->text();
    c.Fax = m_fax->text();
    c.BBS = m_bbs->text();
    for (int i = 0; i < 3; ++i)
        c.Address[i] = m_address[i]->text();
    c.Games = m_games->text();
    c.Other = m_other->text();
    for (int i = 0; i < 7; ++i)
        c.Email[i] = m_email[i]->text();
    // An empty path short-circuits, so writeCompany is never called with it and the same error is
    // shown.
    if (m_file.isEmpty() || !writeCompany(*m_ini, m_file, m_name->text(), c)) {
        showStandardError(
            *m_ctx.prompter,
            KovaError(75, QStringLiteral("Path/File access error: ") + m_file, QStringLiteral("CompanyAdd")),
            QStringLiteral(" KOVA::CompanyADD::addcomp"), appTitle());
        return;
    }
    // The owner reloads only after a successful write, and close() then deletes this dialog.
    m_owner.Activate();
    close();
}

void CompanyAdd::Cancel()
{
    close();
}

} // namespace kova::resources
