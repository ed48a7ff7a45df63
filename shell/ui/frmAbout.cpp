/*
 * Builds a fixed-size, non-modal about box: a black upper panel with the logo, two captions, two
 * link buttons and a shrunken splash picture, and below it a black strip in which a read-only text
 * view of the credits rolls upward. Form_Load copies the credits from a hidden plain text control
 * into the view, colours and centres them, may mark links, and starts a 55 ms timer. Each tick
 * lowers a hidden scroll bar's value, kept in twips, and placeText turns that value into the
 * view's y offset inside the strip. Double-clicking the view pauses or resumes the roll, hovering
 * a link word sets a tooltip, a hand cursor and the context's current link, and closing stops the
 * timer and rewinds the counter.
 */
#include "shell/ui/frmAbout.h"

#include "common/AppContext.h"
#include "common/KovaError.h"
#include "common/Prompter.h"
#include "common/Shell.h"
#include "common/objTimer.h"
#include "common/ui/CWaitCursor.h"
#include "common/ui/HiDpi.h"
#include "common/ui/axButton.h"
#include "shell/ShellTexts.h"
#include "shell/ui/ShellArt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolTip>

namespace kova::shell
{

namespace
{
// Fifteen twips make one pixel, so the strip is 2085 / 15 = 139 pixels high and the text view
// 30240 / 15 = 2016.
constexpr int TwipsPerPixel = 15;
constexpr int ViewingHeight = 2085; // twips
constexpr int TextHeight = 30240;   // twips

// Base is set as well as Window, so a text view's viewport turns black along with plain widgets.
void blackBackground(QWidget *w)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::Base, Qt::black);
    w->setPalette(pal);
}
} // namespace

// Form_Load copies these lines from the hidden Credit control, not straight from here; the blank
// lines space the sections apart in the roll.
QString frmAbout::creditsText()
{
    return QStringLiteral("Kovador! 2000 Beta 5\n"
                          "\n"
                          "The cheat collector's toolbox\n"
                          "\n"
                          "\n"
                          "- PROGRAMMING -\n"
                          "\n"
                          "The Kovador! team\n"
                          "\n"
                          "Cheat database, tree and search\n"
                          "Code details editor and publishing\n"
                          "Chat, reviews, companies and downloads\n"
                          "Updater and music player\n"
                          "\n"
                          "\n"
                          "- ARTWORK -\n"
                          "\n"
                          "Splash, icons and the leopard's paw prints\n"
                          "drawn for this program\n"
                          "\n"
                          "\n"
                          "- CHEATS AND GUIDES -\n"
                          "\n"
                          "Everybody who ever sent us a code,\n"
                          "a strategy guide or a tip.\n"
                          "Send yours to kova@kovador.net\n"
                          "\n"
                          "\n"
                          "- TESTING -\n"
                          "\n"
                          "The beta testers on the chat channel\n"
                          "\n"
                          "\n"
                          "- ON THE WEB -\n"
                          "\n"
                          "www.kovador.net\n"
                          "http://www.kovador.net/prod-kova.htm\n"
                          "\n"
                          "\n"
                          "- THANKS -\n"
                          "\n"
                          "To you, for collecting cheats with us.\n"
                          "\n"
                          "Double-click here to pause the credits.\n");
}

