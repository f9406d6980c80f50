// The records of a run worked on ahead of their turn on the pool's workers
// (win/workerpool.h), and taken one by one in record order on the run's thread.
//
// A record's work is a chain of steps. Each step runs on the run's thread, in
// record order (a record's n-th step after the n-th step of the record before),
// and may hand the pool one job; the record's next step comes once that job is
// done. Everything anyone could see (library calls, log lines, progress) is
// done by the steps or by the caller when it takes the turn; the jobs only read
// files and compute.
//
// A job holds its cost (memory, in bytes) from its start until its record is
// taken. Jobs start in record order while the costs held stay within the budget
// and at most one record a worker holds jobs; the job of the record whose turn
// it is always starts, so a record costing more than the budget still runs,
// alone once the records before it are taken. With no workers, nothing is done
// ahead: each record's steps and jobs run at its turn, one after the other.
//
// What goes wrong for a record (a step or a job that throws) comes out at that
// record's turn, where working one record after the other would meet it; the
// records after it are not worked on further.
#pragma once

#include <QtGlobal>
#include <deque>
#include <exception>
#include <functional>

#include "win/workerpool.h"

// One step's job: what it costs while held, and the work the pool does.
struct AheadJob {
    qint64 Cost = 0;
    std::function<void()> Work;  // empty: no job, the record's work is over
    bool Last = true;            // no step follows the job
};

// The memory the jobs of one run may hold at once: a sixteenth of the
// machine's memory, at least 64 MiB and at most 512 MiB.
qint64 WorkAheadBudget();

template <class Turn>
class CWorkAhead {
public:
    // step(record, turn): the record's next step, on the run's thread.
    using Step = std::function<AheadJob(size_t record, Turn& turn)>;

    CWorkAhead(size_t count, qint64 budget, Step step)
        : m_count(count), m_budget(budget), m_step(std::move(step)), m_workers(win::PoolWorkers()) {}
    ~CWorkAhead() {
        for (Slot& slot : m_slots) slot.Job.Drop();
    }
    CWorkAhead(const CWorkAhead&) = delete;
    CWorkAhead& operator=(const CWorkAhead&) = delete;

    // Does every step of the next record (waiting for its jobs but the last), and starts
    // what may start ahead; throws what went wrong for the record.
    void Prepare() {
        for (;;) {
            WorkOn();
            Slot& slot = m_slots.front();
            if (slot.Failure) std::rethrow_exception(slot.Failure);
            if (slot.Over) return;
            slot.Job.Wait();
        }
    }

    // The next record's turn, its last job done; throws what that job threw.
    Turn Take() {
        Slot& slot = m_slots.front();
        if (slot.Job) slot.Job.Get();
        Turn turn = std::move(slot.State);
        m_held -= slot.Held;
        if (slot.Holding) --m_holding;
        m_slots.pop_front();
        ++m_next;
        return turn;
    }

private:
    struct Slot {
        Turn State;
        size_t Steps = 0;         // steps done
        bool Over = false;        // no step is left: the last job is handed over, or there was none
        AheadJob Waiting;         // a job that did not fit yet
        win::PoolTask<bool> Job;  // the job running or done
        bool Holding = false;     // a job of the record has started
        qint64 Held = 0;          // the costs of its jobs started
        std::exception_ptr Failure;
    };

    // Records further ahead of the turn are not looked at (those without jobs hold nothing).
    size_t RecordsAhead() const { return 8 * m_workers; }

    // One pass in record order: the steps that are due and the jobs that fit, until a job does
    // not fit or a record failed.
    void WorkOn() {
        if (m_slots.empty()) m_slots.emplace_back();
        while (m_slots.size() < RecordsAhead() && m_next + m_slots.size() < m_count) m_slots.emplace_back();
        size_t stepsBefore = size_t(-1);  // the steps done by the record before; no limit for the turn's
        for (size_t k = 0; k < m_slots.size(); ++k) {
            Slot& slot = m_slots[k];
            if (slot.Failure || (slot.Waiting.Work && !Start(k, slot))) return;
            while (!slot.Over && slot.Steps < stepsBefore && (!slot.Job || slot.Job.Ready())) {
                try {
                    if (slot.Job) slot.Job.Get();
                    slot.Job.Reset();
                    slot.Waiting = m_step(m_next + k, slot.State);
                } catch (...) {
                    slot.Failure = std::current_exception();
                    return;
                }
                ++slot.Steps;
                slot.Over = !slot.Waiting.Work || slot.Waiting.Last;
                if (slot.Waiting.Work && !Start(k, slot)) return;
            }
            stepsBefore = slot.Over ? size_t(-1) : slot.Steps;
        }
    }

    // Starts the slot's waiting job when it fits, or when its record's turn has come.
    bool Start(size_t k, Slot& slot) {
        const bool fits = m_held + slot.Waiting.Cost <= m_budget && (slot.Holding || m_holding < m_workers);
        if (k > 0 && !fits) return false;
        m_held += slot.Waiting.Cost;
        slot.Held += slot.Waiting.Cost;
        if (!slot.Holding) ++m_holding;
        slot.Holding = true;
        slot.Job = win::RunOnPool([work = std::move(slot.Waiting.Work)] {
            work();
            return true;
        });
        slot.Waiting = AheadJob();
        return true;
    }

    size_t m_count;
    qint64 m_budget;
    Step m_step;
    size_t m_workers;
    std::deque<Slot> m_slots;  // from the record whose turn is next
    size_t m_next = 0;         // that record
    qint64 m_held = 0;         // the costs of the jobs started and not taken
    size_t m_holding = 0;      // the records holding jobs
};
