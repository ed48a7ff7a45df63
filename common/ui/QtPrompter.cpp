/*
 * Implements the prompter with modal Qt dialogs parented to m_parent: message boxes, open and save
 * file dialogs, a folder chooser, a text input and the print dialog. Message buttons and answers
 * map between the prompter's enums and Qt's standard buttons. Pipe-separated file filters go
 * through qtFilters, and the file dialogs write the chosen filter's 1-based index back into the
 * options.
 */
#include "common/ui/QtPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace kova
{

QStringList QtPrompter::qtFilters(const QString &filter)
{
    // Parts pair up as description then patterns; an odd trailing description is dropped.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        QString patterns = parts.at(i + 1);
        // "*.jpg;*.png" becomes "*.jpg *.png", the space-separated form Qt reads.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the parentheses; keep the user's text
        // when it already shows them.
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (") + patterns + QLatin1Char(')');
        else
            description = description.left(description.indexOf(QLatin1Char('('))).trimmed() +
                          QStringLiteral(" (") + patterns + QLatin1Char(')');
        // E.g. "Text Files (*.txt)|*.txt|All|*.*" yields "Text Files (*.txt)" and "All (*.*)":
        // text already in parentheses is replaced by the patterns.
        out << description;
    }
    return out;
}

Answer QtPrompter::message(const QString &text, const QString &caption, Buttons buttons, Icon icon,
                           int defaultButton)
{
    // Parented to m_parent, which may be null for a top-level box.
    QMessageBox box(m_parent);
    box.setWindowTitle(caption);
    // Messages are plain text: a name or reason from outside (a file, a
    // server's certificate) holding "<b>" must not turn into markup.
    box.setTextFormat(Qt::PlainText);
    // Messages break lines with CR LF or a lone CR.
    box.setText(QString(text)
                    .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                    .replace(QLatin1Char('\r'), QLatin1Char('\n')));
    switch (icon) {
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::None:
        break;
    }
    // order keeps the buttons' sequence so defaultButton can count into it.
    QList<QMessageBox::StandardButton> order;
    switch (buttons) {
    case Buttons::Ok:
        order = {QMessageBox::Ok};
        break;
    case Buttons::OkCancel:
        order = {QMessageBox::Ok, QMessageBox::Cancel};
        break;
    case Buttons::YesNo:
        order = {QMessageBox::Yes, QMessageBox::No};
        break;
    case Buttons::YesNoCancel:
        order = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
        break;
    case Buttons::RetryCancel:
        order = {QMessageBox::Retry, QMessageBox::Cancel};
        break;
    case Buttons::AbortRetryIgnore:
        order = {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
        break;
    }
    QMessageBox::StandardButtons set;
    for (auto b : order)
        set |= b;
    box.setStandardButtons(set);
    // defaultButton is 1-based: 2 with YesNoCancel makes No the default; out of range leaves Qt's
    // own choice.
    if (defaultButton >= 1 && defaultButton <= order.size())
        box.setDefaultButton(order.at(defaultButton - 1));
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Retry:
        return Answer::Retry;
    case QMessageBox::Abort:
        return Answer::Abort;
    case QMessageBox::Ignore:
        return Answer::Ignore;
    // Anything not listed, including Cancel itself, maps to Cancel.
    default:
        return Answer::Cancel;
    }
}

namespace
{
QString runFileDialog(QWidget *parent, FileDialogOptions &options, bool save)
{
    QFileDialog dialog(parent, options.title, options.startFolder);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open accepts only an existing file; save accepts any name.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt asks before overwriting only for a save with overwritePrompt set.
    if (!save || !options.overwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = QtPrompter::qtFilters(options.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex is 1-based and clamped: 0 picks the first filter, 5 with two filters the
        // second.
        const int index = qBound(1, options.filterIndex, int(filters.size()));
        dialog.selectNameFilter(filters.at(index - 1));
    }
    if (!options.fileName.isEmpty())
        dialog.selectFile(options.fileName);
    // On cancel the options, filterIndex included, are left unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // Written back for the caller's next dialog; a filter not in the list gives 0.
    options.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return dialog.selectedFiles().first();
}
} // namespace

QString QtPrompter::openFileName(FileDialogOptions &options)
{
    return runFileDialog(m_parent, options, false);
}

QString QtPrompter::saveFileName(FileDialogOptions &options)
{
    return runFileDialog(m_parent, options, true);
}

QString QtPrompter::folderName(const QString &title, const QString &startFolder)
{
    // An empty string means the user cancelled.
    return QFileDialog::getExistingDirectory(m_parent, title, startFolder);
}

std::optional<QString> QtPrompter::inputText(const QString &prompt, const QString &title,
                                             const QString &defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, title, prompt, QLineEdit::Normal, defaultText, &ok);
    // nullopt marks a cancel, distinct from an accepted empty text.
    if (!ok)
        return std::nullopt;
    return text;
}

bool QtPrompter::printSetup(PrintRequest &request)
{
    // No printer object, no dialog.
    if (!request.printer)
        return false;
    QPrintDialog dialog(request.printer, m_parent);
    // The texts print whole or as their selection: no page numbers to choose.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // The selection choice is offered only when the caller has one, and is preselected then.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, request.selectionAvailable);
    if (request.selectionAvailable)
        request.printer->setPrintRange(QPrinter::Selection);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The dialog records the user's choice in the printer's range, read back here.
    request.selectionOnly = request.printer->printRange() == QPrinter::Selection;
    return true;
}

void QtPrompter::beep()
{
    QApplication::beep();
}

} // namespace kova
