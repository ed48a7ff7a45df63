/*
 * A modeless dialog that collects a review of one game on the selected system and writes it to
 * that system's review file. It then has the owning frmReviews refresh and confirms with a
 * message. Unlike the company dialog, the file is not known at construction: setSystem sets the
 * label and resolves m_reviewFile, and until it is called the path is empty and adding fails with
 * error 75. The dialog deletes itself on close, and it holds the context and owner by reference,
 * so both must outlive it.
 */
#include "resources/ui/ReviewAdd.h"

#include "common/AppContext.h"
#include "common/INIFunctions.h"
#include "common/KovaError.h"
#include "common/Prompter.h"
#include "common/ui/StandardKeys.h"
#include "resources/ReviewFile.h"
#include "resources/ui/ResourcesUi.h"
#include "resources/ui/frmReviews.h"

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
QLineEdit *edit(const QString &name, const QString &text, QWidget *parent)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}
} // namespace

ReviewAdd::ReviewAdd(AppContext &ctx, frmReviews &owner, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_ctx(ctx), m_owner(owner),
      m_ini(std::make_unique<INIFunctions>(*ctx.prompter))
{
    setObjectName(QStringLiteral("ReviewAdd"));
    setWindowTitle(QStringLiteral("Add Review"));
    addEscapeToClose(this);
    setAttribute(Qt::WA_DeleteOnClose);

    auto *frame = new QGroupBox(QStringLiteral("Review Info"), this);
    auto *g = new QGridLayout(frame);
    int r = 0;
    g->addWidget(new QLabel(QStringLiteral("Selected System:"), frame), r, 0);
    // Placeholder text until setSystem replaces it.
    m_system = new QLabel(QStringLiteral("System Selected"), frame);
    m_system->setObjectName(QStringLiteral("lblSystem"));
    g->addWidget(m_system, r++, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Game Name:"), frame), r, 0);
    m_gameName = edit(QStringLiteral("txtGameName"), QStringLiteral("Game Name Here"), frame);
    g->addWidget(m_gameName, r++, 1, 1, 3);

    // The label and name arrays are parallel, and AddReview reads m_ratings by the same index (0
    // company, 1 overall, 2 graphics, 3 sound, 4 gameplay, 5 control), so reordering one means
    // reordering the others.
    const char *ratingLabels[] = {
        "Company:", "Overall Rating:", "Graphics:", "Sound:", "Gameplay:", "Control:"};
    const char *ratingNames[] = {"txtCompany", "txtOverallRate", "txtGraphics",
                                 "txtSound",   "txtGameplay",    "txtControl"};
    for (int i = 0; i < 6; ++i) {
        // Fields are laid out two per row: the row is r + i / 2, the label column is (i % 2) * 2,
        // and the edit sits one column to its right. For example, Sound (i = 3) lands on row r + 1
        // with its label in column 2 and its edit in column 3.
        g->addWidget(new QLabel(QString::fromLatin1(ratingLabels[i]), frame), r + i / 2, (i % 2) * 2);
        // Every rating box starts with "Text1", and that text is written as is if the user leaves
        // it.
        m_ratings[i] = edit(QString::fromLatin1(ratingNames[i]), QStringLiteral("Text1"), frame);
        g->addWidget(m_ratings[i], r + i / 2, (i % 2) * 2 + 1);
    }
    // The six paired fields use three grid rows.
    r += 3;
    g->addWidget(new QLabel(QStringLiteral("Highs:"), frame), r++, 0, 1, 4);
    m_highs = edit(QStringLiteral("txtHighs"), QString(), frame);
    g->addWidget(m_highs, r++, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Lows:"), frame), r++, 0, 1, 4);
    m_lows = edit(QStringLiteral("txtLows"), QString(), frame);
    g->addWidget(m_lows, r++, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Final Verdict:"), frame), r++, 0, 1, 4);
    m_verdict = edit(QStringLiteral("txtFinalVerdict"), QString(), frame);
    g->addWidget(m_verdict, r++, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Addition Review Info:"), frame), r++, 0, 1, 4);
    for (int i = 0; i < 5; ++i) {
        m_lines[i] = edit(QStringLiteral("txtReviewLine%1").arg(i + 1), QString(), frame);
        g->addWidget(m_lines[i], r++, 0, 1, 4);
    }

    auto *add = new QPushButton(QStringLiteral("&Add Review"), this);
    add->setObjectName(QStringLiteral("cmdAdd"));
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
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));

    connect(add, &QPushButton::clicked, this, &ReviewAdd::AddReview);
    connect(cancel, &QPushButton::clicked, this, &ReviewAdd::Cancel);
}

ReviewAdd::~ReviewAdd() = default;

void ReviewAdd::setSystem(const QString &system)
{
    m_system->setText(system);
    // Resolves the file from the owner's catalogue and the current reviews folder at the moment of
    // the call; calling again with another system resolves a new file.
    m_reviewFile = reviewFileFor(*m_ini, m_owner.catalogue(), reviewsFolder(m_ctx), system);
}

void ReviewAdd::AddReview()
{
    Review rv;
    rv.Company = m_ratings[0]->text();
    rv.OverallRate = m_ratings[1]->text();
    rv.Graphics = m_ratings[2]->text();
    rv.Sound = m_ratings[3]->text();
    rv.Gameplay = m_ratings[4]->text();
    rv.Control = m_ratings[5]->text();
    rv.Highs = m_highs->text();
    rv.Lows = m_lows->text();
    rv.FinalVerdict = m_verdict->text();
    for (int i = 0; i < 5; ++i)
        rv.ReviewLine[i] = m_lines[i]->text();
    // The game name is passed separately as the entry's name. An empty path short-circuits before
    // writeReview is called.
    if (m_reviewFile.isEmpty() || !writeReview(*m_ini, m_reviewFile, m_gameName->text(), rv)) {
        showStandardError(*m_ctx.prompter,
                          KovaError(75, QStringLiteral("Path/File access error: ") + m_reviewFile,
                                    QStringLiteral("ReviewAdd")),
                          kovaContext(QStringLiteral("ReviewAdd::AddReview")), appTitle());
        return;
    }
    // The owner refreshes only after a successful write. The confirmation follows, and close()
    // then deletes the dialog.
    m_owner.ClickThis();
    m_ctx.prompter->message(QStringLiteral("Review Added!"), appTitle(), Buttons::Ok, Icon::Information);
    close();
}

void ReviewAdd::Cancel()
{
    close();
}

} // namespace kova::resources
