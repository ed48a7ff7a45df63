#pragma once
#include <QWidget>

namespace kova::shell
{

class ListBar;
class MdiMain;

// The feature list bar at the left edge of the main window.
class frmMenu : public QWidget
{
    Q_OBJECT
public:
    explicit frmMenu(MdiMain &main, QWidget *parent = nullptr);

    ListBar *SSListBar1() const { return m_bar; }
    // The action of one list bar item, chosen by its text.
    void SSListBar1_ListItemClick(const QString &itemText);

private:
    void sectionSteps(const QString &section);
    // Shows a document window at the launch position, beside the list bar.
    QWidget *showDocument(const QString &name);
    void recreateDocument(const QString &name);

    MdiMain &m_main;
    ListBar *m_bar;
};

} // namespace kova::shell
