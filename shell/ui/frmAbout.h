/*
 * Declares the about dialog as a QDialog that keeps plain pointers to its child widgets (two text
 * boxes, a scroll bar, a timer, picture buttons and two container widgets) and hands most of them
 * out through const accessors, along with a static credits text. Timer ticks and double-clicks
 * reach it through public handlers, and event filtering and closing are overridden.
 */
#pragma once
#include "shell/LinkMarks.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QScrollBar;
class QTextEdit;

namespace kova
{
struct AppContext;
class axButton;
class objTimer;
} // namespace kova

namespace kova::shell
{

// The about box: pictures, two credit lines, two link buttons, and the
// credits scrolling upward in a loop.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(AppContext &context, QWidget *owner = nullptr);
    ~frmAbout() override;

    void Timer1_Timer();
    void Text1_DblClick();
    QTextEdit *Text1() const { return m_text; }
    QScrollBar *VScroll1() const { return m_counter; }
    objTimer *Timer1() const { return m_timer; }
    QWidget *viewingArea() const { return m_viewing; }
    axButton *webButton() const { return m_web; }
    axButton *mailButton() const { return m_mail; }

    static QString creditsText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void markLinks();
    void placeText();

    // Held by reference, so the context must outlive the dialog.
    AppContext &m_context;
    QWidget *m_upper;
    QWidget *m_viewing;
    QTextEdit *m_text;
    QPlainTextEdit *m_credit;
    QScrollBar *m_counter;
    objTimer *m_timer;
    axButton *m_web, *m_mail;
};

} // namespace kova::shell
