#pragma once
// Runs the built kovadb as a child process, the way a shell or a script does.
#include "common/testsupport/TestUtil.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace kova::test
{

struct KovadbResult {
    int code = -1; // -1 when kovadb did not end normally
    QString out;
    QString err;
};

inline KovadbResult runKovadb(const QStringList &args, int timeoutMs = 120000)
{
    QProcess p;
    p.start(outDir() + QStringLiteral("/kovadb"), args);
    EXPECT_TRUE(p.waitForFinished(timeoutMs)) << "kovadb did not finish: " << args.join(' ').toStdString();
    KovadbResult r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace kova::test
