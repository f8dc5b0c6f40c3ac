/*
 * Reads and writes secrets through QtKeychain jobs, each run to the end in a local event loop
 * before its result is looked at. A read gives nothing on any job error, and a write keeps the
 * job's error text for lastWriteError.
 */
#include "SecretStore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace quarrymark {
namespace {

// QtKeychain works asynchronously; the callers here need the answer before they go on.
void runToEnd(QKeychain::Job& job)
{
    // The job lives on the caller's stack, so it must not delete itself once finished.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

std::optional<QString> KeychainSecretStore::read(const QString& key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    runToEnd(job);
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool KeychainSecretStore::write(const QString& key, const QString& secret)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(secret);
    runToEnd(job);
    m_lastWriteError = job.error() == QKeychain::NoError ? QString() : job.errorString();
    return job.error() == QKeychain::NoError;
}

} // namespace quarrymark
