/*
 * A folder picker made of a line edit holding the path and a fixed-width tool button, both laid
 * out by this widget on resize, with a separator line painted just left of the button. Text,
 * selection, colour and read-only properties forward to the line edit, and each text change raises
 * Change. The button and Alt+Down in the text box both run Browse, which asks the prompter for a
 * folder.
 */
#include "common/ui/FolderBrowser.h"
#include "common/Prompter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace kova
{

FolderBrowser::FolderBrowser(Prompter &prompter, QWidget *parent, bool playerVariant)
    : QWidget(parent), m_prompter(prompter), m_text(new QLineEdit(this)), m_button(new QToolButton(this)),
      m_playerVariant(playerVariant)
{
    m_text->setObjectName(QStringLiteral("txtFolder"));
    m_button->setObjectName(QStringLiteral("cmdBrowse"));
    m_button->setText(QStringLiteral("..."));
    // The button never takes focus, so clicking it leaves the caret in the text box.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setFixedWidth(22);
    connect(m_button, &QToolButton::clicked, this, [this] { Browse(); });
    // setText and Browse also raise Change through this signal.
    connect(m_text, &QLineEdit::textChanged, this, [this] { Q_EMIT Change(); });
    m_text->installEventFilter(this);
    // Focus given to the composite lands in the text box.
    setFocusProxy(m_text);
    setMinimumHeight(m_text->sizeHint().height());
    resize(200, m_text->sizeHint().height());
}

QString FolderBrowser::Text() const
{
    return m_text->text();
}
void FolderBrowser::setText(const QString &text)
{
    m_text->setText(text);
}
bool FolderBrowser::Locked() const
{
    return m_text->isReadOnly();
}
void FolderBrowser::setLocked(bool locked)
{
    m_text->setReadOnly(locked);
}
int FolderBrowser::SelStart() const
{
    // With no selection the start is the caret position.
    return m_text->hasSelectedText() ? m_text->selectionStart() : m_text->cursorPosition();
}
void FolderBrowser::setSelStart(int start)
{
    m_text->setCursorPosition(start);
}
int FolderBrowser::SelLength() const
{
    return int(m_text->selectedText().size());
}
void FolderBrowser::setSelLength(int length)
{
    // Selects length characters from the start SelStart reports.
    m_text->setSelection(SelStart(), length);
}
QString FolderBrowser::SelText() const
{
    return m_text->selectedText();
}
void FolderBrowser::setSelText(const QString &text)
{
    // Replaces the selection, or inserts at the caret when there is none.
    m_text->insert(text);
}

QColor FolderBrowser::BackColor() const
{
    return m_text->palette().color(QPalette::Base);
}
void FolderBrowser::setBackColor(const QColor &c)
{
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::Base, c);
    m_text->setPalette(pal);
}
QColor FolderBrowser::ForeColor() const
{
    return m_text->palette().color(QPalette::Text);
}
void FolderBrowser::setForeColor(const QColor &c)
{
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::Text, c);
    m_text->setPalette(pal);
}

void FolderBrowser::setToolTipText(const QString &text)
{
    setToolTip(text);
    // A hidden control's text box gets the tip in showEvent instead.
    if (isVisible())
        m_text->setToolTip(text);
}

bool FolderBrowser::Browse()
{
    m_text->setFocus();
    QString folder = m_prompter.folderName(QStringLiteral("Select a folder"), m_text->text());
    if (folder.isEmpty())
        return false;
    // The chosen path is cut at any NUL character and then kept to its first 512 characters.
    const qsizetype nul = folder.indexOf(QChar(0));
    if (nul >= 0)
        folder.truncate(nul);
    m_text->setText(folder.left(512));
    return true;
}

bool FolderBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Alt+Down opens the dialog, as on a drop-down list, and the key is consumed.
        if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) {
            Browse();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FolderBrowser::resizeEvent(QResizeEvent *)
{
    const int bw = m_button->width();
    m_button->setGeometry(width() - bw, 0, bw, height());
    // E.g. width 200 with a 22-pixel button: button at x 178, separator at 177, text box 175 wide
    // from x 1.
    if (!m_playerVariant)
        m_text->setGeometry(1, 1, width() - bw - 3, height());
}

void FolderBrowser::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Midlight));
    const int x = m_button->x() - 1;
    p.drawLine(x, 0, x, height() - 1);
}

void FolderBrowser::showEvent(QShowEvent *event)
{
    m_text->setToolTip(toolTip());
    QWidget::showEvent(event);
}

} // namespace kova
