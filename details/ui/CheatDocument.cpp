#include "CheatDocument.h"

#include "AppContext.h"
#include "CheatText.h"
#include "Prompter.h"
#include "RichTextBox.h"

#include <QPrinter>

namespace kova::details
{

namespace
{
const QString kCaption = QStringLiteral("KOVA");
const QString kTextFilter = QStringLiteral("Text Files (*.txt)|*.txt");
const QString kKvxFilter = QStringLiteral("KOVA Files (*.kvx)|*.kvx");
} // namespace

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
    if (m_target.isEmpty()) {
        if (m_context.prompter)
            m_context.prompter->message(QStringLiteral("Um, You must create a new file before you can save. "
                                                       "Click file then click new cheat file."),
                                        kCaption);
        return;
    }
    CheatText::write(m_target, box.Text()); // a failure ends the command quietly
}

void CheatDocument::OpenText(RichTextBox &box, const QString &filter)
{
    if (!m_context.prompter)
        return;
    FileDialogOptions o;
    o.filter = filter;
    const QString path = m_context.prompter->openFileName(o);
    if (path.isEmpty())
        return;
    QString text;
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
    if (!path.isEmpty())
        box.LoadFile(path);
}

QString CheatDocument::askSaveName(const QString &filter)
{
    if (!m_context.prompter)
        return QString();
    FileDialogOptions o;
    o.filter = filter;
    o.fileName = m_context.CurrentTitle;
    return m_context.prompter->saveFileName(o);
}

void CheatDocument::SaveAsText(const RichTextBox &box, const QString &filter)
{
    const QString path = askSaveName(filter);
    if (!path.isEmpty())
        CheatText::write(path, box.Text());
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
    if (!path.isEmpty())
        CheatText::writeBytes(path, box.TextRTF() + "\r\n");
}

void CheatDocument::SaveRTF(const RichTextBox &box)
{
    SaveAsRTF(box);
}

void CheatDocument::PrintText(RichTextBox &box)
{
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
    if (!request.selectionOnly) {
        box.setSelLength(0);
        box.SelPrint(&printer);
    } else if (box.SelLength() != 0) {
        box.SelPrint(&printer);
    }
}

} // namespace kova::details
