/*
 * Browses reviews in three steps: systems from a catalogue, the games of one system's review file,
 * and one game's review. OpenINI2 stores the catalogue and fills the system box. ClickThis
 * resolves the chosen system's review file, reads its section names and lists them as games.
 * Picking a game reads that review afresh and fills the labels and boxes. The add dialog receives
 * this window, and the header gives it access to the catalogue, the review file and the selected
 * system.
 */
#include "resources/ui/frmReviews.h"

#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/INIFunctions.h"
#include "common/Prompter.h"
#include "common/ui/CWaitCursor.h"
#include "resources/ui/ResourcesUi.h"
#include "resources/ui/ReviewAdd.h"

#include <QComboBox>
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
// A named label, so the value can be found by object name; it starts with its design text.
QLabel *value(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Unlike the company window's helper of the same name, these boxes are read-only, because the
// review is only displayed here.
QPlainTextEdit *box(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPlainTextEdit(text, parent);
    b->setObjectName(name);
    b->setReadOnly(true);
    return b;
}

// Multi-line boxes show CR LF as one line break.
QString display(QString text)
{
    // For example, "good\r\nfast" becomes "good\nfast". Without this a review from the file would
    // show extra line breaks.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
} // namespace

frmReviews::frmReviews(AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_ini(std::make_unique<INIFunctions>(*ctx.prompter))
{
    setObjectName(QStringLiteral("frmReviews"));
    setWindowTitle(QStringLiteral("Game Reviews"));

    m_systems = new QComboBox(this);
    m_systems->setObjectName(QStringLiteral("cboSystems"));
    m_games = new QListWidget(this);
    m_games->setObjectName(QStringLiteral("lstGames"));
    m_games->setAccessibleName(QStringLiteral("Games"));
    m_add = new QPushButton(QStringLiteral("Add Review"), this);
    m_add->setObjectName(QStringLiteral("cmdAddReview"));

    auto *left = new QVBoxLayout;
    left->addWidget(m_systems);
    left->addWidget(m_games, 1);
    left->addWidget(m_add);

    auto *frame = new QGroupBox(QStringLiteral("Review Info"), this);
    frame->setObjectName(QStringLiteral("fraReviewInfo"));
    auto *g = new QGridLayout(frame);
    m_company = value(QStringLiteral("lblCompany"), QStringLiteral("Company"), frame);
    m_overall = value(QStringLiteral("lblOverallRate"), QStringLiteral("Overal Rating"), frame);
    m_graphics = value(QStringLiteral("lblGraphics"), QStringLiteral("Graphics"), frame);
    m_sound = value(QStringLiteral("lblSound"), QStringLiteral("Sound"), frame);
    m_gameplay = value(QStringLiteral("lblGameplay"), QStringLiteral("Gameplay"), frame);
    m_control = value(QStringLiteral("lblControl"), QStringLiteral("Control"), frame);
    const std::pair<const char *, QLabel *> rows[] = {
        {"Company:", m_company}, {"Overall Rating:", m_overall}, {"Graphics:", m_graphics},
        {"Sound:", m_sound},     {"Gameplay:", m_gameplay},      {"Control:", m_control},
    };
    // Rows 0 to 5 hold the six rating rows, with each value spanning columns 1 to 3. Highs and
    // Lows then share rows 6 and 7, Final Verdict takes rows 8 and 9, and Review takes rows 10 and
    // 11. That leaves r at 12, so row 11 (the review box) gets the spare height.
    int r = 0;
    for (const auto &[text, label] : rows) {
        g->addWidget(heading(QString::fromLatin1(text), frame), r, 0);
        g->addWidget(label, r, 1, 1, 3);
        ++r;
    }
    m_highs = box(QStringLiteral("txtHighs"), QString(), frame);
    m_lows = box(QStringLiteral("txtLows"), QString(), frame);
    m_verdict = box(QStringLiteral("txtFinalVerdict"), QString(), frame);
    m_review = box(QStringLiteral("txtReview"), QStringLiteral("Game Review"), frame);
    for (QPlainTextEdit *b : {m_highs, m_lows, m_verdict})
        b->setMaximumHeight(54);
    g->addWidget(heading(QStringLiteral("Highs:"), frame), r, 0, 1, 2);
    g->addWidget(heading(QStringLiteral("Lows:"), frame), r, 2, 1, 2);
    ++r;
    g->addWidget(m_highs, r, 0, 1, 2);
    g->addWidget(m_lows, r, 2, 1, 2);
    ++r;
    g->addWidget(heading(QStringLiteral("Final Verdict:"), frame), r++, 0, 1, 4);
    g->addWidget(m_verdict, r++, 0, 1, 4);
    g->addWidget(heading(QStringLiteral("Review:"), frame), r++, 0, 1, 4);
    g->addWidget(m_review, r++, 0, 1, 4);
    g->setRowStretch(r - 1, 1);

    auto *main = new QHBoxLayout(this);
    main->addLayout(left);
    main->addWidget(frame, 1);
    setFixedSize(680, 520);

    // activated fires on every user choice, even a repeat of the current system, so choosing the
    // same system again reloads its games.
    connect(m_systems, &QComboBox::activated, this, [this] { ClickThis(); });
    connect(m_games, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item)
            ShowGame(item->text());
    });
    connect(m_add, &QPushButton::clicked, this, &frmReviews::AddReviewClick);
    new ChildFocusWatcher(
        this, [this] { GotFocus(); }, [this] { LostFocus(); });
}