frmAbout::frmAbout(AppContext &context, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About KOVA"));
    setWindowIcon(ShellArt::programIcon());
    // Non-modal, so the main window stays usable while the box is shown.
    setModal(false);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);
    // 9570 x 6300 twips.
    setFixedSize(638, 420);

    // The upper panel's controls are its children, so their geometries are relative to its corner
    // at (10, 5).
    m_upper = new QWidget(this);
    m_upper->setObjectName(QStringLiteral("picUpper"));
    blackBackground(m_upper);
    m_upper->setGeometry(10, 5, 617, 265);

    auto *logo = new hidpi::ArtLabel(m_upper);
    logo->setObjectName(QStringLiteral("picLogo"));
    // The logo is drawn for whatever ratio the label passes, 96 logical pixels square to match the
    // label's geometry.
    logo->setDrawing([](qreal ratio) { return ShellArt::logo(96, ratio); });
    logo->setGeometry(60, 14, 96, 96);

    auto *credit1 = new QLabel(QStringLiteral("Kovador! 2000 Beta 5"), m_upper);
    credit1->setObjectName(QStringLiteral("lblCredit1"));
    auto *credit2 = new QLabel(QStringLiteral("Made by the Kovador! team"), m_upper);
    credit2->setObjectName(QStringLiteral("lblCredit2"));
    for (QLabel *l : {credit1, credit2}) {
        QFont b = font();
        b.setBold(true);
        l->setFont(b);
        l->setStyleSheet(QStringLiteral("color: #00ff00;"));
        l->setAlignment(Qt::AlignCenter);
    }
    credit1->setGeometry(4, 120, 200, 18);
    credit2->setGeometry(4, 140, 200, 18);

    auto linkButton = [this](const QString &name, const QString &caption, const QString &tip) {
        auto *b = new axButton(m_upper);
        b->setObjectName(name);
        b->setStyle(axButton::Flat);
        b->setCaption(caption);
        b->setBackColor(Qt::black);
        b->setForeColor(QColor(0, 255, 0));
        b->setToolTipText(tip);
        return b;
    };
    m_web = linkButton(QStringLiteral("cmdWeb"), QStringLiteral("&Visit the Kovador! page"),
                       productPageAddress());
    m_mail = linkButton(QStringLiteral("cmdMail"), QStringLiteral("&Mail the makers"),
                        QStringLiteral("kova@kovador.net"));
    m_web->setGeometry(14, 180, 180, 26);
    m_mail->setGeometry(14, 214, 180, 26);
    // Opening the link needs the context's shell; without one the click does nothing, and the wait
    // cursor lasts only while openLink runs.
    connect(m_web, &axButton::Click, this, [this] {
        if (m_context.shell) {
            CWaitCursor wait;
            m_context.shell->openLink(productPageAddress());
        }
    });
    connect(m_mail, &axButton::Click, this, [this] {
        if (m_context.shell) {
            CWaitCursor wait;
            m_context.shell->openLink(contactMailAddress());
        }
    });

    // The splash picture squeezed into the box: shrunk from one drawn for the
    // screen's ratio, never blown up.
    auto *picture = new hidpi::ArtLabel(m_upper);
    picture->setObjectName(QStringLiteral("picSplash"));
    picture->setGeometry(206, 8, 409, 249);
    // The label's size, 409 x 249, is captured once here; the 727 x 312 splash drawn for ratio is
    // scaled to 409 x 249 times ratio device pixels without keeping its aspect, then tagged with
    // ratio so it covers the label, 818 x 498 pixels at ratio 2.
    picture->setDrawing([size = picture->size()](qreal ratio) {
        QPixmap pm = ShellArt::splashBackground(QSize(727, 312), false, ratio)
                         .scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        pm.setDevicePixelRatio(ratio);
        return pm;
    });

    m_viewing = new QWidget(this);
    m_viewing->setObjectName(QStringLiteral("picCredits"));
    blackBackground(m_viewing);
    // The strip clips the text view: it is 139 pixels high while the view inside it is 2016.
    m_viewing->setGeometry(11, 274, 615, ViewingHeight / TwipsPerPixel);

    m_text = new QTextEdit(m_viewing);
    m_text->setObjectName(QStringLiteral("Text1"));
    // The rolling credits are shown, not visited: Tab goes round the box's
    // buttons, and Escape reaches the box.
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    blackBackground(m_text);
    blackBackground(m_text->viewport());
    // At y = 139 the view sits just below the strip's visible bottom, so the credits roll in from
    // below.
    m_text->setGeometry(0, ViewingHeight / TwipsPerPixel, 615, TextHeight / TwipsPerPixel);
    // Mouse tracking lets the filter see moves with no button pressed, for the link tooltips.
    m_text->viewport()->setMouseTracking(true);
    m_text->viewport()->installEventFilter(this);

    m_credit = new QPlainTextEdit(this);
    m_credit->setObjectName(QStringLiteral("Credit"));
    m_credit->setPlainText(creditsText());
    m_credit->hide();

    // The hidden scroll bar serves only as the roll's position counter, in twips; Form_Load sets
    // its range.
    m_counter = new QScrollBar(Qt::Vertical, this);
    m_counter->setObjectName(QStringLiteral("VScroll1"));
    m_counter->hide();

    m_timer = new objTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // At 20 twips a tick, a full pass of the roll takes 1616 ticks, about 89 seconds.
    m_timer->setInterval(55);
    connect(m_timer, &objTimer::Timer, this, &frmAbout::Timer1_Timer);

    if (owner) {
        // Centred on the screen the main window is on.
        if (QScreen *screen = owner->screen())
            move(screen->availableGeometry().center() - rect().center());
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // Moving by the available area's centre minus the dialog's own centre puts the dialog's
        // middle on that centre.
        move(screen->availableGeometry().center() - rect().center());
    }
    // Runs only after every control it uses exists.
    Form_Load();
}

frmAbout::~frmAbout() = default;

