#include "details/ui/RichTextBox.h"

#include "common/CodePage.h"
#include "details/CheatText.h"
#include "details/Rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace kova::details
{

// Counts the breaks first, so a text without any is returned as it is, and otherwise the output is
// reserved once. Each Qt paragraph or line separator and each LF becomes CR LF, so "a" U+2029 "b"
// becomes "a\r\nb".
QString toCrLf(const QString &documentText)
{
    qsizetype breaks = 0;
    for (QChar c : documentText)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QLatin1Char('\n'))
            ++breaks;
    if (!breaks)
        return documentText;
    QString out;
    out.reserve(documentText.size() + breaks);
    for (QChar c : documentText) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QLatin1Char('\n'))
            out += QLatin1String("\r\n");
        else if (c.unicode() != 0xFDD0 && c.unicode() != 0xFDD1) // frame markers are no text
            out += c;
    }
    return out;
}

// The inverse mapping: a CR LF pair, a lone CR, a lone LF or either Qt separator each become one
// LF, which setPlainText turns into a paragraph break.
QString fromCrLf(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1Char('\n');
        } else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            out += QLatin1Char('\n');
        } else {
            out += c;
        }
    }
    return out;
}

RichTextBox::RichTextBox(QWidget *parent) : QTextEdit(parent)
{
    // Only plain text enters through the widget's own paths, and Tab is typed into the box. Mouse
    // tracking on the viewport feeds MouseMove even with no button down.
    setAcceptRichText(false);
    setTabChangesFocus(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    watchDocument();
}

void RichTextBox::watchDocument()
{
    // Change fires for every content change except the format merges and markings the box makes
    // itself, which set m_quietFormat around them.
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int, int) {
        if (!m_quietFormat)
            Q_EMIT Change();
    });
}

QString RichTextBox::Text() const
{
    return toCrLf(document()->toRawText());
}

void RichTextBox::setText(const QString &text)
{
    // The widget's own plain text path is many times faster on long texts than
    // inserting through a cursor; a blank insertion format makes it drop every
    // formatting the box had.
    setCurrentCharFormat(QTextCharFormat());
    setPlainText(fromCrLf(text));
    setTextCursor(QTextCursor(document()));
}

QByteArray RichTextBox::TextRTF() const
{
    return Rtf::write(document());
}

void RichTextBox::setTextRTF(const QByteArray &rtf)
{
    if (!Rtf::looksLikeRtf(rtf)) {
        setText(CodePage::decode(rtf));
        return;
    }
    // Built apart from the widget, then put in place: filling a document that
    // the widget watches costs far more on long texts.
    QTextDocument *old = document();
    auto *doc = new QTextDocument(this);
    doc->setDefaultFont(old->defaultFont());
    doc->setDefaultTextOption(old->defaultTextOption());
    doc->setDocumentMargin(old->documentMargin());
    doc->setUseDesignMetrics(old->useDesignMetrics());
    Rtf::read(rtf, doc);
    doc->setUndoRedoEnabled(true);
    // The old document's connection is cut before the swap, so the old document can no longer emit
    // Change.
    disconnect(old, nullptr, this, nullptr);
    // The first document belongs to the widget, which deletes it on the swap;
    // later ones belong to the box.
    const bool ours = old->parent() == this;
    setDocument(doc);
    watchDocument();
    if (ours)
        delete old;
    setTextCursor(QTextCursor(doc));
    // A single Change covers the whole load, since the new document was filled before it was
    // watched.
    Q_EMIT Change();
}

bool RichTextBox::LoadFile(const QString &path)
{
    QByteArray bytes;
    if (!CheatText::readBytes(path, &bytes))
        return false;
    setTextRTF(bytes);
    return true;
}

