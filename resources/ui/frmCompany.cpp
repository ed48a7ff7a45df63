/*
 * Shows the companies listed in an INI file and the chosen company's support contacts, whose web,
 * FTP and mail labels open through the shell. Activate builds the file path; OpenINI reads the
 * section names into m_sections; CopyList fills the list. Picking a list item calls ShowCompany,
 * which loads m_company and sets m_shown, and the click handlers read both of them. The add button
 * replaces any earlier CompanyAdd dialog with a new one. Each focus change clears the two
 * active-document flags in the shared AppContext.
 */
#include "resources/ui/frmCompany.h"

#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/INIFunctions.h"
#include "common/Prompter.h"
#include "common/Shell.h"
#include "common/ui/CWaitCursor.h"
#include "resources/ReviewFile.h"
#include "resources/ui/CompanyAdd.h"
#include "resources/ui/ResourcesUi.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kova::resources
{

namespace
{
// Builds one of the three short, frameless text fields. Each field gets an object name so the
// stylesheet's "#fraSupportInfo QPlainTextEdit" rule can reach it.
QPlainTextEdit *box(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPlainTextEdit(text, parent);
    b->setObjectName(name);
    b->setFrameShape(QFrame::NoFrame);
    b->setMaximumHeight(60);
    // A form field: Tab goes on to the next one.
    b->setTabChangesFocus(true);
    return b;
}
} // namespace

frmCompany::frmCompany(AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_ini(std::make_unique<INIFunctions>(*ctx.prompter))
{
    setObjectName(QStringLiteral("frmCompany"));
    setWindowTitle(QStringLiteral("Game Company's"));
    // Scoped by name so the dialog, a child window of this one, keeps the
    // ordinary look.
    setAttribute(Qt::WA_StyledBackground);
    // The selectors match the object names set below ("frmCompany", "fraSupportInfo",
    // "lstCompanys"), so renaming any of those widgets drops its black-and-white styling.
    setStyleSheet(QStringLiteral(
        "#frmCompany { background: black; }"
        "#fraSupportInfo { background: black; color: white; border: 1px solid gray; margin-top: 1.2em; }"
        "#fraSupportInfo::title { subcontrol-origin: margin; left: 8px; color: white; }"
        "#fraSupportInfo QLabel { color: white; }"
        "#fraSupportInfo QPlainTextEdit, #lstCompanys { background: black; color: white; }"));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstCompanys"));
    m_list->setAccessibleName(QStringLiteral("Companies"));
    m_add = new QPushButton(QStringLiteral("Add company"), this);
    m_add->setObjectName(QStringLiteral("cmdAddCompany"));
    auto *left = new QVBoxLayout;
    left->addWidget(m_list, 1);
    left->addWidget(m_add);

    auto *frame = new QGroupBox(QStringLiteral("Support Info"), this);
    frame->setObjectName(QStringLiteral("fraSupportInfo"));
    auto *g = new QGridLayout(frame);
    m_www = new LinkLabel(QStringLiteral("Hyperlink1"), frame);
    m_www->setObjectName(QStringLiteral("lblWWW"));
    m_ftp = new LinkLabel(QStringLiteral("FTP Site"), frame);
    m_ftp->setObjectName(QStringLiteral("lblFTP"));
    m_phone = new QLabel(QStringLiteral("Telephone"), frame);
    m_phone->setObjectName(QStringLiteral("lblTelephone"));
    m_fax = new QLabel(QStringLiteral("Fax Number"), frame);
    m_fax->setObjectName(QStringLiteral("lblFax"));
    m_bbs = new QLabel(QStringLiteral("BBS Number"), frame);
    m_bbs->setObjectName(QStringLiteral("lblBBS"));
    // r is the next free grid row. The five contact rows take rows 0 to 4. After that, each
    // heading and field spans both columns: Address is on rows 5 and 6, Games Made on 7 and 8, and
    // Other Info on 9 and 10. The Email Addresses heading is on row 11 and the seven mail labels
    // are on rows 12 to 18.
    int r = 0;
    const std::pair<const char *, QLabel *> rows[] = {{"Homepage:", m_www},
                                                      {"FTP Site:", m_ftp},
                                                      {"Telephone:", m_phone},
                                                      {"Fax:", m_fax},
                                                      {"BBS:", m_bbs}};
    for (const auto &[text, label] : rows) {
        g->addWidget(heading(QString::fromLatin1(text), frame), r, 0);
        g->addWidget(label, r++, 1);
    }
    m_address = box(QStringLiteral("txtAddress"), QStringLiteral("Line 1\nLine 2\nLine 3"), frame);
    m_games = box(QStringLiteral("txtGames"), QStringLiteral("A List\nOf Games"), frame);
    m_other = box(QStringLiteral("txtOther"), QStringLiteral("Other Info"), frame);
    g->addWidget(heading(QStringLiteral("Address:"), frame), r++, 0, 1, 2);
    g->addWidget(m_address, r++, 0, 1, 2);
    g->addWidget(heading(QStringLiteral("Games Made:"), frame), r++, 0, 1, 2);
    g->addWidget(m_games, r++, 0, 1, 2);
    g->addWidget(heading(QStringLiteral("Other Info:"), frame), r++, 0, 1, 2);
    g->addWidget(m_other, r++, 0, 1, 2);
    g->addWidget(heading(QStringLiteral("Email Addresses:"), frame), r++, 0, 1, 2);
    for (int i = 0; i < 7; ++i) {
        m_email[i] = new LinkLabel(QStringLiteral("Email%1").arg(i + 1), frame);
        m_email[i]->setObjectName(QStringLiteral("lblEmail%1").arg(i + 1));
        g->addWidget(m_email[i], r++, 0, 1, 2);
        // i is captured by value, so each mail label reports its own index, 0 to 6, to EmailClick.
        connect(m_email[i], &LinkLabel::clicked, this, [this, i] { EmailClick(i); });
    }
    g->setColumnStretch(1, 1);

    auto *main = new QHBoxLayout(this);
    main->addLayout(left);
    main->addWidget(frame, 1);
    // This fixed size is also what sizeHint reports, because it returns minimumSize.
    setFixedSize(640, 600);

    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        // currentItemChanged can deliver a null item, for example when the list is cleared, so
        // only a real item is shown.
        if (item)
            ShowCompany(item->text());
    });
    connect(m_add, &QPushButton::clicked, this, &frmCompany::AddCompanyClick);
    connect(m_www, &LinkLabel::clicked, this, &frmCompany::HomePageClick);
    connect(m_ftp, &LinkLabel::clicked, this, &frmCompany::FtpClick);
    new ChildFocusWatcher(
        this, [this] { GotFocus(); }, [this] { LostFocus(); });
}

