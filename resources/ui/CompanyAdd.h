#pragma once
#include <QWidget>
#include <array>
#include <memory>

class QLineEdit;

namespace kova
{
struct AppContext;
class INIFunctions;
} // namespace kova

namespace kova::resources
{

class frmCompany;

// The modeless dialog that adds (or replaces) a company in "Companys.ini".
class CompanyAdd : public QWidget
{
    Q_OBJECT
public:
    CompanyAdd(AppContext &ctx, frmCompany &owner, QWidget *parent = nullptr);
    ~CompanyAdd() override;

    QString targetFile() const { return m_file; }
    // "&Add Now!": writes the keys in order, reloads the company list, closes.
    void AddNow();
    void Cancel();

private:
    AppContext &m_ctx;
    frmCompany &m_owner;
    std::unique_ptr<INIFunctions> m_ini;
    QString m_file;

    QLineEdit *m_name, *m_www, *m_ftp, *m_phone, *m_fax, *m_bbs, *m_games, *m_other;
    std::array<QLineEdit *, 3> m_address;
    std::array<QLineEdit *, 7> m_email;
};

} // namespace kova::resources