// Binary search for the last block whose text start is at or before e. Blocks "ab" and "cd" start
// at text 0 and 4 (document 0 and 3), so text 5 is block 1 at offset 1, which is document 4. An
// offset past the block's end, such as the LF half of CR LF at text 3, is clamped to the block's
// break, document 2.
int RichTextBox::toDocumentPosition(int e) const
{
    if (e <= 0)
        return 0;
    const QTextDocument *doc = document();
    // Block n starts at text position (document position + n): each earlier
    // break counts two characters in the text and one in the document.
    int lo = 0, hi = doc->blockCount() - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (doc->findBlockByNumber(mid).position() + mid <= e)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QTextBlock b = doc->findBlockByNumber(lo);
    const int offset = e - (b.position() + lo);
    return b.position() + qMin(offset, b.length() - 1);
}

int RichTextBox::toTextPosition(int d) const
{
    const QTextBlock b = document()->findBlock(d);
    // Adds one per earlier block for the extra CR; a position past the document maps to the text
    // length.
    return b.isValid() ? d + b.blockNumber() : TextLength();
}

// Returns the paragraph's start in text positions, and its text followed by CR LF unless it is the
// last paragraph, so offsets into it match Text().
QString RichTextBox::paragraphTextAt(int textPosition, int *start) const
{
    const QTextBlock b = document()->findBlock(toDocumentPosition(qMax(0, textPosition)));
    if (!b.isValid()) {
        *start = 0;
        return QString();
    }
    *start = b.position() + b.blockNumber();
    QString text = b.text();
    if (b.next().isValid())
        text += QLatin1String("\r\n");
    return text;
}

int RichTextBox::TextLength() const
{
    const QTextDocument *doc = document();
    // characterCount includes one trailing separator, hence the -1, and each of the blockCount-1
    // breaks adds one for CR LF. For "ab","cd": 6 - 1 + 1 = 6, the length of "ab\r\ncd".
    return doc->characterCount() - 1 + (doc->blockCount() - 1);
}

int RichTextBox::SelStart() const
{
    return toTextPosition(textCursor().selectionStart());
}

void RichTextBox::setSelStart(int start)
{
    QTextCursor c = textCursor();
    // The start is clamped to the text, so any out-of-range value puts the caret at one end; the
    // selection collapses either way.
    c.setPosition(toDocumentPosition(qBound(0, start, TextLength())));
    setTextCursor(c);
}

int RichTextBox::SelLength() const
{
    const QTextCursor c = textCursor();
    return toTextPosition(c.selectionEnd()) - toTextPosition(c.selectionStart());
}

