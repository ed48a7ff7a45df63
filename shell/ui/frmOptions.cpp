/*
 * Provides the settings dialog: a tab bar over a stack of four pages whose widgets write straight
 * into the shared LiveOptions in the context as the user edits them. The constructor builds the
 * pages, fills the widgets from the settings store with loadFromStore, and only then connects the
 * live updates. Each later show refills the widgets from the options with m_loading set. OK saves
 * the options and hands the chat password to the secret store before checking the chat fields,
 * while Cancel only hides the dialog. Texts are held with CR LF line breaks and converted to and
 * from the boxes' plain line feeds.
 */
#include "shell/ui/frmOptions.h"

#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/INIFunctions.h"
#include "common/Prompter.h"
#include "common/SettingsStore.h"
#include "common/ui/FolderBrowser.h"
#include "common/ui/SecretStore.h"
#include "shell/OptionsStore.h"
#include "shell/ShellTexts.h"
#include "shell/ui/ShellArt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace kova::shell
{

namespace
{
// The boxes hold "\n" line breaks; the program's texts use CR LF.
QString boxText(const QString &crlf)
{
    QString t = crlf;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}
QString crlfText(const QString &box)
{
    QString t = box;
    // Normalising first keeps existing CR LF pairs from doubling: "a\r\nb\nc" becomes "a\nb\nc"
    // and then "a\r\nb\r\nc".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

// Runs f and swallows any exception it throws, so a failing store or file read leaves the dialog
// working with what it already has.
template <typename F> void skipOnFailure(F f)
{
    try {
        f();
    } catch (...) {
    }
}
} // namespace

QCheckBox *frmOptions::check(const QString &name, const QString &caption, QWidget *parent)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

frmOptions::frmOptions(AppContext &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("KOVA Settings"));
    setWindowIcon(ShellArt::programIcon());
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(8);
    setFont(f);

    auto *outer = new QVBoxLayout(this);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tbsOptions"));
    // The tabs are added in the same order as the pages below, since tbsOptions_Click shows the
    // page with the tab's index.
    for (const QString &t : {QStringLiteral("General"), QStringLiteral("Chat"),
                             QStringLiteral("HTML Formatting"), QStringLiteral("Directories")})
        m_tabs->addTab(t);
    m_tabs->setDrawBase(false);
    m_frames = new QStackedWidget(this);
    m_frames->setObjectName(QStringLiteral("fraOptions"));
    m_frames->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(m_tabs);
    outer->addWidget(m_frames, 1);

    // General
    auto *general = new QWidget;
    general->setObjectName(QStringLiteral("Frame1"));
    auto *gGrid = new QGridLayout(general);
    auto *gen = new QGroupBox(QStringLiteral("General Settings"), general);
    auto *genCol = new QVBoxLayout(gen);
    m_lastSystem = check(QStringLiteral("LastSystem"), QStringLiteral("Save Last Viewed System"), gen);
    m_compact = check(QStringLiteral("CompactData"), QStringLiteral("Compact Database On Exit"), gen);
    m_repair =
        check(QStringLiteral("RepairData"), QStringLiteral("Automatically Repair Corupted Databases"), gen);
    m_sort =
        check(QStringLiteral("Sort"), QStringLiteral("Show newer cheats first (In Cheat Database)"), gen);
    m_detectUrl = check(QStringLiteral("DetectUrl"), QStringLiteral("Detect Urls"), gen);
    for (QCheckBox *c : {m_lastSystem, m_compact, m_repair, m_sort, m_detectUrl})
        genCol->addWidget(c);
    genCol->addStretch(1);
    auto *music = new QGroupBox(QStringLiteral("Music Player"), general);
    auto *musicCol = new QVBoxLayout(music);
    m_loadMusic = check(QStringLiteral("LoadMusic"), QStringLiteral("Load Music Player at startup"), music);
    m_playMusic = check(QStringLiteral("PlayMusic"), QStringLiteral("Start playing music right away"), music);
    m_autoLoad = check(QStringLiteral("AutoLoadPls"), QStringLiteral("Automatically load playlist"), music);
    m_autoSave = check(QStringLiteral("AutoSavePls"), QStringLiteral("Automatically save playlist"), music);
    for (QCheckBox *c : {m_loadMusic, m_playMusic, m_autoLoad, m_autoSave})
        musicCol->addWidget(c);
    musicCol->addStretch(1);
    auto *search = new QGroupBox(QStringLiteral("How to search"), general);
    auto *searchCol = new QVBoxLayout(search);
    m_exact = new QRadioButton(QStringLiteral("Exact match"), search);
    m_exact->setObjectName(QStringLiteral("optSearchType_0"));
    m_firstMatching = new QRadioButton(QStringLiteral("First matching"), search);
    m_firstMatching->setObjectName(QStringLiteral("optSearchType_1"));
    // First matching is the default, and loadFromStore forces it again on every load.
    m_firstMatching->setChecked(true);
    searchCol->addWidget(m_exact);
    searchCol->addWidget(m_firstMatching);
    searchCol->addStretch(1);
    gGrid->addWidget(gen, 0, 0, 2, 1);
    gGrid->addWidget(music, 0, 1);
    gGrid->addWidget(search, 1, 1);
    m_frames->addWidget(general);

    // Chat
    auto *chat = new QWidget;
    chat->setObjectName(QStringLiteral("Frame2"));
    auto *chatOuter = new QVBoxLayout(chat);
    auto *chatBox = new QGroupBox(QStringLiteral("Chat Settings"), chat);
    auto *form = new QFormLayout(chatBox);
    m_server = new QComboBox(chatBox);
    m_server->setObjectName(QStringLiteral("ServerCombo"));
    m_server->setEditable(true);
    // The default server is offered in the list, but the box starts empty until the stored server
    // is shown.
    m_server->addItem(defaultChatServer());
    m_server->setCurrentText(QString());
    // 6669 is the plain port that the TLS toggle swaps with 6697.
    m_port = new QLineEdit(QStringLiteral("6669"), chatBox);
    m_port->setObjectName(QStringLiteral("PortText"));
    m_nick = new QLineEdit(QStringLiteral("KOVA2kBeta5a"), chatBox);
    m_nick->setObjectName(QStringLiteral("NickText"));
    m_email = new QLineEdit(defaultEmailAddress(), chatBox);
    m_email->setObjectName(QStringLiteral("emailaddress"));
    form->addRow(QStringLiteral("Server:"), m_server);
    form->addRow(QStringLiteral("Port:"), m_port);
    form->addRow(QStringLiteral("Nickname:"), m_nick);
    form->addRow(QStringLiteral("Email:"), m_email);
    m_useTls = check(QStringLiteral("UseTLS"), QStringLiteral("Use TLS"), chatBox);
    m_useTls->setToolTip(QStringLiteral("Encrypt the connection; the server's certificate is checked"));
    form->addRow(QString(), m_useTls);
    m_encoding = new QComboBox(chatBox);
    m_encoding->setObjectName(QStringLiteral("ChatEncoding"));
    m_encoding->addItems({QStringLiteral("UTF-8"), QStringLiteral("Windows-1252")});
    m_encoding->setToolTip(QStringLiteral("What your messages are sent in; Windows-1252 for old networks"));
    form->addRow(QStringLiteral("Send text as:"), m_encoding);
    m_history = new QSpinBox(chatBox);
    m_history->setObjectName(QStringLiteral("HistoryLines"));
    // History runs from 100 to 1 000 000 lines in steps of 1000, starting at 5000; reconnect
    // attempts run from 1 to 1000, starting at 10.
    m_history->setRange(100, 1000000);
    m_history->setSingleStep(1000);
    m_history->setValue(5000);
    form->addRow(QStringLiteral("History lines:"), m_history);
    m_attempts = new QSpinBox(chatBox);
    m_attempts->setObjectName(QStringLiteral("ReconnectAttempts"));
    m_attempts->setRange(1, 1000);
    m_attempts->setValue(10);
    m_attempts->setToolTip(QStringLiteral("Attempts in a row before reconnecting stops"));
    form->addRow(QStringLiteral("Reconnect attempts:"), m_attempts);
    m_rejoin =
        check(QStringLiteral("AutoRejoin"), QStringLiteral("Rejoin the channel after being kicked"), chatBox);
    form->addRow(QString(), m_rejoin);
    m_account = new QLineEdit(chatBox);
    m_account->setObjectName(QStringLiteral("ChatAccount"));
    m_account->setToolTip(QStringLiteral("Your registered account on the network (SASL login); empty: none"));
    form->addRow(QStringLiteral("Account:"), m_account);
    m_password = new QLineEdit(chatBox);
    m_password->setObjectName(QStringLiteral("ChatPassword"));
    // The password box is never filled from storage: showOptions clears it, and OK moves its text
    // to the secret store.
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("kept in the desktop's secret store"));
    form->addRow(QStringLiteral("Password:"), m_password);
    m_plainLogin =
        check(QStringLiteral("LoginWithoutTLS"),
              QStringLiteral("Allow logging in without TLS (the password travels readable)"), chatBox);
    form->addRow(QString(), m_plainLogin);
    m_forgetCertificates = new QPushButton(QStringLiteral("Forget accepted certificates"), chatBox);
    m_forgetCertificates->setObjectName(QStringLiteral("cmdForgetCertificates"));
    m_forgetCertificates->setToolTip(
        QStringLiteral("Servers whose certificates you accepted will be asked about again"));
    form->addRow(QString(), m_forgetCertificates);
    auto *note = new QLabel(
        QStringLiteral("You must disconnect and reconnect for these settings to take effect."), chatBox);
    note->setObjectName(QStringLiteral("lblChatNote"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: blue;"));
    form->addRow(note);
    chatOuter->addWidget(chatBox);
    chatOuter->addStretch(1);
    m_frames->addWidget(chat);

    // HTML formatting
    auto *html = new QWidget;
    html->setObjectName(QStringLiteral("Frame3"));
    auto *htmlGrid = new QGridLayout(html);
    m_html = new QPlainTextEdit(html);
    m_html->setObjectName(QStringLiteral("HTMLFormat"));
    m_html->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_html->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_html->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_html->setPlainText(boxText(defaultPageTemplate()));
    auto *help = new QLabel(html);
    help->setObjectName(QStringLiteral("lblTags"));
    // Plain text, so the <:tag:> markers show literally instead of being read as markup.
    help->setTextFormat(Qt::PlainText);
    help->setWordWrap(true);
    help->setText(QStringLiteral("Customize this however you want.\n\n"
                                 "<:gametitle:> - This is where the game title will go\n"
                                 "<:gamesystem:> - This is where the game system will go\n"
                                 "<:gamecheat:> - This is where the cheat code will go"));
    m_text2 = new QPlainTextEdit(html);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The credit and closing boxes are never loaded from or saved to the settings; creditBlock and
    // closingBlock read them as they stand.
    m_text2->setPlainText(boxText(defaultCreditBlock(m_context.settings)));
    m_text2->setToolTip(QStringLiteral("Credit block of generated pages (not stored)"));
    m_text1 = new QPlainTextEdit(html);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text1->setPlainText(boxText(defaultClosingBlock()));
    m_text1->setToolTip(QStringLiteral("Closing lines of generated pages (not stored)"));
    // Tab goes on to the next box: a plain text box would keep it for good.
    for (QPlainTextEdit *box : {m_html, m_text2, m_text1})
        box->setTabChangesFocus(true);
    htmlGrid->addWidget(m_html, 0, 0, 3, 1);
    htmlGrid->addWidget(help, 0, 1);
    htmlGrid->addWidget(m_text2, 1, 1);
    htmlGrid->addWidget(m_text1, 2, 1);
    // The closing box is capped at four lines of its font plus 12 px, which leaves the spare
    // height to the credit box, the stretching row.
    m_text1->setMaximumHeight(m_text1->fontMetrics().lineSpacing() * 4 + 12);
    htmlGrid->setRowStretch(1, 1);
    htmlGrid->setColumnStretch(0, 3);
    htmlGrid->setColumnStretch(1, 2);
    m_frames->addWidget(html);

    // Directories
    auto *dirs = new QWidget;
    dirs->setObjectName(QStringLiteral("Frame4"));
    auto *dirCol = new QVBoxLayout(dirs);
    Prompter *prompter = m_context.prompter;
    // Each folder row is a caption label buddied to a FolderBrowser that uses the context's
    // prompter. The lambda captures prompter, dirCol and dirs by reference and is only called
    // within this constructor.
    auto folder = [&](const QString &name, const QString &caption) {
        auto *label = new QLabel(caption, dirs);
        auto *fb = new FolderBrowser(*prompter, dirs);
        fb->setObjectName(name);
        label->setBuddy(fb);
        dirCol->addWidget(label);
        dirCol->addWidget(fb);
        return fb;
    };
    m_dataFiles = folder(QStringLiteral("DataFiles"), QStringLiteral("Data Files"));
    m_cheatFiles = folder(QStringLiteral("CheatFiles"), QStringLiteral("Cheat Files"));
    m_reviews = folder(QStringLiteral("Reviews"), QStringLiteral("Reviews Directory"));
    m_cheatDatabases = folder(QStringLiteral("CheatDatabases"), QStringLiteral("Cheat Databases Directory"));
    m_companys = folder(QStringLiteral("Companys"), QStringLiteral("Companys INI File"));
    dirCol->addStretch(1);
    m_default = new QPushButton(QStringLiteral("Default Settings"), dirs);
    m_default->setObjectName(QStringLiteral("cmdDefault"));
    m_default->setAutoDefault(false);
    auto *defRow = new QHBoxLayout;
    defRow->addStretch(1);
    defRow->addWidget(m_default);
    dirCol->addLayout(defRow);
    m_frames->addWidget(dirs);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    // OK is the only default button (the others have auto-default off), so Enter in a field
    // presses OK rather than Default Settings or Cancel.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    outer->addLayout(buttons);

    // Choosing a tab switches the stacked page, whether by click or by setCurrentIndex in
    // cmdOK_Click.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { tbsOptions_Click(); });
    connect(m_ok, &QPushButton::clicked, this, &frmOptions::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmOptions::cmdCancel_Click);
    connect(m_default, &QPushButton::clicked, this, &frmOptions::cmdDefault_Click);

    // Loading comes before wiring, so filling the widgets writes nothing back into the options and
    // the TLS toggle cannot change the port here.
    loadFromStore();
    wireLiveUpdates();

    // 6960 x 5115 twips, or what the contents need at this font.
    resize(QSize(464, 341).expandedTo(minimumSizeHint()).expandedTo(QSize(540, 380)));
}

void frmOptions::loadFromStore()
{
    // m_loading is set while the widgets are filled; the TLS handler reads it to leave the port as
    // stored.
    m_loading = true;
    LiveOptions &o = m_context.options;
    if (m_context.settings)
        skipOnFailure([&] { loadOptions(*m_context.settings, o); });
    // The search type is not taken from storage: every load starts on first matching.
    o.SearchExact = false;
    // An empty stored template is replaced by the default template already in the box, converted
    // to CR LF.
    if (o.HTMLFormat.isEmpty())
        o.HTMLFormat = crlfText(m_html->toPlainText());
    // The chat server comes from the shared settings file; a missing file is
    // reported by the INI library and leaves the box empty.
    if (m_context.prompter)
        skipOnFailure([&] {
            INIFunctions ini(*m_context.prompter);
            // The server comes from the shared settings file rather than the settings store; a
            // read that throws keeps the server loaded before.
            o.Server = readChatServer(ini, AppPaths::sharedSettingsFile());
        });
    showOptions();
    m_loading = false;
}

void frmOptions::showOptions()
{
    const LiveOptions &o = m_context.options;
    m_lastSystem->setChecked(o.LastSystem);
    m_compact->setChecked(o.CompactData);
    m_repair->setChecked(o.RepairData);
    m_sort->setChecked(o.Sort);
    m_detectUrl->setChecked(o.DetectUrl);
    m_loadMusic->setChecked(o.LoadMusic);
    m_playMusic->setChecked(o.PlayMusic);
    m_autoLoad->setChecked(o.AutoLoadPls);
    m_autoSave->setChecked(o.AutoSavePls);
    (o.SearchExact ? m_exact : m_firstMatching)->setChecked(true);
    // Tab stops at the chosen search type; the arrow keys go to the other.
    m_exact->setFocusPolicy(o.SearchExact ? Qt::StrongFocus : Qt::ClickFocus);
    m_firstMatching->setFocusPolicy(o.SearchExact ? Qt::ClickFocus : Qt::StrongFocus);
    // Once the live updates are wired, setting these widgets fires their change handlers, which
    // write the same values back.
    m_html->setPlainText(boxText(o.HTMLFormat));
    m_dataFiles->setText(o.DataFiles);
    m_cheatFiles->setText(o.CheatFiles);
    m_reviews->setText(o.Reviews);
    m_cheatDatabases->setText(o.CheatDatabases);
    m_companys->setText(o.Companys);
    m_port->setText(o.Port);
    m_nick->setText(o.NickName);
    m_email->setText(o.Email);
    m_server->setCurrentText(o.Server);
    m_useTls->setChecked(o.UseTLS);
    // An encoding not in the list leaves the combo box on its current item, since the box is not
    // editable.
    m_encoding->setCurrentText(o.ChatEncoding);
    m_history->setValue(o.ChatHistoryLines);
    m_attempts->setValue(o.ChatReconnectAttempts);
    m_rejoin->setChecked(o.ChatAutoRejoin);
    m_account->setText(o.ChatAccount);
    m_password->clear();
    m_plainLogin->setChecked(o.ChatLoginWithoutTls);
    // Forgetting is only offered while some certificates are accepted.
    m_forgetCertificates->setEnabled(!o.AcceptedCertificates.isEmpty());
}

void frmOptions::showEvent(QShowEvent *event)
{
    // Each show refills the widgets from the live options, picking up changes made to them while
    // the dialog was hidden.
    m_loading = true;
    showOptions();
    m_loading = false;
    QDialog::showEvent(event);
}

void frmOptions::wireLiveUpdates()
{
    LiveOptions &o = m_context.options;
    // Each handler keeps a reference into m_context.options, so the options object must stay alive
    // as long as the dialog; the connections end with the dialog.
    auto bind = [this](QCheckBox *box, bool &field) {
        connect(box, &QCheckBox::toggled, this, [&field](bool on) { field = on; });
    };
    bind(m_lastSystem, o.LastSystem);
    bind(m_compact, o.CompactData);
    bind(m_repair, o.RepairData);
    bind(m_sort, o.Sort);
    bind(m_detectUrl, o.DetectUrl);
    bind(m_loadMusic, o.LoadMusic);
    bind(m_playMusic, o.PlayMusic);
    bind(m_autoLoad, o.AutoLoadPls);
    bind(m_autoSave, o.AutoSavePls);
    // Only the exact button needs a handler. The two radio buttons share a group box and are
    // auto-exclusive, so choosing first matching toggles exact off and stores false.
    connect(m_exact, &QRadioButton::toggled, this, [&o](bool on) { o.SearchExact = on; });
    connect(m_server, &QComboBox::currentTextChanged, this, [&o](const QString &t) { o.Server = t; });
    connect(m_port, &QLineEdit::textChanged, this, [&o](const QString &t) { o.Port = t; });
    connect(m_nick, &QLineEdit::textChanged, this, [&o](const QString &t) { o.NickName = t; });
    connect(m_email, &QLineEdit::textChanged, this, [&o](const QString &t) { o.Email = t; });
    connect(m_useTls, &QCheckBox::toggled, this, [this, &o](bool on) {
        o.UseTLS = on;
        // The usual ports go with the choice; a port the user typed stays.
        if (m_loading)
            return;
        // For example, turning TLS on with 6669 gives 6697, and turning it on with 7000 leaves
        // 7000.
        if (on && m_port->text() == QLatin1String("6669"))
            m_port->setText(QStringLiteral("6697"));
        else if (!on && m_port->text() == QLatin1String("6697"))
            m_port->setText(QStringLiteral("6669"));
    });
    connect(m_encoding, &QComboBox::currentTextChanged, this, [&o](const QString &t) { o.ChatEncoding = t; });
    // The spin boxes already hold their values within the ranges set in the constructor.
    connect(m_history, &QSpinBox::valueChanged, this, [&o](int lines) { o.ChatHistoryLines = lines; });
    connect(m_attempts, &QSpinBox::valueChanged, this, [&o](int n) { o.ChatReconnectAttempts = n; });
    bind(m_rejoin, o.ChatAutoRejoin);
    bind(m_plainLogin, o.ChatLoginWithoutTls);
    // The account is stored trimmed, matching the trimmed name under which storeChatPassword keys
    // the password.
    connect(m_account, &QLineEdit::textChanged, this,
            [&o](const QString &t) { o.ChatAccount = t.trimmed(); });
    connect(m_forgetCertificates, &QPushButton::clicked, this, [this, &o] {
        // The list is cleared in memory and its stored entry emptied; a failing write is ignored,
        // and the in-memory list stays empty all the same.
        o.AcceptedCertificates.clear();
        if (m_context.settings)
            skipOnFailure([&] {
                m_context.settings->setValue(QStringLiteral("Chat"), QStringLiteral("AcceptedCertificates"),
                                             QString());
            });
        m_forgetCertificates->setEnabled(false);
    });
    // Every edit of the template is stored at once in CR LF form.
    connect(m_html, &QPlainTextEdit::textChanged, this,
            [this, &o] { o.HTMLFormat = crlfText(m_html->toPlainText()); });
    auto folder = [this](FolderBrowser *fb, QString &field) {
        // The folder field is copied from the browser's text on each Change signal.
        connect(fb, &FolderBrowser::Change, this, [fb, &field] { field = fb->Text(); });
    };
    folder(m_dataFiles, o.DataFiles);
    folder(m_cheatFiles, o.CheatFiles);
    folder(m_reviews, o.Reviews);
    folder(m_cheatDatabases, o.CheatDatabases);
    folder(m_companys, o.Companys);
}

void frmOptions::tbsOptions_Click()
{
    const int index = m_tabs->currentIndex();
    // A tab without a matching page is ignored.
    if (index >= 0 && index < m_frames->count())
        m_frames->setCurrentIndex(index);
}

void frmOptions::storeChatPassword()
{
    const QString account = m_account->text().trimmed();
    const QString password = m_password->text();
    // Nothing is written unless both an account and a password are given.
    if (account.isEmpty() || password.isEmpty())
        return;
    // The box is emptied before the write, so the password does not stay in the dialog whatever
    // the outcome.
    m_password->clear();
    Prompter *p = m_context.prompter;
    // The key is derived from the trimmed account. An empty error string produces no message, and
    // a message needs a prompter.
    SecretStore::write(SecretStore::chatPasswordKey(account), password, this, [p](const QString &error) {
        if (!error.isEmpty() && p)
            p->message(
                QStringLiteral("The chat password could not be kept in the desktop's secret store:\r\n") +
                    error +
                    QStringLiteral("\r\n\r\nIt is not stored anywhere else; the chat connects "
                                   "without logging in."),
                QStringLiteral("KOVA Settings"), Buttons::Ok, Icon::Exclamation);
    });
}

void frmOptions::cmdOK_Click()
{
    // The options are saved and the password handed over before the chat fields are checked, so
    // both happen even when the dialog then stays open.
    if (m_context.settings)
        skipOnFailure([&] { saveOptions(*m_context.settings, m_context.options); });
    storeChatPassword();
    Prompter *p = m_context.prompter;
    // Complaining beeps, turns to the chat tab (index 1, which also switches the page) and focuses
    // the offending box.
    auto complain = [&](QWidget *box) {
        if (p)
            p->beep();
        m_tabs->setCurrentIndex(1);
        box->setFocus();
    };
    // The fields are checked in the order server, port, nickname, and the first empty one is
    // complained about; a filled server with an empty port focuses the port. The dialog hides only
    // when all three are filled.
    if (m_server->currentText().isEmpty())
        complain(m_server);
    else if (m_port->text().isEmpty())
        complain(m_port);
    else if (!m_nick->text().isEmpty())
        hide();
    else
        complain(m_nick);
}

void frmOptions::cmdCancel_Click()
{
    // Edits already reached the live options through the wired handlers; hiding does not undo
    // them.
    hide();
}

void frmOptions::cmdDefault_Click()
{
    // The boxes and the options are both set, so the options hold the defaults even if setText
    // raises no Change signal; the folders are stored at once, before OK.
    const FolderDefaults d = defaultFolders(AppPaths::programFolder());
    m_dataFiles->setText(d.DataFiles);
    m_cheatFiles->setText(d.CheatFiles);
    m_reviews->setText(d.Reviews);
    m_cheatDatabases->setText(d.CheatDatabases);
    m_companys->setText(d.Companys);
    LiveOptions &o = m_context.options;
    o.DataFiles = d.DataFiles;
    o.CheatFiles = d.CheatFiles;
    o.Reviews = d.Reviews;
    o.CheatDatabases = d.CheatDatabases;
    o.Companys = d.Companys;
    if (m_context.settings)
        skipOnFailure([&] { storeFolders(*m_context.settings, o); });
}

QString frmOptions::creditBlock() const
{
    // Read straight from the box on each call and converted to CR LF.
    return crlfText(m_text2->toPlainText());
}

QString frmOptions::closingBlock() const
{
    return crlfText(m_text1->toPlainText());
}

void frmOptions::setNickName(const QString &nick)
{
    // Once the live updates are wired, the nickname box's textChanged handler also puts this value
    // into the options.
    m_nick->setText(nick);
}

} // namespace kova::shell
