/*
 * Opens, saves and prints a RichTextBox's contents for the cheat editor, asking for file names and
 * answers through the context's prompter. Text and KVX saves first pass keepAsText, which may
 * divert to an RTF save or stop the save. Writes go through CheatText, and failures are reported
 * by ReportNotSaved. Opening checks refuseLarge before reading. SaveCurrent writes only to
 * m_target, which NewCheat sets.
 */
#include "details/ui/CheatDocument.h"

#include "common/AppContext.h"
#include "common/CodePage.h"
#include "common/Prompter.h"
#include "details/CheatText.h"
#include "details/ui/RichTextBox.h"

#include <QDir>
#include <QPrinter>

namespace kova::details
{

namespace
{
// kCaption is the title of every message box in this file. The filters are written as
// "label|pattern" pairs and handed to the prompter's dialogs.
const QString kCaption = QStringLiteral("KOVA");
const QString kTextFilter = QStringLiteral("Text Files (*.txt)|*.txt");
const QString kKvxFilter = QStringLiteral("KOVA Files (*.kvx)|*.kvx");
} // namespace

void ReportNotSaved(Prompter &prompter, const QString &path, const QString &reason)
{
    prompter.message(QStringLiteral("The file ") + QDir::toNativeSeparators(path) +
                         QStringLiteral(" could not be saved: ") + reason,
                     kCaption, Buttons::Ok, Icon::Exclamation);
}

// Returns true when plain text may be written: there is no prompter, every character fits the code
// page, or the user answers No. Yes saves RTF instead, and both Yes and Cancel return false, so
// the caller skips its text write.
bool CheatDocument::keepAsText(const RichTextBox &box)
{
    if (!m_context.prompter)
        return true;
    const QString unheld = CodePage::unheldCharacters(box.Text());
    if (unheld.isEmpty())
        return true;
    // A few of them are enough to show what is meant.
    QString shown;
    int count = 0;
    // At most 10 characters are listed, separated by spaces. A high surrogate followed by another
    // unit counts as one two-unit character, so three units whose first two form a pair give two
    // entries.
    for (qsizetype i = 0; i < unheld.size() && count < 10; ++i, ++count) {
        const qsizetype width = unheld.at(i).isHighSurrogate() && i + 1 < unheld.size() ? 2 : 1;
        if (!shown.isEmpty())
            shown += QLatin1Char(' ');
        shown += unheld.mid(i, width);
        i += width - 1;
    }
    const Answer answer = m_context.prompter->message(
        QStringLiteral("This text holds characters that a text or KVX file cannot keep (") + shown +
            QStringLiteral("). Saved as text, each of them becomes \"?\".\r\n\r\n"
                           "Save it as an RTF file instead, which keeps them?\r\n\r\n"
                           "Yes: save as RTF. No: save as text anyway. Cancel: do not save."),
        kCaption, Buttons::YesNoCancel, Icon::Question);
    if (answer == Answer::Yes)
        SaveAsRTF(box);
    return answer == Answer::No;
}

void CheatDocument::writeText(const QString &path, const RichTextBox &box)
{
    QString error;
    // A failed write reaches the user only when a prompter exists; otherwise it is silent.
    if (!CheatText::write(path, box.Text(), &error) && m_context.prompter)
        ReportNotSaved(*m_context.prompter, path, error);
}

// Returns true, and tells the user when possible, if CheatText judges the file too large, so
// callers skip loading it.
bool CheatDocument::refuseLarge(const QString &path)
{
    if (!CheatText::tooLarge(path))
        return false;
    if (m_context.prompter)
        m_context.prompter->message(CheatText::tooLargeMessage(path), kCaption, Buttons::Ok,
                                    Icon::Exclamation);
    return true;
}

void CheatDocument::NewCheat()
{
    if (!m_context.prompter)
        return;
    FileDialogOptions o;
    o.filter = QStringLiteral("Text Files (*.txt)|*.txt|KOVA Files (*.kvx)|*.kvx");
    o.fileName = QStringLiteral("MyCheat");
    o.title = QStringLiteral("Select File Type and Location");
    const QString chosen = m_context.prompter->saveFileName(o);
    if (!chosen.isEmpty()) // cancelling keeps the target as it was
        m_target = chosen;
}

void CheatDocument::SaveCurrent(const RichTextBox &box)
{
    // Without a target from NewCheat, the user is told and nothing is written.
    if (m_target.isEmpty()) {
        if (m_context.prompter)
            m_context.prompter->message(QStringLiteral("Um, You must create a new file before you can save. "
                                                       "Click file then click new cheat file."),
                                        kCaption);
        return;
    }
    // No name is asked here; the text goes straight to m_target.
    if (keepAsText(box))
        writeText(m_target, box);
}

void CheatDocument::OpenText(RichTextBox &box, const QString &filter)
{
    if (!m_context.prompter)
        return;
    FileDialogOptions o;
    o.filter = filter;
    const QString path = m_context.prompter->openFileName(o);
    // An empty path or a too-large file ends the call.
    if (path.isEmpty() || refuseLarge(path))
        return;
    QString text;
    // The box keeps its old text if reading fails.
    if (CheatText::read(path, &text))
        box.setText(text);
}

void CheatDocument::OpenTextFile(RichTextBox &box)
{
    OpenText(box, kTextFilter);
}

void CheatDocument::OpenKVXFile(RichTextBox &box)
{
    OpenText(box, kKvxFilter);
}

void CheatDocument::OpenRTFFile(RichTextBox &box)
{
    if (!m_context.prompter)
        return;
    FileDialogOptions o;
    o.filter = QStringLiteral("Rich Text Files (*.rtf)|*.rtf");
    const QString path = m_context.prompter->openFileName(o);
    // RTF loads through the box itself rather than CheatText.
    if (!path.isEmpty() && !refuseLarge(path))
        box.LoadFile(path);
}

QString CheatDocument::askSaveName(const QString &filter)
{
    if (!m_context.prompter)
        return QString();
    FileDialogOptions o;
    o.filter = filter;
    // The save dialog suggests the context's current title as the file name.
    o.fileName = m_context.CurrentTitle;
    return m_context.prompter->saveFileName(o);
}

void CheatDocument::SaveAsText(const RichTextBox &box, const QString &filter)
{
    // The character check runs before the dialog, so after Yes or Cancel no text file name is
    // asked.
    if (!keepAsText(box))
        return;
    const QString path = askSaveName(filter);
    if (!path.isEmpty())
        writeText(path, box);
}

void CheatDocument::SaveText(const RichTextBox &box)
{
    SaveAsText(box, kTextFilter);
}

void CheatDocument::SaveKVX(const RichTextBox &box)
{
    SaveAsText(box, kKvxFilter);
}

void CheatDocument::SaveAsRTF(const RichTextBox &box)
{
    const QString path = askSaveName(QStringLiteral("RTF Files (*.rtf)|*.rtf"));
    QString error;
    // The RTF is written as raw bytes with CRLF appended. An empty path writes nothing.
    if (!path.isEmpty() && !CheatText::writeBytes(path, box.TextRTF() + "\r\n", &error) && m_context.prompter)
        ReportNotSaved(*m_context.prompter, path, error);
}

void CheatDocument::SaveRTF(const RichTextBox &box)
{
    SaveAsRTF(box);
}

void CheatDocument::PrintText(RichTextBox &box)
{
    // With an empty box the user is told, and no print dialog opens.
    if (box.TextLength() == 0) {
        if (m_context.prompter)
            m_context.prompter->message(
                QStringLiteral("What the heck are you trying to print. There is nothing "
                               "to print in this box."),
                kCaption);
        return;
    }
    PrintIt(box);
}

void CheatDocument::PrintIt(RichTextBox &box)
{
    if (!m_context.prompter)
        return;
    QPrinter printer;
    PrintRequest request;
    request.printer = &printer;
    // With a selection the dialog offers it preselected.
    request.selectionAvailable = box.SelLength() != 0;
    request.selectionOnly = request.selectionAvailable;
    if (!m_context.prompter->printSetup(request))
        return;
    // For a whole-document print the selection length is set to 0 before SelPrint. A
    // selection-only print is skipped if the selection is now empty.
    if (!request.selectionOnly) {
        box.setSelLength(0);
        box.SelPrint(&printer);
    } else if (box.SelLength() != 0) {
        box.SelPrint(&printer);
    }
}

} // namespace kova::details