void RichTextBox::setSelLength(int length)
{
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    // Keeps the selection's start and extends it by length text characters, a break counting two;
    // a negative length selects nothing.
    const int end = toDocumentPosition(qBound(0, toTextPosition(start) + qMax(0, length), TextLength()));
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QString RichTextBox::SelText() const
{
    return toCrLf(textCursor().selectedText());
}

void RichTextBox::setSelText(const QString &text)
{
    QTextCursor c = textCursor();
    c.insertText(fromCrLf(text));
    setTextCursor(c);
}

namespace
{
QTextCharFormat selectionFormat(const QTextCursor &cursor)
{
    if (!cursor.hasSelection())
        return cursor.charFormat();
    QTextCursor c(cursor.document());
    // With a selection, the format is read just after the first selected character, so it
    // describes the selection's start rather than the character before it.
    c.setPosition(cursor.selectionStart() + 1);
    return c.charFormat();
}
} // namespace

QColor RichTextBox::SelColor() const
{
    const QTextCharFormat f = selectionFormat(textCursor());
    // A format without a foreground brush is drawn in the palette's text colour, so that colour is
    // what is reported.
    return f.foreground().style() == Qt::NoBrush ? palette().color(QPalette::Text) : f.foreground().color();
}

void RichTextBox::mergeSelectionFormat(const QTextCharFormat &format)
{
    m_quietFormat = true;
    // mergeCurrentCharFormat applies to the selection, or to the insertion format at the caret
    // when nothing is selected.
    mergeCurrentCharFormat(format);
    m_quietFormat = false;
}

void RichTextBox::setSelColor(const QColor &color)
{
    QTextCharFormat f;
    f.setForeground(color);
    mergeSelectionFormat(f);
}

bool RichTextBox::SelUnderline() const
{
    return selectionFormat(textCursor()).fontUnderline();
}

void RichTextBox::setSelUnderline(bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    mergeSelectionFormat(f);
}

bool RichTextBox::SelBold() const
{
    return selectionFormat(textCursor()).fontWeight() >= QFont::Bold;
}

void RichTextBox::setSelBold(bool on)
{
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeSelectionFormat(f);
}

// Searches Text(), so start, end and the result are all CR LF positions. A negative or too large
// end means the end of the text, and a match must finish by end. WholeWord rejects a match with a
// letter or digit on either side and tries the next position. An empty pattern gives -1.
int RichTextBox::Find(const QString &what, int start, int end, int options) const
{
    if (what.isEmpty())
        return -1;
    const QString text = Text();
    if (end < 0 || end > text.size())
        end = int(text.size());
    const Qt::CaseSensitivity cs = (options & MatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype p = text.indexOf(what, qMax(0, start), cs); p >= 0 && p + what.size() <= end;
         p = text.indexOf(what, p + 1, cs)) {
        if (options & WholeWord) {
            const bool leftOk = p == 0 || !text[p - 1].isLetterOrNumber();
            const qsizetype after = p + what.size();
            const bool rightOk = after >= text.size() || !text[after].isLetterOrNumber();
            if (!leftOk || !rightOk)
                continue;
        }
        return int(p);
    }
    return -1;
}

void RichTextBox::SelPrint(QPrinter *printer) const
{
    if (!printer)
        return;
    std::unique_ptr<QTextDocument> doc;
    const QTextCursor c = textCursor();
    // Prints either the selection, as a fragment that keeps its formatting, or a copy of the whole
    // document; the printed document is never the one on screen.
    if (c.hasSelection()) {
        doc = std::make_unique<QTextDocument>();
        doc->setDefaultFont(document()->defaultFont());
        QTextCursor(doc.get()).insertFragment(c.selection());
    } else {
        doc.reset(document()->clone());
    }
    doc->print(printer);
}

void RichTextBox::setRightMargin(int twips)
{
    m_rightMargin = qMax(0, twips);
    if (m_rightMargin > 0) {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        // The margin in twips becomes a wrap width in pixels at 15 twips each, so 4500 twips wrap
        // at 300 pixels; zero or less wraps at the widget's width.
        setLineWrapColumnOrWidth(m_rightMargin / 15);
    } else {
        setLineWrapMode(QTextEdit::WidgetWidth);
    }
}

void RichTextBox::applyPointer()
{
    switch (m_pointer) {
    case Custom:
        viewport()->setCursor(m_mouseIcon);
        break;
    case Arrow:
        viewport()->setCursor(Qt::ArrowCursor);
        break;
    case Hourglass:
        viewport()->setCursor(Qt::WaitCursor);
        break;
    default:
        viewport()->setCursor(Qt::IBeamCursor);
        break;
    }
}

void RichTextBox::setMousePointer(int pointer)
{
    // An unchanged pointer is skipped, since mouse moves set it again and again.
    if (pointer == m_pointer)
        return;
    m_pointer = pointer;
    applyPointer();
}

void RichTextBox::setMouseIcon(const QCursor &cursor)
{
    m_mouseIcon = cursor;
    applyPointer();
}

QColor RichTextBox::BackColor() const
{
    return palette().color(QPalette::Base);
}

void RichTextBox::setBackColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

int RichTextBox::CharFromPos(const QPoint &pixels) const
{
    const QTextDocument *doc = document();
    if (doc->isEmpty())
        return -1;
    // The point is in the box's pixels. Mapped into the viewport and shifted by the scroll bars,
    // it becomes a document coordinate for the hit test.
    const QPoint vp = viewport()->mapFrom(this, pixels);
    const QPointF pt(vp.x() + horizontalScrollBar()->value(), vp.y() + verticalScrollBar()->value());
    const int pos = doc->documentLayout()->hitTest(pt, Qt::FuzzyHit);
    if (pos < 0)
        return -1;
    const QTextBlock block = doc->findBlock(pos);
    const QTextLayout *layout = block.layout();
    if (!block.isValid() || !layout || layout->lineCount() == 0)
        return toTextPosition(pos);
    const QRectF br = doc->documentLayout()->blockBoundingRect(block);
    const QPointF local = pt - br.topLeft();
    QTextLine line = layout->lineAt(0);
    // Picks the first line whose bottom is below the point, or the last line when the point is
    // below them all.
    for (int i = 0; i < layout->lineCount(); ++i) {
        line = layout->lineAt(i);
        if (local.y() < line.rect().bottom())
            break;
    }
    const bool lastLine = line.lineNumber() == layout->lineCount() - 1;
    if (local.x() >= line.x() + line.naturalTextWidth()) {
        // Beyond the end of the line: the line's break, or its last character
        // when the line is wrapped.
        if (lastLine || line.textLength() == 0)
            return toTextPosition(block.position() + block.length() - 1);
        return toTextPosition(block.position() + line.textStart() + line.textLength() - 1);
    }
    // The character under x, clamped to the line's own characters so that a hit near the line's
    // edge still reports one of them.
    int inBlock = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
    const int lineEnd = line.textStart() + qMax(0, line.textLength() - 1);
    inBlock = qBound(line.textStart(), inBlock, lineEnd);
    return toTextPosition(block.position() + inBlock);
}

bool RichTextBox::CanUndo() const
{
    return document()->isUndoAvailable();
}

void RichTextBox::Undo()
{
    undo();
}

void RichTextBox::markRanges(const QList<QPair<int, int>> &ranges, const QColor &color, bool underline,
                             bool joinUndo)
{
    if (ranges.isEmpty())
        return;
    QTextDocument *doc = document();
    // Marking a freshly loaded text is no edit the user should undo.
    const bool quietHistory = !joinUndo && !doc->isUndoAvailable() && !doc->isRedoAvailable();
    m_quietFormat = true;
    // With undo switched off, the marks leave no history, so the first Undo after a load does not
    // strip the link colours.
    if (quietHistory)
        doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    if (joinUndo)
        c.joinPreviousEditBlock();
    else
        c.beginEditBlock();
    QTextCharFormat f;
    f.setForeground(color);
    f.setFontUnderline(underline);
    // Walk the paragraphs once in text order instead of searching for each position.
    QList<QPair<int, int>> sorted = ranges;
    std::sort(sorted.begin(), sorted.end());
    QTextBlock block = doc->begin();
    int blockText = 0; // Text() position of the block's start
    auto toDoc = [&](int e) {
        while (block.next().isValid() && blockText + block.length() + 1 <= e) {
            blockText += block.length() + 1; // its characters and CR LF
            block = block.next();
        }
        return block.position() + qBound(0, e - blockText, block.length() - 1);
    };
    for (const auto &r : std::as_const(sorted)) {
        const int from = toDoc(r.first);
        const int to = toDoc(r.first + r.second);
        // A range that is empty, or collapses after clamping, is skipped.
        if (to <= from)
            continue;
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        c.mergeCharFormat(f);
    }
    c.endEditBlock();
    if (quietHistory)
        doc->setUndoRedoEnabled(true);
    m_quietFormat = false;
}

int RichTextBox::keyCodeOf(const QKeyEvent *event)
{
    const int k = event->key();
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_End:
        return 35;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    default:
        break;
    }
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return k;
    // Other keys below 256 pass through as Qt's key code; higher codes report 0.
    return k < 256 ? k : 0;
}

