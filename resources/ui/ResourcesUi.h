#pragma once
#include <QLabel>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QListWidget;
class QWidget;

namespace kova
{
struct AppContext;
class Prompter;
} // namespace kova

namespace kova::resources
{

// Caption of the program's own messages.
inline QString appTitle()
{
    return QStringLiteral("KOVA");
}

// Folders from the live options; an empty picker (nothing stored yet) means
// the default below the program folder.
QString reviewsFolder(const AppContext &ctx);
QString companysFolder(const AppContext &ctx);

// Closes the window the widget lives in: its MDI sub-window when it has one,
// otherwise the widget itself when it is a window.
void closeOwnWindow(QWidget *widget);

// A label in bold: the captions above the windows' fields.
QLabel *heading(const QString &text, QWidget *parent);

// Places a dialog over the middle of the window it belongs to.
void centreOver(QWidget *dialog, QWidget *owner);

// Fills a list with the names sorted without regard to case; an empty list
// is reported as an error. The owner does not repaint meanwhile.
void CopyList(QWidget *owner, Prompter &prompter, const QStringList &source, QListWidget *destination);

// Calls `gained` when the keyboard focus moves into the widget's window part
// and `lost` when it leaves it.
class ChildFocusWatcher : public QObject
{
    Q_OBJECT
public:
    ChildFocusWatcher(QWidget *watched, std::function<void()> gained, std::function<void()> lost);

private:
    bool inside(QWidget *w) const;
    QWidget *m_watched;
    std::function<void()> m_gained;
    std::function<void()> m_lost;
};

// A label that acts as a link: pointing-hand cursor, its own colour, clicked().
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(const QString &text, QWidget *parent = nullptr);
Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace kova::resources
