// The process's one pool of worker threads, as the system thread pool on
// Windows: one thread a core, made when first needed, shared by every module
// of the process (this library is loaded once per process).
//
// A job is waited for through its task. A job no worker has started yet runs
// on the waiting thread instead, so a job may wait for jobs it handed to the
// pool itself: whatever it waits for is either done, running on some thread,
// or run by the waiter. No job ever waits for a worker to come free.
//
// A forked child's pool starts empty and makes its own workers (those of the
// parent are not forked with it). The parent's jobs are abandoned in the child:
// none runs there, and a wait for one returns at once without a result.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace win {

// A job handed to the pool: run once, by a worker or by the first thread that waits for it.
class PoolJob {
public:
    PoolJob();
    virtual ~PoolJob() = default;
    void RunIfUnclaimed();  // a worker's turn at it
    void Wait();            // runs it here when no one has started it, else waits until it is done
    void Abandon();         // never runs it when no one has started it, else waits until it is done
    bool Done() const;
    bool OfThisProcess() const;  // false in a forked child for the parent's jobs: abandoned there

protected:
    virtual void Work() = 0;  // exceptions are kept for the waiter

    std::exception_ptr m_failure;

private:
    bool Claim();
    void Run();

    mutable std::mutex m_lock;
    std::condition_variable m_doneSignal;
    bool m_claimed = false;
    bool m_done = false;
    const unsigned m_forks;  // the forks behind the process that made it
};

// Hands the job to the pool's workers.
void SubmitToPool(std::shared_ptr<PoolJob> job);

// The workers the pool runs jobs on: one a core.
std::size_t PoolWorkers();

// For tests: 0 makes every job run when it is waited for, on the waiting thread, as work done
// one job after the other; any other number limits the workers that take jobs.
void SetPoolWorkers(std::size_t workers);

// A job's result once it is done: Get waits (or runs the job) and gives the result or throws
// what the job threw. Copies share the job; the last one to go waits for it, as std::async's
// future does, so nothing the job uses goes away under it.
template <class T>
class PoolTask {
public:
    PoolTask() = default;

    explicit operator bool() const { return bool(m_holder); }
    bool Ready() const { return m_holder && m_holder->job->Done(); }
    void Wait() const { m_holder->job->Wait(); }
    T& Get() const {
        Wait();
        return m_holder->job->Result();
    }
    void Reset() { m_holder.reset(); }
    // The job is not wanted: never run when no one has started it, else waited for.
    void Drop() {
        if (m_holder) m_holder->job->Abandon();
        m_holder.reset();
    }

    template <class F>
    static PoolTask Submit(F&& work) {
        auto job = std::make_shared<JobOf<std::decay_t<F>>>(std::forward<F>(work));
        SubmitToPool(job);
        PoolTask task;
        task.m_holder = std::make_shared<Holder>(std::move(job));
        return task;
    }

private:
    class Job : public PoolJob {
    public:
        T& Result() {
            if (!this->OfThisProcess()) throw std::logic_error("a job of the parent process has no result");
            if (m_failure) std::rethrow_exception(m_failure);
            if (!m_result) throw std::logic_error("a dropped job has no result");
            return *m_result;
        }

    protected:
        std::optional<T> m_result;
    };
    template <class F>
    class JobOf : public Job {
    public:
        explicit JobOf(F work) : m_work(std::move(work)) {}

    private:
        void Work() override {
            // What makes the result goes as soon as it is made.
            std::optional<F> work = std::exchange(m_work, std::nullopt);
            this->m_result.emplace((*work)());
        }
        std::optional<F> m_work;
    };
    struct Holder {
        explicit Holder(std::shared_ptr<Job> j) : job(std::move(j)) {}
        ~Holder() { job->Wait(); }
        std::shared_ptr<Job> job;
    };
    std::shared_ptr<Holder> m_holder;
};

// Runs work on the pool; its task gives what it returns.
template <class F>
auto RunOnPool(F&& work) {
    return PoolTask<std::invoke_result_t<std::decay_t<F>&>>::Submit(std::forward<F>(work));
}

}  // namespace win