void frmAbout::Form_Load()
{
    try {
        QTextCharFormat green;
        green.setForeground(QColor(0, 255, 0));
        // The text is set before formatting, because setPlainText drops any format merged earlier.
        m_text->setPlainText(m_credit->toPlainText());
        m_text->setAlignment(Qt::AlignHCenter);
        QTextCursor all(m_text->document());
        // Selecting the whole document applies the green colour and the centring to every block at
        // once.
        all.select(QTextCursor::Document);
        all.mergeCharFormat(green);
        QTextBlockFormat centre;
        centre.setAlignment(Qt::AlignHCenter);
        all.mergeBlockFormat(centre);
        m_credit->hide();
        m_timer->setEnabled(true);
        // At 2085 the view's top is the strip's bottom; at -30240 it is 2016 pixels up, its whole
        // height, so its bottom meets the strip's top.
        m_counter->setRange(-TextHeight, ViewingHeight);
        m_counter->setValue(ViewingHeight);
        placeText();
        if (m_context.options.DetectUrl)
            markLinks();
    } catch (const KovaError &e) {
        if (m_context.prompter)
            showStandardError(*m_context.prompter, e, kovaContext(QStringLiteral("FrmAbout::Load")));
    }
}

void frmAbout::markLinks()
{
    const QString text = m_text->toPlainText();
    QList<TextRange> ranges = mailAddressRanges(text);
    for (const QString &prefix : {QStringLiteral("www."), QStringLiteral("http:"), QStringLiteral("mailto:")})
        ranges += prefixedLinkRanges(text, prefix);
    QTextCharFormat link;
    link.setForeground(QColor(0, 0, 255));
    link.setFontUnderline(true);
    for (const TextRange &r : ranges) {
        QTextCursor c(m_text->document());
        // Anchor at start, position at start + length: a range with start 10 and length 14 selects
        // characters 10 to 23.
        c.setPosition(r.start);
        c.setPosition(r.start + r.length, QTextCursor::KeepAnchor);
        c.mergeCharFormat(link);
    }
    // The pointer goes back to the default, and pending events are processed so the new link
    // formats are painted at once.
    m_text->viewport()->unsetCursor();
    QCoreApplication::processEvents();
}

void frmAbout::placeText()
{
    // Integer division turns twips into pixels, so 20-twip steps move the view 1 or 2 pixels: 2085
    // gives 139, 2065 gives 137, 2045 gives 136.
    m_text->move(0, m_counter->value() / TwipsPerPixel);
}

void frmAbout::Timer1_Timer()
{
    // Below -30210, within 30 twips of the minimum, the value jumps back to 2085 and the roll
    // restarts from below the strip; otherwise it drops 20 twips.
    if (m_counter->value() < m_counter->minimum() + 30)
        m_counter->setValue(m_counter->maximum());
    else
        m_counter->setValue(m_counter->value() - 20);
    placeText();
}

void frmAbout::Text1_DblClick()
{
    // Pauses a running roll and resumes a paused one.
    m_timer->setEnabled(!m_timer->Enabled());
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    // Only the credits view's viewport is handled here; every other event goes on to QDialog.
    if (watched == m_text->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            Text1_DblClick();
            // The double-click is consumed, so the view never acts on it itself.
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QTextCursor c = m_text->cursorForPosition(pos);
            const QString word = wordAt(m_text->toPlainText(), c.position());
            // Every move replaces the context's current link with the word under the pointer, link
            // or not.
            m_context.CurrentLink = word;
            QString tip;
            if (word.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
                tip = QStringLiteral("Click here to send mail to ") + word.mid(7);
            else if (word.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
                     word.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
                tip = QStringLiteral("Click here to navigate at ") + word;
            else if (word.contains(QLatin1Char('@')))
                tip = QStringLiteral("Click here to send mail to ") + word;
            m_text->viewport()->setToolTip(tip);
            if (tip.isEmpty())
                m_text->viewport()->unsetCursor();
            else
                m_text->viewport()->setCursor(Qt::PointingHandCursor);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmAbout::closeEvent(QCloseEvent *event)
{
    try {
        // The counter goes back to its starting value, so the roll starts from below if the box is
        // shown again; the view itself is not moved here.
        m_timer->setEnabled(false);
        m_counter->setRange(-TextHeight, ViewingHeight);
        m_counter->setValue(ViewingHeight);
    } catch (const KovaError &e) {
        if (m_context.prompter)
            showStandardError(*m_context.prompter, e, kovaContext(QStringLiteral("FrmAbout::Unload")));
    }
    QDialog::closeEvent(event);
}

} // namespace kova::shell
