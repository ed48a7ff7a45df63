#include "common/ui/SecretStore.h"

#include <qt6keychain/keychain.h>

namespace kova::SecretStore
{

namespace
{
// The job belongs to the context too: one still running when the context
// goes is deleted with it.
template <class Job> Job *makeJob(const QString &key, QObject *context)
{
    auto *job = new Job(QString::fromLatin1(Service), context);
    job->setAutoDelete(true);
    // No plain-text file when the desktop has no secret store.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QString errorOf(QKeychain::Job *job)
{
    return job->error() == QKeychain::NoError ? QString() : job->errorString();
}
} // namespace

void read(const QString &key, QObject *context,
          std::function<void(const QString &password, const QString &error)> done)
{
    auto *job = makeJob<QKeychain::ReadPasswordJob>(key, context);
    QObject::connect(job, &QKeychain::Job::finished, context, [done = std::move(done)](QKeychain::Job *j) {
        done(static_cast<QKeychain::ReadPasswordJob *>(j)->textData(), errorOf(j));
    });
    job->start();
}

void write(const QString &key, const QString &password, QObject *context,
           std::function<void(const QString &error)> done)
{
    auto *job = makeJob<QKeychain::WritePasswordJob>(key, context);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [done = std::move(done)](QKeychain::Job *j) { done(errorOf(j)); });
    job->start();
}

} // namespace kova::SecretStore
