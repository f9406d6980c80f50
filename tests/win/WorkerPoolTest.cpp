// The process's worker pool: jobs that wait for jobs never wait for a free
// worker, a job's exception comes out where its result is asked for,
// without workers every job runs on the thread that waits for it, and a
// process forked from one whose workers wait for jobs has a pool that works
// and starts empty: the parent's jobs never run there and are not waited for.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "win/workerpool.h"

namespace {

// Runs the test with this many workers taking jobs, then gives the pool back its own.
class WorkerPool : public ::testing::Test {
protected:
    void TearDown() override { win::SetPoolWorkers(m_workers); }
    const std::size_t m_workers = win::PoolWorkers();
};

// Jobs nested three deep, each waiting for jobs it handed over, with one worker or none:
// whatever no worker took is run by its waiter.
TEST_F(WorkerPool, JobsWaitingForJobsFinishWithOneWorkerOrNone) {
    for (std::size_t workers : {0u, 1u, 2u}) {
        SCOPED_TRACE(workers);
        win::SetPoolWorkers(workers);
        const auto leaf = [](int n) { return win::RunOnPool([n] { return n; }); };
        const auto inner = [&](int n) {
            return win::RunOnPool([&, n] {
                std::vector<win::PoolTask<int>> leaves;
                for (int i = 0; i < 4; ++i) leaves.push_back(leaf(n + i));
                int sum = 0;
                for (auto& l : leaves) sum += l.Get();
                return sum;
            });
        };
        std::vector<win::PoolTask<int>> outer;
        for (int n = 0; n < 8; ++n) outer.push_back(inner(10 * n));
        int total = 0;
        for (auto& o : outer) total += o.Get();
        EXPECT_EQ(1168, total);  // 4 * (0 + 10 + ... + 70) + 8 * (0 + 1 + 2 + 3)
    }
}

TEST_F(WorkerPool, WithoutWorkersAJobRunsOnTheThreadThatWaitsForIt) {
    win::SetPoolWorkers(0);
    auto task = win::RunOnPool([] { return std::this_thread::get_id(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(task.Ready());
    EXPECT_EQ(std::this_thread::get_id(), task.Get());
    EXPECT_EQ(0u, win::PoolWorkers());
}

TEST_F(WorkerPool, AJobsExceptionComesOutWhereItsResultIsAskedFor) {
    auto task = win::RunOnPool([]() -> int { throw std::runtime_error("broken"); });
    task.Wait();  // waiting alone does not throw
    EXPECT_THROW(task.Get(), std::runtime_error);
}

TEST_F(WorkerPool, ADroppedJobThatNoOneStartedNeverRuns) {
    win::SetPoolWorkers(0);
    std::atomic<bool> ran = false;
    auto task = win::RunOnPool([&] { return ran = true; });
    auto copy = task;
    copy.Drop();
    task.Reset();  // the last copy going does not run it either
    win::SetPoolWorkers(m_workers);
    win::RunOnPool([] { return 0; }).Get();
    EXPECT_FALSE(ran);
}

// The last copy of a task to go waits for its job, as std::async's future does.
TEST_F(WorkerPool, TheLastCopyToGoWaitsForTheJob) {
    std::atomic<bool> done = false;
    {
        auto task = win::RunOnPool([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return done = true;
        });
        auto copy = task;
    }
    EXPECT_TRUE(done);
}

// Forks; the child runs `child` and exits with what it gives. Returns the child's wait status,
// or -1 when it hangs.
int StatusOfChild(const std::function<int()>& child) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) _exit(child());
    int status = 0;
    pid_t done = 0;
    for (int waited = 0; waited < 2000 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done != 0) return status;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// The workers are not forked with the process; the child's pool makes its own.
TEST_F(WorkerPool, AForkedChildsJobsRunWhileTheParentsWorkersWaitForJobs) {
    for (int round = 0; round < 3; ++round) {
        std::vector<win::PoolTask<int>> warm;  // the parent's workers, idle once these are done
        for (int i = 0; i < 16; ++i) warm.push_back(win::RunOnPool([i] { return i; }));
        for (auto& w : warm) w.Get();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

        const int status = StatusOfChild([] {
            std::vector<win::PoolTask<int>> jobs;
            for (int i = 0; i < 64; ++i)
                jobs.push_back(win::RunOnPool([i] {
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                    return i;
                }));
            int sum = 0;
            for (auto& j : jobs) sum += j.Get();
            return sum == 2016 ? 0 : 1;
        });
        ASSERT_NE(-1, status) << "the child's jobs hang (round " << round << ")";
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// What the child saw of a job of its parent's, as bits of its exit code.
enum ChildSaw { OwnJobFailed = 1, ParentsJobRan = 2, ParentsJobGaveAResult = 4, ParentsJobNotReady = 8 };

int WhatTheChildSees(win::PoolTask<bool>& parents, const std::atomic<bool>& ran) {
    win::SetPoolWorkers(2);
    int saw = win::RunOnPool([] { return 7; }).Get() == 7 ? 0 : OwnJobFailed;
    parents.Wait();  // returns at once
    if (!parents.Ready()) saw |= ParentsJobNotReady;
    try {
        parents.Get();
        saw |= ParentsJobGaveAResult;
    } catch (const std::logic_error&) {
    }
    if (ran) saw |= ParentsJobRan;
    return saw;
}

// A job still queued at the fork is the parent's: the child neither runs it nor has its result,
// and the parent still does.
TEST_F(WorkerPool, AJobQueuedInTheParentNeverRunsInTheForkedChild) {
    win::SetPoolWorkers(0);
    std::atomic<bool> ran = false;
    auto queued = win::RunOnPool([&] { return ran = true; });
    EXPECT_EQ(0, StatusOfChild([&] { return WhatTheChildSees(queued, ran); }));
    win::SetPoolWorkers(m_workers);
    EXPECT_TRUE(queued.Get());
}

// A job a parent's worker runs at the fork never ends in the child: waiting for it there
// returns at once, with no result.
TEST_F(WorkerPool, AWaitInTheForkedChildForAJobAParentsWorkerRunsReturnsAtOnce) {
    std::atomic<bool> started = false, release = false, ran = false;
    auto running = win::RunOnPool([&] {
        started = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ran = true;
    });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(0, StatusOfChild([&] { return WhatTheChildSees(running, ran); }));
    release = true;
    EXPECT_TRUE(running.Get());
}

}  // namespace
