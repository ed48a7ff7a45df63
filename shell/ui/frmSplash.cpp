/*
 * Shows a borderless splash window that paints a background pixmap and steps a small animation on
 * a 200 ms timer. On the seventh tick it runs the caller's start-up steps and then closes itself.
 * The constructor builds the animation label and the timer, and installs an application-wide event
 * filter. That filter hides the splash while any modal window or dialog is up and shows it again
 * once the last one hides. m_counter chooses both the animation frame and the moment of start-up,
 * and m_busy stops that start-up from being entered twice.
 */
#include "shell/ui/frmSplash.h"

#include "common/objTimer.h"
#include "shell/ui/ShellArt.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace kova::shell
{

frmSplash::frmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // The close() at the end of Timer1_Timer frees the widget, so nothing may use the pointer
    // after the splash closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ShellArt::programIcon());
    // 10905 x 4680 twips.
    setFixedSize(727, 312);
    m_animation = new hidpi::ArtLabel(this);
    m_animation->setObjectName(QStringLiteral("imgAnimation"));
    m_animation->setGeometry(125, 276, 120, 20);
    // The drawing reads m_shown when it paints, so calling refresh() after changing m_shown
    // redraws the new frame at the label's pixel ratio.
    m_animation->setDrawing([this](qreal ratio) { return ShellArt::leopardFrame(m_shown, ratio); });
    m_background = ShellArt::splashBackground(size(), true, hidpi::ratioFor(this));
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // Centres on the primary screen's usable area: for an area at (0,0) sized 1920x1040,
        // (960,519) minus (363,155) puts the window at (597,364).
        move(avail.center() - rect().center());
    }
    m_timer = new objTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(200);
    connect(m_timer, &objTimer::Timer, this, &frmSplash::Timer1_Timer);
    m_timer->setEnabled(true);
    // Watching every object's events lets dialogs opened by start-up steps push the splash aside.
    qApp->installEventFilter(this);
}

bool frmSplash::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched != this && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        // Only top-level windows that are modal or are a QDialog count; ordinary windows leave the
        // splash up.
        const bool asks = w->isWindow() && (w->isModal() || qobject_cast<QDialog *>(w));
        if (asks && type == QEvent::Show && !m_askers.contains(w)) {
            m_askers.append(w);
            hide();
        } else if (type == QEvent::Hide && m_askers.removeAll(w) > 0) {
            // Entries whose window has been deleted turn null and are dropped here, so they can
            // never keep the list from emptying.
            m_askers.removeAll(nullptr);
            if (m_askers.isEmpty())
                show();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmSplash::paintEvent(QPaintEvent *)
{
    // Shown on a screen of another scale than it was drawn for.
    if (!qFuzzyCompare(m_background.devicePixelRatio(), devicePixelRatioF()))
        m_background = ShellArt::splashBackground(size(), true, devicePixelRatioF());
    QPainter p(this);
    p.drawPixmap(0, 0, m_background);
}

void frmSplash::Timer1_Timer()
{
    // A message box shown by a start-up step runs the event loop; the timer
    // must not start the program a second time meanwhile.
    if (m_busy)
        return;
    // The counter starts at 0, and ticks one to six raise it to 6 while showing frames 1 to 6, so
    // the seventh tick enters here.
    if (m_counter == 6) {
        m_busy = true;
        m_timer->setEnabled(false);
        for (const auto &step : seventhTickSteps) {
            try {
                // Calling an empty std::function would throw, so empty entries are skipped.
                if (step)
                    step();
            } catch (...) {
            }
        }
        m_busy = false;
        ++m_counter;
        close();
        return;
    }
    ++m_counter;
    if (m_counter >= 0 && m_counter < LeopardFrames) {
        m_shown = m_counter;
        m_animation->refresh();
    }
}

} // namespace kova::shell
