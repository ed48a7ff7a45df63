#pragma once
#include <QString>
#include <memory>

class QLockFile;

namespace kova::shell
{

// One main program per user: the first instance holds a lock file in the
// user's runtime folder until it ends. A lock left behind by a crashed
// instance names a process that no longer runs and is taken over.
class InstanceGuard
{
public:
    explicit InstanceGuard(const QString &name = QStringLiteral("KOVA2k"));
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    // True when no other instance runs; this one then holds the lock.
    bool tryAcquire();
    void release();
    QString lockFilePath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace kova::shell
