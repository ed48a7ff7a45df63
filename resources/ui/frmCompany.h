#pragma once
#include "resources/CompanyFile.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kova
{
struct AppContext;
class INIFunctions;
} // namespace kova

namespace kova::resources
{

class CompanyAdd;
class LinkLabel;

// The game companies window: the sorted company list and the chosen
// company's support contacts, whose web, FTP and mail entries open on click.
class frmCompany : public QWidget
{
    Q_OBJECT
public:
    explicit frmCompany(AppContext &ctx, QWidget *parent = nullptr);
    ~frmCompany() override;

    // (Re)loads the list from "Companys.ini" in the companies folder.
    void Activate();
    void OpenINI(const QString &sFile);
    void ShowCompany(const QString &sName);
    void AddCompanyClick();

    // Link clicks: the home page unchanged, "ftp://" + host, "mailto:" + address.
    void HomePageClick();
    void FtpClick();
    void EmailClick(int index);

    QString companyFile() const { return m_companyFile; }
    CompanyAdd *addDialog() const { return m_addDialog; }

    // The window has one fixed size; a sub-window sized to fit gets exactly it.
    QSize sizeHint() const override { return minimumSize(); }

    void GotFocus();
    void LostFocus();

Q_SIGNALS:
    void FixMenu(const QString &mode);

private:
    void open(const QString &target);

    AppContext &m_ctx;
    std::unique_ptr<INIFunctions> m_ini;
    QString m_companyFile;
    QStringList m_sections;
    bool m_shown = false;
    Company m_company;
    QPointer<CompanyAdd> m_addDialog;

    QListWidget *m_list;
    QPushButton *m_add;
    LinkLabel *m_www, *m_ftp;
    QLabel *m_phone, *m_fax, *m_bbs;
    QPlainTextEdit *m_address, *m_games, *m_other;
    std::array<LinkLabel *, 7> m_email;
};

} // namespace kova::resources
