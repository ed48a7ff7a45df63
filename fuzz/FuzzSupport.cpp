/*
 * Supports the fuzz targets. It provides one application object that lives until exit, with Qt
 * messages silenced except fatal ones, and a per-process scratch folder that is removed at exit.
 * It also splits one input into pieces and supplies a prompter whose answers end every dialog at
 * once.
 */
#include "fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kova::fuzz
{

namespace
{
// These have static storage because the application keeps using argc and argv for its whole life.
int g_argc = 1;
char g_name[] = "kova-fuzz";
char *g_argv[] = {g_name, nullptr};

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Every message but a fatal one is dropped; a fatal one is printed and aborts, so the fuzzer
    // records a crash.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
        std::abort();
    }
}
} // namespace

void ensureCoreApp()
{
    // Whichever of the two ensure functions runs first fixes the application's kind; a later call
    // never replaces it.
    if (QCoreApplication::instance())
        return;
    qInstallMessageHandler(quiet);
    // Never destroyed: the process ends with it.
    new QCoreApplication(g_argc, g_argv);
}

void ensureGuiApp()
{
    if (QCoreApplication::instance())
        return;
    qInstallMessageHandler(quiet);
    // This must be set before the application is built, because that is when the platform plugin
    // is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(g_argc, g_argv);
}

QString scratchFolder()
{
    // Made once and removed when the process exits normally; the object
    // itself is never destroyed, so no order of static destruction matters.
    static QString *path = nullptr;
    if (!path) {
        const QString base =
            QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        QTemporaryDir dir(base + QStringLiteral("/kova-fuzz-XXXXXX"));
        if (!dir.isValid())
            fail("cannot create the scratch folder");
        // The QTemporaryDir object dies at the end of this block, so removal is left to the atexit
        // handler.
        dir.setAutoRemove(false);
        path = new QString(dir.path());
        std::atexit([] { QDir(*path).removeRecursively(); });
    }
    return *path;
}

QString writeScratch(const QString &name, const QByteArray &bytes)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed open or a short write aborts rather than letting a target run on a partial file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail("cannot write a scratch file", path);
    return path;
}

QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

QList<QByteArray> splitInput(const QByteArray &input, int parts)
{
    static const QByteArray separator("\n@@\n");
    QList<QByteArray> out;
    qsizetype from = 0;
    // For example, "a\n@@\nb\n@@\nc" with parts 2 gives "a" and "b\n@@\nc"; with parts 4 an empty
    // fourth piece is added. With parts of 1 or less, the whole input is the single piece.
    while (out.size() < parts - 1) {
        const qsizetype at = input.indexOf(separator, from);
        if (at < 0)
            break;
        out << input.mid(from, at - from);
        from = at + separator.size();
    }
    out << input.mid(from);
    while (out.size() < parts)
        out << QByteArray();
    return out;
}

void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s %s\n", what, qPrintable(detail));
    std::abort();
}

Answer NullPrompter::message(const QString &, const QString &, Buttons buttons, Icon, int)
{
    // Every call is counted, whatever its buttons.
    ++messages;
    // The answer that ends the operation, so a question never loops.
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::AbortRetryIgnore:
        return Answer::Abort;
    default:
        return Answer::Cancel;
    }
}

} // namespace kova::fuzz
