// Records worked on ahead of their turn: steps in record order on the caller's
// thread, jobs on the pool within the budget, a record costlier than the budget
// alone, and what goes wrong for a record coming out at its turn, as working
// one record after the other would meet it.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "common/WorkAhead.h"

namespace {

// Each record has two steps, as the image run's (read, then compare): each hands the pool a
// job costing the record's cost.
struct Turn {
    int Steps = 0;
    int Made = 0;
};

struct Record {
    qint64 Cost = 1;
    int FailingStep = 0;  // the job of this step throws (1 or 2)
};

// What happened, in order; jobs report the costs held while they ran.
struct Happened {
    QStringList Events;  // "step <record>.<n>" (caller's thread), "take <record>", "failed <record>"
    std::mutex Lock;
    qint64 Held = 0, MostHeld = 0;
    std::atomic<size_t> Taken = 0;
    std::vector<size_t> TakenWhenAloneStarted;

    void Work(const Record& r, qint64 budget) {
        {
            std::lock_guard guard(Lock);
            Held += r.Cost;
            MostHeld = std::max(MostHeld, Held);
            if (r.Cost > budget) TakenWhenAloneStarted.push_back(Taken);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard guard(Lock);
        Held -= r.Cost;
    }
};

void Go(const std::vector<Record>& records, qint64 budget, Happened& run) {
    const std::thread::id caller = std::this_thread::get_id();
    CWorkAhead<Turn> ahead(records.size(), budget, [&](size_t j, Turn& turn) -> AheadJob {
        EXPECT_EQ(caller, std::this_thread::get_id());
        if (turn.Steps == 2) return {};
        const int step = ++turn.Steps;
        run.Events << QStringLiteral("step %1.%2").arg(j).arg(step);
        const Record r = records[j];
        return {r.Cost,
                [&run, &turn, r, step, budget] {
                    run.Work(r, budget);
                    if (r.FailingStep == step) throw std::runtime_error("broken");
                    ++turn.Made;
                },
                step == 2};
    });
    for (size_t i = 0; i < records.size(); ++i) {
        try {
            ahead.Prepare();
            const Turn turn = ahead.Take();
            EXPECT_EQ(2, turn.Made);
            run.Events << QStringLiteral("take %1").arg(i);
            ++run.Taken;
        } catch (const std::runtime_error&) {
            run.Events << QStringLiteral("failed %1").arg(i);
            return;
        }
    }
}

// The steps of each record in order, and the records taken in order.
QStringList Order(const QStringList& events, const QString& kind) { return events.filter(kind); }

class WorkAhead : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override { win::SetPoolWorkers(GetParam()); }
    void TearDown() override { win::SetPoolWorkers(m_workers); }
    const std::size_t m_workers = win::PoolWorkers();
};

TEST_P(WorkAhead, StepsComeInRecordOrderAndJobsHoldNoMoreThanTheBudget) {
    std::vector<Record> records(20);
    for (size_t j = 0; j < records.size(); ++j) records[j].Cost = qint64(1 + j % 3);
    Happened run;
    Go(records, 6, run);
    QStringList firsts, seconds, takes;
    for (size_t j = 0; j < records.size(); ++j) {
        firsts << QStringLiteral("step %1.1").arg(j);
        seconds << QStringLiteral("step %1.2").arg(j);
        takes << QStringLiteral("take %1").arg(j);
    }
    EXPECT_EQ(firsts, Order(run.Events, QStringLiteral(".1")));
    EXPECT_EQ(seconds, Order(run.Events, QStringLiteral(".2")));
    EXPECT_EQ(takes, Order(run.Events, QStringLiteral("take")));
    EXPECT_LE(run.MostHeld, 6);
    if (GetParam() == 0) {  // one record after the other
        for (size_t j = 0; j < records.size(); ++j)
            EXPECT_EQ((QStringList{firsts[j], seconds[j], takes[j]}), run.Events.mid(3 * j, 3));
    }
}

TEST_P(WorkAhead, ARecordCostlierThanTheBudgetRunsAloneAtItsTurn) {
    std::vector<Record> records(8);
    records[3].Cost = 50;
    records[6].Cost = 50;
    Happened run;
    Go(records, 10, run);
    EXPECT_EQ(QStringLiteral("take 7"), run.Events.last());
    EXPECT_EQ((std::vector<size_t>{3, 3, 6, 6}), run.TakenWhenAloneStarted);  // both its jobs, at its turn
}

// A job that throws, on its first step or its last: the records before it are taken and the
// run meets the failure at that record's turn. A failure met by the record's next step stops
// the records after it there (their second steps come in order); a last job's failure is met
// when its record is taken, after the records behind it took their steps ahead.
TEST_P(WorkAhead, WhatGoesWrongForARecordComesOutAtItsTurn) {
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        std::vector<Record> records(12);
        records[5].FailingStep = failing;
        Happened run;
        Go(records, 100, run);
        const QStringList taken = Order(run.Events, QStringLiteral("take"));
        EXPECT_EQ(5, taken.size());
        EXPECT_EQ(QStringLiteral("failed 5"), run.Events.last());
        const QStringList seconds = Order(run.Events, QStringLiteral(".2"));
        if (failing == 1) EXPECT_EQ(5, seconds.size()) << seconds.join(u' ').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, WorkAhead, ::testing::Values(0, 1, 8));

}  // namespace
