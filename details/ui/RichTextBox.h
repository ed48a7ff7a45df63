#pragma once
#include <QColor>
#include <QCursor>
#include <QTextEdit>

class QPrinter;

namespace kova::details
{

// The rich text box every window with rich text uses. Positions, lengths and
// the plain text all count a line break as the two characters CR LF, so a
// position found in Text() can be selected directly.
class RichTextBox : public QTextEdit
{
    Q_OBJECT
public:
    // Mouse pointer numbers the callers use.
    enum Pointer { Default = 0, Arrow = 1, IBeam = 3, Hourglass = 11, Custom = 99 };
    // Find options, combinable.
    enum FindOption { WholeWord = 2, MatchCase = 4 };

    explicit RichTextBox(QWidget *parent = nullptr);

    // Plain text with CR LF line breaks, read and written whole. Writing it
    // drops every formatting and the undo history.
    QString Text() const;
    void setText(const QString &text);
    // The whole content as rich text markup, and loading such markup.
    QByteArray TextRTF() const;
    void setTextRTF(const QByteArray &rtf);
    // Loads a rich text file, or a plain text file in the code page. False
    // when the file cannot be read or is larger than a document may be; the
    // box is then unchanged.
    bool LoadFile(const QString &path);

    int SelStart() const;
    void setSelStart(int start);
    int SelLength() const;
    void setSelLength(int length);
    QString SelText() const;
    void setSelText(const QString &text);
    int TextLength() const;

    // Formatting of the selection, or of what is typed or appended at the caret.
    QColor SelColor() const;
    void setSelColor(const QColor &color);
    bool SelUnderline() const;
    void setSelUnderline(bool on);
    bool SelBold() const;
    void setSelBold(bool on);

    // Position of the text between start and end (end -1: the end of the
    // text), or -1. Case is ignored unless MatchCase is given.
    int Find(const QString &what, int start = 0, int end = -1, int options = 0) const;

    // Prints the selection, or everything when nothing is selected.
    void SelPrint(QPrinter *printer) const;

    // Wrapping width in twips; 0 wraps at the box's width.
    int RightMargin() const { return m_rightMargin; }
    void setRightMargin(int twips);

    int MousePointer() const { return m_pointer; }
    void setMousePointer(int pointer);
    QCursor MouseIcon() const { return m_mouseIcon; }
    void setMouseIcon(const QCursor &cursor);
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString &text) { setToolTip(text); }

    QColor BackColor() const;
    void setBackColor(const QColor &color);
    // Position of the box in its parent, in twips.
    int Top() const { return y() * 15; }
    void setTop(int twips) { move(x(), twips / 15); }

    // Index (in Text() positions) of the character under a point of the box,
    // in pixels relative to the box; -1 when the box holds no text.
    int CharFromPos(const QPoint &pixels) const;

    bool CanUndo() const;
    void Undo();

    // Colours and underlines ranges of Text() positions in one step, as the
    // link marking does; the plain text and the caret are not changed and no
    // Change event is raised. With joinUndo the change is undone together with
    // the last edit.
    void markRanges(const QList<QPair<int, int>> &ranges, const QColor &color, bool underline,
                    bool joinUndo = false);

    // The text of the paragraph holding a Text() position, with its CR LF
    // when another paragraph follows; *start receives its Text() position.
    // Lets the per-key and per-mouse-move work look at one paragraph only.
    QString paragraphTextAt(int textPosition, int *start) const;

    // Conversions between Text() positions and document positions.
    int toDocumentPosition(int textPosition) const;
    int toTextPosition(int documentPosition) const;

Q_SIGNALS:
    void Click();
    void DblClick();
    void KeyDown(int nKeyCode, int nShift);
    void KeyUp(int nKeyCode, int nShift);
    // Button (1 left, 2 right, 4 middle), shift state, x and y in twips.
    void MouseMove(int nButton, int nShift, int x, int y);
    void MouseUp(int nButton, int nShift, int x, int y);
    void GotFocus();
    void LostFocus();
    void Change();

public:
    // The key codes that the KeyDown and KeyUp events carry (13 Enter, 32 Space, ...).
    static int keyCodeOf(const QKeyEvent *event);
    static int shiftOf(Qt::KeyboardModifiers modifiers);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;

private:
    void applyPointer();
    void watchDocument();
    void mergeSelectionFormat(const QTextCharFormat &format);

    int m_rightMargin = 0;
    int m_pointer = Default;
    QCursor m_mouseIcon{Qt::PointingHandCursor};
    bool m_quietFormat = false;
};

// Plain text helpers shared with the documents: CR LF in the box's sense.
QString toCrLf(const QString &documentText);
QString fromCrLf(const QString &text);

} // namespace kova::details
