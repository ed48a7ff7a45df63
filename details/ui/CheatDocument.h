#pragma once
#include <QString>

namespace kova
{
struct AppContext;
}

namespace kova::details
{

class RichTextBox;

// The File menu's commands on the details editor's text: the new-cheat-file
// document (its target file) and opening, saving and printing text, KVX and
// rich text files. Every question goes through the context's prompter.
class CheatDocument
{
public:
    explicit CheatDocument(AppContext &context) : m_context(context) {}

    // The new-cheat-file document's target; empty until NewCheat is confirmed.
    const QString &targetFile() const { return m_target; }

    void NewCheat();
    void SaveCurrent(const RichTextBox &box);
    void OpenTextFile(RichTextBox &box);
    void OpenKVXFile(RichTextBox &box);
    void OpenRTFFile(RichTextBox &box);
    void SaveText(const RichTextBox &box);
    void SaveKVX(const RichTextBox &box);
    void SaveRTF(const RichTextBox &box);
    void PrintText(RichTextBox &box);

    // The inner operations on a given box.
    void OpenText(RichTextBox &box, const QString &filter);
    void SaveAsText(const RichTextBox &box, const QString &filter);
    void SaveAsRTF(const RichTextBox &box);
    void PrintIt(RichTextBox &box);

private:
    QString askSaveName(const QString &filter);

    AppContext &m_context;
    QString m_target;
};

} // namespace kova::details
