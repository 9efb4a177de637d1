// The GLib headers come before any Qt header: they use names that Qt defines as macros.
#include <libsecret/secret.h>

#include "platform/desktop/keyring.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vm::desktop {

namespace {

// Both attribute names here must match the ones passed by lookupSecret and storeSecret. With
// SECRET_SCHEMA_NONE the schema name is matched too, so renaming it or an attribute makes secrets
// stored earlier unfindable.
const SecretSchema *schema()
{
    static const SecretSchema s = {
        "org.vmerp.Secret", SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Cancels the call when it runs longer than the timeout.
class Deadline
{
public:
    explicit Deadline(int timeoutMs)
        : m_cancel(g_cancellable_new())
    {
        // Started in the body, not the initializer list, so that the mutex, the condition variable
        // and m_done exist before the thread uses them.
        m_thread = std::thread([this, timeoutMs] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate form returns m_done, so a spurious wakeup, or a notify sent before the
            // wait begins, does not cancel the call. False means the full timeout passed.
            if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_done; }))
                g_cancellable_cancel(m_cancel);
        });
    }
    ~Deadline()
    {
        {
            // Set under the lock so that the thread cannot check m_done, miss the notify and then
            // sleep out the rest of the timeout.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        // The join comes before the unref because the thread may still be cancelling m_cancel.
        m_thread.join();
        g_object_unref(m_cancel);
    }
    GCancellable *cancellable() const { return m_cancel; }

private:
    GCancellable *m_cancel;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

// A keyring that could not be reached is looked for afresh the next time: the service that
// appeared in the meantime (a desktop session started later) is found without a restart.
bool g_unreached = false;

// Drops libsecret's cached service connection, but only after a failed call, so working calls keep
// reusing it. Must run before the next libsecret call.
void forgetUnreachedService()
{
    if (g_unreached)
        secret_service_disconnect();
    g_unreached = false;
}

} // namespace

QString lookupSecret(const QString &service, const QString &account, int timeoutMs, bool *reached)
{
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    GError *error = nullptr;
    gchar *secret = nullptr;
    forgetUnreachedService();
    {
        // The inner scope ends the watching thread as soon as the blocking call returns.
        Deadline deadline(timeoutMs);
        secret = secret_password_lookup_sync(schema(), deadline.cancellable(), &error, "service",
                                             s.constData(), "account", a.constData(), nullptr);
    }
    // A secret that is not stored leaves error null, so the result is empty while *reached is
    // true.
    if (reached)
        *reached = !error;
    // Any error counts, including the cancellation at the timeout.
    g_unreached = error != nullptr;
    if (error)
        g_error_free(error);
    if (!secret)
        return {};
    const QString result = QString::fromUtf8(secret);
    secret_password_free(secret);
    return result;
}

bool storeSecret(const QString &service, const QString &account, const QString &label,
                 const QString &secret, int timeoutMs)
{
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    const QByteArray l = label.toUtf8();
    QByteArray p = secret.toUtf8();
    GError *error = nullptr;
    gboolean ok = false;
    forgetUnreachedService();
    {
        Deadline deadline(timeoutMs);
        ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, l.constData(), p.constData(),
                                        deadline.cancellable(), &error, "service", s.constData(),
                                        "account", a.constData(), nullptr);
    }
    // Overwrites the UTF-8 copy of the secret once libsecret has used it; the caller's QString is
    // untouched.
    p.fill('\0');
    g_unreached = error != nullptr;
    if (error)
        g_error_free(error);
    return ok;
}

} // namespace vm::desktop
