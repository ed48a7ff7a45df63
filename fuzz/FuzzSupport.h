#pragma once
// Shared helpers of the fuzz targets: the Qt application they need, a scratch
// folder in memory, a prompter that answers every question at once, and the
// split of one input into several texts.
#include "common/Prompter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace kova::fuzz
{

// Creates the application object once (a GUI one under the offscreen
// platform when fonts or documents are needed) and silences Qt's warnings.
void ensureCoreApp();
void ensureGuiApp();

// A private folder for this process, on a memory file system when there is one.
QString scratchFolder();
// Writes the bytes to the named file in the scratch folder and returns its path.
QString writeScratch(const QString &name, const QByteArray &bytes);

QByteArray bytesOf(const uint8_t *data, size_t size);

// The input cut at every "\n@@\n" into at most `parts` pieces; missing ones are empty.
QList<QByteArray> splitInput(const QByteArray &input, int parts);

// A bug the fuzzer must report: prints the text and aborts.
[[noreturn]] void fail(const char *what, const QString &detail = QString());

class NullPrompter : public Prompter
{
public:
    Answer message(const QString &text, const QString &caption, Buttons buttons = Buttons::Ok,
                   Icon icon = Icon::None, int defaultButton = 1) override;
    QString openFileName(FileDialogOptions &) override { return QString(); }
    QString saveFileName(FileDialogOptions &) override { return QString(); }
    QString folderName(const QString &, const QString &) override { return QString(); }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    bool printSetup(PrintRequest &) override { return false; }
    void beep() override {}
    int messages = 0;
};

} // namespace kova::fuzz
