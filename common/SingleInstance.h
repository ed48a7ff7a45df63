#pragma once
#include <QString>
#include <memory>

class QLockFile;

namespace kova
{

// One running copy of a program per user: the first one holds a lock file
// in the user's runtime folder until it ends. A lock left behind by a
// crashed copy names a process that no longer runs and is taken over.
class SingleInstance
{
public:
    // `name`: the lock file's name in the runtime folder, without ".lock".
    explicit SingleInstance(const QString &name);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when no other copy runs; this one then holds the lock.
    bool tryAcquire();
    void release();
    QString lockFilePath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace kova
