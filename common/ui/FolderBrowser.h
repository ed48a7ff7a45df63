#pragma once
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace kova
{

class Prompter;

// A folder picker: a text box with a browse button at its right edge. The
// music player's variant moves only the button on resize and offers Browse.
class FolderBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit FolderBrowser(Prompter &prompter, QWidget *parent = nullptr, bool playerVariant = false);

    QString Text() const;
    void setText(const QString &text);
    bool Locked() const;
    void setLocked(bool locked);
    int SelStart() const;
    void setSelStart(int start);
    int SelLength() const;
    void setSelLength(int length);
    QString SelText() const;
    void setSelText(const QString &text);
    QColor BackColor() const;
    void setBackColor(const QColor &c);
    QColor ForeColor() const;
    void setForeColor(const QColor &c);
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString &text);

    // The browse button's action: the folder dialog "Select a folder".
    // True when a folder was chosen (it is then the text).
    bool Browse();
    void Refresh() {}

    QLineEdit *textBox() const { return m_text; }
    QToolButton *browseButton() const { return m_button; }

Q_SIGNALS:
    void Change();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Prompter &m_prompter;
    QLineEdit *m_text;
    QToolButton *m_button;
    bool m_playerVariant;
};

} // namespace kova
