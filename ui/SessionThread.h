#pragma once

#include "conversation/Flow.h"
#include "engine/RenameSession.h"

#include <QObject>
#include <QThread>
#include <array>
#include <atomic>
#include <functional>
#include <utility>

// The session on a thread of its own, so that listing, planning, renaming and the journal never
// hold up the window. Work is handed over as a function of the session and runs after the work
// handed over before it, one piece at a time; its result comes back by a queued call on the thread
// that handed it over. The session is reached only through here, so only that one thread ever
// touches it: whatever crosses over is a copy, or shared and never changed.
class SessionThread : public QObject, public SessionRunner {
    Q_OBJECT

public:
    // Batches are journaled in the user's state folder, or in `journal`.
    explicit SessionThread(QObject* parent = nullptr);
    explicit SessionThread(UndoJournal journal, QObject* parent = nullptr);
    // Runs the work handed over before, then ends the thread.
    ~SessionThread() override;
    SessionThread(const SessionThread&) = delete;
    SessionThread& operator=(const SessionThread&) = delete;

    // Runs `work(session)` on the session's thread, then `done(result)` on this object's.
    template <typename Work, typename Done> void post(Work work, Done done) {
        postCounted(nullptr, 0, std::move(work), std::move(done));
    }

    // Kinds of work of which only the newest counts: a plan for texts that have changed again
    // since, the folders inside a folder the view has left.
    enum class Latest { Plan, Folders };

    // The same for work that the next work of its kind makes needless: skipped where newer work
    // of the kind was handed over before it started, and its result dropped where that came while
    // it ran (let go on the session's thread: a plan of many lines takes a while to free). Only
    // the newest gets to `done`.
    template <typename Work, typename Done> void postLatest(Latest kind, Work work, Done done) {
        std::atomic<quint64>& handed = m_latestHanded[index(kind)];
        const quint64 number = handed.load(std::memory_order_relaxed) + 1;
        handed.store(number, std::memory_order_relaxed);
        postCounted(&handed, number, std::move(work),
                    [this, kind, number, done = std::move(done)](auto result) mutable {
                        m_latestDone[index(kind)] = number;
                        done(std::move(result));
                    });
    }
    // Whether the newest work of the kind has yet to reach its `done`.
    bool latestPending(Latest kind) const {
        return m_latestDone[index(kind)] !=
               m_latestHanded[index(kind)].load(std::memory_order_relaxed);
    }

    // Lets go of `value` on the session's thread, where what only it holds is freed without
    // holding up this one.
    template <typename Value> void dispose(Value value) {
        QMetaObject::invokeMethod(
            &m_worker, [value = std::move(value)] {}, Qt::QueuedConnection);
    }

    // A flow's work, as post() hands it over.
    void perform(std::function<void(RenameSession& session)> work,
                 std::function<void()> done) override {
        post(
            [work = std::move(work)](RenameSession& session) {
                work(session);
                return 0;
            },
            [done = std::move(done)](int) { done(); });
    }

private:
    static constexpr size_t index(Latest kind) { return static_cast<size_t>(kind); }

    // Work numbered `number` of the work counted in `handed`; any work where that is null.
    template <typename Work, typename Done>
    void postCounted(const std::atomic<quint64>* handed, quint64 number, Work work, Done done) {
        const auto isNewest = [handed, number] {
            return !handed || number == handed->load(std::memory_order_relaxed);
        };
        // Runs on the session's thread; the result comes back to this object's thread, where
        // `done` runs. This object outlives the thread, so posting to it is always safe.
        QMetaObject::invokeMethod(
            &m_worker,
            [this, isNewest, work = std::move(work), done = std::move(done)]() mutable {
                if (!isNewest())
                    return;
                auto result = work(m_session);
                // Whatever comes next, the folder is not held open meanwhile.
                m_session.closeFolders();
                QMetaObject::invokeMethod(
                    this,
                    [this, isNewest, done = std::move(done), result = std::move(result)]() mutable {
                        if (isNewest())
                            done(std::move(result));
                        else
                            dispose(std::move(result));
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }

    QThread m_thread;
    QObject m_worker; // lives on m_thread, where the work runs
    RenameSession m_session;
    // Counts the work of each kind handed to postLatest(): written on this object's thread, read
    // on the session's too, so that work made needless is skipped before it starts.
    std::array<std::atomic<quint64>, 2> m_latestHanded{};
    // The newest of each kind whose result was taken; this object's thread only.
    std::array<quint64, 2> m_latestDone{};
};