frmReviews::~frmReviews()
{
    delete m_addDialog;
}

void frmReviews::OpenINI2(const QString &sCatalogue)
{
    // The catalogue is stored before anything else, because ClickThis reads m_catalogue to resolve
    // the review file.
    m_catalogue = sCatalogue;
    {
        // The block ends the wait cursor and turns updates back on before ClickThis runs, so any
        // message ClickThis shows appears with a normal pointer.
        CWaitCursor wait;
        setUpdatesEnabled(false);
        m_systems->clear();
        m_systems->addItems(reviewSystems(*m_ini, sCatalogue));
        setUpdatesEnabled(true);
    }
    if (m_systems->count() > 0) {
        // setCurrentIndex does not emit activated, so the first system's games are loaded by
        // calling ClickThis directly. An empty catalogue leaves the game list untouched.
        m_systems->setCurrentIndex(0);
        ClickThis();
    }
}

QString frmReviews::selectedSystem() const
{
    // An empty box has index -1, which gives the empty string that both ClickThis and
    // AddReviewClick treat as "no system".
    return m_systems->currentIndex() >= 0 ? m_systems->currentText() : QString();
}

void frmReviews::ClickThis()
{
    const QString system = selectedSystem();
    if (system.isEmpty())
        return;
    QString why;
    // why is set when the catalogue entry is refused. The user is told the reason, but the
    // returned file is still opened and listed.
    const QString file = reviewFileFor(*m_ini, m_catalogue, reviewsFolder(m_ctx), system, &why);
    if (!why.isEmpty())
        m_ctx.prompter->message(QStringLiteral("The catalogue entry of ") + system +
                                    QStringLiteral(" in CheatDB.ini is refused: ") + why,
                                QStringLiteral("KOVA"), Buttons::Ok, Icon::Exclamation);
    OpenINI(file);
    // The game list is replaced with the sections of the newly opened file.
    CopyList(this, *m_ctx.prompter, m_sections, m_games);
}

void frmReviews::OpenINI(const QString &sFile)
{
    CWaitCursor wait;
    m_reviewFile = sFile;
    m_sections = sectionNames(*m_ini, sFile);
}

void frmReviews::ShowGame(const QString &sGame)
{
    // The review is read from m_reviewFile on each selection and not kept, so a review written by
    // the add dialog shows on its next selection.
    const Review rv = readReview(*m_ini, m_reviewFile, sGame);
    m_company->setText(rv.Company);
    m_overall->setText(rv.OverallRate);
    m_graphics->setText(rv.Graphics);
    m_sound->setText(rv.Sound);
    m_gameplay->setText(rv.Gameplay);
    m_control->setText(rv.Control);
    m_highs->setPlainText(rv.Highs);
    m_lows->setPlainText(rv.Lows);
    m_verdict->setPlainText(rv.FinalVerdict);
    // Only the review body needs its line breaks converted. The three short boxes are filled as
    // read.
    m_review->setPlainText(display(rv.reviewText()));
}

void frmReviews::AddReviewClick()
{
    const QString system = selectedSystem();
    // A review file is chosen per system, so without a system the dialog would have no file to
    // write.
    if (system.isEmpty()) {
        m_ctx.prompter->message(QStringLiteral("You must select a system first"), appTitle(), Buttons::Ok,
                                Icon::None);
        return;
    }
    // Deleting the previous dialog keeps at most one open. The QPointer is null if that dialog has
    // already gone.
    delete m_addDialog;
    m_addDialog = new ReviewAdd(m_ctx, *this, this);
    // The dialog is given its system before it is shown.
    m_addDialog->setSystem(system);
    centreOver(m_addDialog, this);
    m_addDialog->show();
}

void frmReviews::GotFocus()
{
    // Same bookkeeping as the other resource windows: no document flag is set, and the menu
    // switches to the "Other" mode.
    m_ctx.DatabaseIsActiveDocument = false;
    m_ctx.CheatFilesIsActiveDocument = false;
    Q_EMIT FixMenu(QStringLiteral("Other"));
}

void frmReviews::LostFocus()
{
    // Only the flags are cleared; the next focused window sets the menu.
    m_ctx.DatabaseIsActiveDocument = false;
    m_ctx.CheatFilesIsActiveDocument = false;
}

} // namespace kova::resources
