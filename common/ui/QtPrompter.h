/*
 * Declares the Qt-backed prompter; every dialog it shows is parented to the widget last given
 * through the constructor or setParent.
 */
#pragma once
#include "common/Prompter.h"

class QWidget;

namespace kova
{

// The real prompter: Qt message boxes and dialogs.
class QtPrompter : public Prompter
{
public:
    // A null parent makes dialogs top-level windows.
    explicit QtPrompter(QWidget *parent = nullptr) : m_parent(parent) {}
    // Affects only dialogs shown after the call.
    void setParent(QWidget *parent) { m_parent = parent; }

    // defaultButton counts from 1 in the buttons' order.
    Answer message(const QString &text, const QString &caption, Buttons buttons = Buttons::Ok,
                   Icon icon = Icon::None, int defaultButton = 1) override;
    QString openFileName(FileDialogOptions &options) override;
    QString saveFileName(FileDialogOptions &options) override;
    QString folderName(const QString &title, const QString &startFolder) override;
    std::optional<QString> inputText(const QString &prompt, const QString &title,
                                     const QString &defaultText) override;
    bool printSetup(PrintRequest &request) override;
    void beep() override;

    // "Text Files (*.txt)|*.txt|All|*.*" -> Qt's ";;"-separated filters.
    static QStringList qtFilters(const QString &filter);

private:
    // Not owned here; the prompter never deletes it.
    QWidget *m_parent;
};

} // namespace kova
