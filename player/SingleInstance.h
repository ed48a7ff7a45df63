#pragma once
#include <QLockFile>
#include <QString>
#include <memory>

namespace kova::player
{

// Only one player runs per user: the first one holds a lock file in the
// runtime folder until it ends; a lock left behind by a crashed player is
// taken over.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &name = QStringLiteral("KOVAMusicPlayer"));
    // True when no other instance is running; this one then holds the lock.
    bool tryAcquire();
    void release();
    QString lockFilePath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace kova::player
