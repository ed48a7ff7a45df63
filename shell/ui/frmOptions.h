#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;

namespace kova
{
struct AppContext;
class FolderBrowser;
} // namespace kova

namespace kova::shell
{

// The settings dialog. It is made hidden at start-up and lives for the whole
// run; its controls are the live options (kept in step with
// AppContext::options as they change) and are stored on OK.
class frmOptions : public QDialog
{
    Q_OBJECT
public:
    explicit frmOptions(AppContext &context, QWidget *parent = nullptr);

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdDefault_Click();
    void tbsOptions_Click();

    // The two fixed blocks of generated pages (not stored).
    QString creditBlock() const;  // Text2
    QString closingBlock() const; // Text1
    // Sets the nickname box (the chat window does when the nickname changes).
    void setNickName(const QString &nick);

protected:
    // Other windows change live options too (the folders on a first run, the
    // chat nickname): the controls show them again whenever the dialog opens.
    void showEvent(QShowEvent *event) override;

private:
    void loadFromStore();
    void showOptions();
    void wireLiveUpdates();
    // A password typed on the chat tab goes to the desktop's secret store.
    void storeChatPassword();
    QCheckBox *check(const QString &name, const QString &caption, QWidget *parent);

    AppContext &m_context;
    QTabBar *m_tabs;
    QStackedWidget *m_frames;
    QCheckBox *m_lastSystem, *m_compact, *m_repair, *m_sort, *m_detectUrl;
    QCheckBox *m_loadMusic, *m_playMusic, *m_autoLoad, *m_autoSave;
    QRadioButton *m_exact, *m_firstMatching;
    QComboBox *m_server;
    QLineEdit *m_port, *m_nick, *m_email;
    QCheckBox *m_useTls;
    QComboBox *m_encoding;
    QSpinBox *m_history;
    QSpinBox *m_attempts;
    QCheckBox *m_rejoin, *m_plainLogin;
    QLineEdit *m_account, *m_password;
    QPushButton *m_forgetCertificates;
    QPlainTextEdit *m_html, *m_text1, *m_text2;
    FolderBrowser *m_dataFiles, *m_cheatFiles, *m_reviews, *m_cheatDatabases, *m_companys;
    QPushButton *m_ok, *m_cancel, *m_default;
    bool m_loading = false;
};

} // namespace kova::shell