int RichTextBox::shiftOf(Qt::KeyboardModifiers m)
{
    // Shift 1, Ctrl 2, Alt 4, added together; Ctrl+Shift gives 3.
    return ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) |
           ((m & Qt::AltModifier) ? 4 : 0);
}

namespace
{
// In a text box that takes Tab as a character, Ctrl+Tab goes on to the next
// control and Shift+Tab back, so the keyboard is never caught in it.
int focusStep(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers m = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Tab && m == Qt::ControlModifier)
        return 1;
    if (event->key() == Qt::Key_Backtab &&
        (m == Qt::ShiftModifier || m == (Qt::ShiftModifier | Qt::ControlModifier)))
        return -1;
    return 0;
}

// Takes the key press of a Ctrl+Tab that has already moved the focus, before
// the document area's own window switching (a filter on the whole program)
// sees it; gone once that press has been handled.
class FocusKeyTaken : public QObject
{
public:
    FocusKeyTaken()
    {
        // The zero-delay timer deletes the filter on the next pass of the event loop. Until then,
        // Tab and Backtab key events anywhere in the program are eaten.
        qApp->installEventFilter(this);
        QTimer::singleShot(0, this, [this] { delete this; });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        return key == Qt::Key_Tab || key == Qt::Key_Backtab;
    }
};
} // namespace