frmCompany::~frmCompany()
{
    // m_addDialog is a QPointer. If the dialog has already been destroyed, the pointer is null and
    // this delete does nothing.
    delete m_addDialog;
}

void frmCompany::Activate()
{
    // Reloading replaces m_sections and refills the list. A company that is already shown stays on
    // screen until another item is picked.
    OpenINI(AppPaths::join(companysFolder(m_ctx), QString::fromLatin1(CompanyFileName)));
    CopyList(this, *m_ctx.prompter, m_sections, m_list);
}

void frmCompany::OpenINI(const QString &sFile)
{
    // The wait cursor lasts until OpenINI returns, which covers the file read.
    CWaitCursor wait;
    m_companyFile = sFile;
    m_sections = sectionNames(*m_ini, sFile);
}

void frmCompany::ShowCompany(const QString &sName)
{
    m_company = readCompany(*m_ini, m_companyFile, sName);
    // From here on the labels hold real entries rather than their design texts. The click handlers
    // use this flag to tell the two apart.
    m_shown = true;
    m_www->setText(m_company.WWW);
    m_ftp->setText(m_company.FTP);
    m_phone->setText(m_company.Telephone);
    m_fax->setText(m_company.Fax);
    m_bbs->setText(m_company.BBS);
    // The address comes from the Company record with CR LF pairs. Each pair becomes one line
    // break, so "a\r\nb" shows as two lines.
    m_address->setPlainText(m_company.addressText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_games->setPlainText(m_company.Games);
    m_other->setPlainText(m_company.Other);
    for (int i = 0; i < 7; ++i)
        m_email[i]->setText(m_company.Email[i]);
}

void frmCompany::open(const QString &target)
{
    // The busy cursor stays up only while the shell hands the target off.
    CWaitCursor wait;
    m_ctx.shell->openLink(target);
}

// Before a company is chosen the links hold their design texts, and an unset
// entry holds nothing: neither is anything to open.
void frmCompany::HomePageClick()
{
    if (m_shown && !m_company.WWW.isEmpty())
        open(m_company.homePageTarget());
}

void frmCompany::FtpClick()
{
    if (m_shown && !m_company.FTP.isEmpty())
        open(m_company.ftpTarget());
}

void frmCompany::EmailClick(int index)
{
    // The bound 0 to 6 matches the seven-entry m_email array, so a bad index reads no Email entry.
    if (m_shown && index >= 0 && index < 7 && !m_company.Email[index].isEmpty())
        open(m_company.emailTarget(index));
}

void frmCompany::AddCompanyClick()
{
    // Deleting the old dialog first keeps at most one add dialog open. A second click discards
    // whatever was typed into the first one.
    delete m_addDialog;
    m_addDialog = new CompanyAdd(m_ctx, *this, this);
    // The dialog is positioned over this window before it becomes visible.
    centreOver(m_addDialog, this);
    m_addDialog->show();
}

void frmCompany::GotFocus()
{
    // Neither the database window nor the cheat files window counts as active while this one has
    // focus. "Other" is one of the modes menuVisibility handles, and it hides both the print/edit
    // and the database-only entries.
    m_ctx.DatabaseIsActiveDocument = false;
    m_ctx.CheatFilesIsActiveDocument = false;
    Q_EMIT FixMenu(QStringLiteral("Other"));
}

void frmCompany::LostFocus()
{
    // Only the flags are cleared here. The menu is left in whatever mode the next focused window
    // sets.
    m_ctx.DatabaseIsActiveDocument = false;
    m_ctx.CheatFilesIsActiveDocument = false;
}

} // namespace kova::resources
