#pragma once

#include "engine/RenameSession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// The session on a thread of its own, so that listing, planning, renaming and the journal never
// hold up the window. Work is handed over as a function of the session and runs after the work
// handed over before it, one piece at a time; its result comes back by a queued call on the thread
// that handed it over. The session is reached only through here, so only that one thread ever
// touches it: whatever crosses over is a copy, or shared and never changed.
class SessionThread : public QObject {
    Q_OBJECT

public:
    explicit SessionThread(QObject* parent = nullptr);
    // Runs the work handed over before, then ends the thread.
    ~SessionThread() override;
    SessionThread(const SessionThread&) = delete;
    SessionThread& operator=(const SessionThread&) = delete;

    // Runs `work(session)` on the session's thread, then `done(result)` on this object's.
    template <typename Work, typename Done> void post(Work work, Done done) {
        postNumbered(0, std::move(work), std::move(done));
    }

    // The same for work that the next work of its kind makes needless, such as a rebuild for
    // texts that have changed again since: skipped where newer work of the kind was handed over
    // before it started, and its result dropped where that came while it ran. Only the newest
    // gets to `done`.
    template <typename Work, typename Done> void postLatest(Work work, Done done) {
        const quint64 number = m_latestHanded.load(std::memory_order_relaxed) + 1;
        m_latestHanded.store(number, std::memory_order_relaxed);
        postNumbered(number, std::move(work), std::move(done));
    }
    // Whether the newest work handed to postLatest() has yet to reach its `done`.
    bool latestPending() const {
        return m_latestDone != m_latestHanded.load(std::memory_order_relaxed);
    }

    // Lets go of `value` on the session's thread, where what only it holds is freed without
    // holding up this one.
    template <typename Value> void dispose(Value value) {
        QMetaObject::invokeMethod(
            &m_worker, [value = std::move(value)] {}, Qt::QueuedConnection);
    }

    // Runs `work(session)` and returns its result. Meanwhile every event is handled but the user's
    // input, which waits until `takesInput()` holds (a modal box is up) or the work is done: the
    // window paints and answers, and no control changes under the work.
    template <typename Work>
    auto await(Work work, const std::function<bool()>& takesInput = {})
        -> std::invoke_result_t<Work&, RenameSession&> {
        std::optional<std::invoke_result_t<Work&, RenameSession&>> result;
        post(std::move(work), [&result](auto value) { result.emplace(std::move(value)); });
        waitUntil([&result] { return result.has_value(); }, takesInput);
        return std::move(*result);
    }

    // Handles events as await() does until `done()` holds.
    static void waitUntil(const std::function<bool()>& done,
                          const std::function<bool()>& takesInput = {});

private:
    template <typename Work, typename Done>
    void postNumbered(quint64 number, Work work, Done done) {
        // Runs on the session's thread; the result comes back to this object's thread, where
        // `done` runs. This object outlives the thread, so posting to it is always safe.
        QMetaObject::invokeMethod(
            &m_worker,
            [this, number, work = std::move(work), done = std::move(done)]() mutable {
                if (number != 0 && number != m_latestHanded.load(std::memory_order_relaxed))
                    return;
                auto result = work(m_session);
                QMetaObject::invokeMethod(
                    this,
                    [this, number, done = std::move(done), result = std::move(result)]() mutable {
                        if (number != 0) {
                            if (number != m_latestHanded.load(std::memory_order_relaxed))
                                return;
                            m_latestDone = number;
                        }
                        done(std::move(result));
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }

    QThread m_thread;
    QObject m_worker; // lives on m_thread, where the work runs
    RenameSession m_session;
    // Counts the work handed to postLatest(): written on this object's thread, read on the
    // session's too, so that work made needless is skipped before it starts.
    std::atomic<quint64> m_latestHanded = 0;
    quint64 m_latestDone = 0; // the newest whose result was taken; this object's thread only
};
