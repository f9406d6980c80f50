#include "win/workerpool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <new>
#include <system_error>
#include <thread>

namespace win {

namespace {

// Counts the forks this process came from: a job made before a fork belongs to the parent, and
// in the child its lock and its signal may be held by threads that were not forked with it.
std::atomic<unsigned> g_forks{0};

}  // namespace

PoolJob::PoolJob() : m_forks(g_forks.load(std::memory_order_relaxed)) {}

bool PoolJob::OfThisProcess() const { return m_forks == g_forks.load(std::memory_order_relaxed); }

bool PoolJob::Claim() {
    std::lock_guard guard(m_lock);
    return !std::exchange(m_claimed, true);
}

void PoolJob::Run() {
    try {
        Work();
    } catch (...) {
        m_failure = std::current_exception();
    }
    std::lock_guard guard(m_lock);
    m_done = true;
    m_doneSignal.notify_all();
}

void PoolJob::RunIfUnclaimed() {
    if (OfThisProcess() && Claim()) Run();
}

void PoolJob::Abandon() {
    if (!OfThisProcess()) return;
    if (Claim()) {
        std::lock_guard guard(m_lock);
        m_done = true;
        m_doneSignal.notify_all();
        return;
    }
    Wait();
}

void PoolJob::Wait() {
    if (!OfThisProcess()) return;
    if (Claim()) {
        Run();
        return;
    }
    std::unique_lock guard(m_lock);
    m_doneSignal.wait(guard, [this] { return m_done; });
}

bool PoolJob::Done() const {
    if (!OfThisProcess()) return true;
    std::lock_guard guard(m_lock);
    return m_done;
}

namespace {

// The queue and its workers. Made once and never destroyed: its threads wait for jobs
// until the process ends.
class WorkerPool {
public:
    void Submit(std::shared_ptr<PoolJob> job) {
        std::lock_guard guard(m_lock);
        m_queue.push_back(std::move(job));
        // A job waits in the queue for a free worker; a thread is made when the idle ones
        // are fewer than the jobs waiting (some of which their waiters may have run).
        if (m_queue.size() > m_idle && m_threads < m_limit) StartWorker();
        // Workers above a lowered limit may be among the idle ones: wake them all then.
        if (m_threads > m_limit) m_jobSignal.notify_all();
        else m_jobSignal.notify_one();
    }

    void SetLimit(std::size_t workers) {
        std::lock_guard guard(m_lock);
        m_limit = workers;
        m_jobSignal.notify_all();
    }

    std::size_t Limit() {
        std::lock_guard guard(m_lock);
        return m_limit;
    }

    static std::size_t Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

    // A forked child has none of the workers, though its copy of the pool counts them and
    // its wake-up signal has them waiting (a signal would wait for them forever): the queue
    // is held still across the fork, and the child's pool starts empty, with its own workers.
    // The parent's jobs are abandoned there: none runs again, none is waited for.
    void HoldForFork() { m_lock.lock(); }
    void ReleaseAfterFork() { m_lock.unlock(); }
    void StartAfreshInChild() {
        g_forks.fetch_add(1, std::memory_order_relaxed);
        new (&m_jobSignal) std::condition_variable;
        m_threads = 0;
        m_idle = 0;
        std::deque<std::shared_ptr<PoolJob>> parents = std::exchange(m_queue, {});
        m_lock.unlock();  // before the parent's jobs go: what they hold may hand jobs to the pool
    }

private:
    void StartWorker() {
        try {
            std::thread(&WorkerPool::Serve, this, m_threads).detach();
            ++m_threads;
        } catch (const std::system_error&) {
            // No thread to be had: the jobs run on the threads that wait for them.
        }
    }

    void Serve(std::size_t number) {
        std::unique_lock guard(m_lock);
        for (;;) {
            ++m_idle;
            m_jobSignal.wait(guard, [&] { return number < m_limit && !m_queue.empty(); });
            --m_idle;
            std::shared_ptr<PoolJob> job = std::move(m_queue.front());
            m_queue.pop_front();
            guard.unlock();
            job->RunIfUnclaimed();
            job.reset();
            guard.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_jobSignal;
    std::deque<std::shared_ptr<PoolJob>> m_queue;  // jobs waited for meanwhile are skipped when they come up
    std::size_t m_limit = Cores();
    std::size_t m_threads = 0;
    std::size_t m_idle = 0;
};

WorkerPool& Pool() {
    static WorkerPool* const pool = [] {
        auto* made = new WorkerPool;
        pthread_atfork([] { Pool().HoldForFork(); }, [] { Pool().ReleaseAfterFork(); },
                       [] { Pool().StartAfreshInChild(); });
        return made;
    }();
    return *pool;
}

}  // namespace

void SubmitToPool(std::shared_ptr<PoolJob> job) { Pool().Submit(std::move(job)); }

std::size_t PoolWorkers() { return Pool().Limit(); }

void SetPoolWorkers(std::size_t workers) { Pool().SetLimit(workers); }

}  // namespace win