bool RichTextBox::event(QEvent *event)
{
    // Ctrl+Tab (and Ctrl+Shift+Tab) here is the way out of the box, before
    // any window's shortcut; Shift+Tab alone comes as a key press.
    if (event->type() == QEvent::ShortcutOverride && !isReadOnly()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only the Ctrl forms are handled at shortcut time; plain Shift+Tab has no Ctrl and is
        // left to keyPressEvent.
        if (const int step = focusStep(key); step != 0 && (key->modifiers() & Qt::ControlModifier)) {
            event->accept();
            new FocusKeyTaken;
            QWidget::focusNextPrevChild(step > 0);
            return true;
        }
    }
    return QTextEdit::event(event);
}

void RichTextBox::keyPressEvent(QKeyEvent *event)
{
    // KeyDown is emitted for every press, including presses the box then uses for focus moves or
    // line breaks.
    Q_EMIT KeyDown(keyCodeOf(event), shiftOf(event->modifiers()));
    if (const int step = focusStep(event); step < 0 && !isReadOnly()) {
        QWidget::focusNextPrevChild(false);
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ShiftModifier) && !isReadOnly()) {
        // A line break is always a paragraph break here, so positions stay CR LF.
        QTextCursor c = textCursor();
        // insertBlock makes a new paragraph in place of the line separator that QTextEdit inserts
        // for Shift+Enter.
        c.insertBlock();
        setTextCursor(c);
        ensureCursorVisible();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void RichTextBox::keyReleaseEvent(QKeyEvent *event)
{
    QTextEdit::keyReleaseEvent(event);
    Q_EMIT KeyUp(keyCodeOf(event), shiftOf(event->modifiers()));
}

namespace
{
int buttonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}
int buttonsOf(Qt::MouseButtons b)
{
    return ((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) |
           ((b & Qt::MiddleButton) ? 4 : 0);
}
} // namespace

void RichTextBox::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    // Event positions are in viewport pixels; mapped to the box and multiplied by 15 they become
    // twips, so 20 pixels report 300.
    const QPoint p = viewport()->mapTo(this, event->position().toPoint());
    Q_EMIT MouseMove(buttonsOf(event->buttons()), shiftOf(event->modifiers()), p.x() * 15, p.y() * 15);
}

void RichTextBox::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    const QPoint p = viewport()->mapTo(this, event->position().toPoint());
    Q_EMIT MouseUp(buttonOf(event->button()), shiftOf(event->modifiers()), p.x() * 15, p.y() * 15);
    // Click follows MouseUp and comes only for the left button.
    if (event->button() == Qt::LeftButton)
        Q_EMIT Click();
}

void RichTextBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTextEdit::mouseDoubleClickEvent(event);
    Q_EMIT DblClick();
}

void RichTextBox::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    Q_EMIT GotFocus();
}

void RichTextBox::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    Q_EMIT LostFocus();
}

bool RichTextBox::canInsertFromMimeData(const QMimeData *source) const
{
    // Any source with text is accepted, so rich clipboard content is taken as its plain text.
    return source->hasText();
}

void RichTextBox::insertFromMimeData(const QMimeData *source)
{
    // Pasted and dropped text comes in plain, in the formatting at the caret.
    if (!source->hasText())
        return;
    QTextCursor c = textCursor();
    // Pasted breaks are mapped as in setText, so a CR LF from the clipboard becomes a single
    // paragraph break.
    c.insertText(fromCrLf(source->text()));
    setTextCursor(c);
    ensureCursorVisible();
}

} // namespace kova::details
