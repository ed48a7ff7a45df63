#pragma once
#include <QWidget>

namespace kova::updater
{

// The embedded browser of the news frame: Qt WebEngine when the build has
// it, a plain text browser otherwise.
class NewsPane : public QWidget
{
    Q_OBJECT
public:
    explicit NewsPane(QWidget *parent = nullptr);
    void navigate(const QString &address);
    QString address() const { return m_address; }

private:
    QWidget *m_view;
    QString m_address;
};

} // namespace kova::updater
