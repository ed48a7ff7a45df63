#pragma once
#include <QString>

namespace kova
{
struct AppContext;
class Prompter;
} // namespace kova

namespace kova::details
{

class RichTextBox;

// Tells the user that a file could not be saved, and why.
void ReportNotSaved(Prompter &prompter, const QString &path, const QString &reason);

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
    // Before a text is written in the code page: when it holds characters the
    // code page cannot keep, asks whether to save it as rich text instead.
    // Yes runs the RTF save; the result says whether to go on with the text.
    bool keepAsText(const RichTextBox &box);
    void writeText(const QString &path, const RichTextBox &box);
    // Refuses a document too large to open, with a message.
    bool refuseLarge(const QString &path);

    AppContext &m_context;
    QString m_target;
};

} // namespace kova::details
