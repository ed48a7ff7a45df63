#pragma once
#include <QWidget>

class QLabel;

namespace kova::updater
{

// The start-up splash: no caption text, fixed, no close box, centred, not in
// the task bar; it names what is being fetched.
class frmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);
    // Sets the blue label and shows it at once.
    void setLabel(const QString &text);
    QString label() const;

private:
    QLabel *m_label;
};

} // namespace kova::updater
