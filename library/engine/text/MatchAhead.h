// Pairs of the text run matched ahead of their turn on the pool's workers
// (common/WorkAhead.h), so that the comparison loop takes each pair's outcome
// in order instead of making it.
//
// Everything about a pair that anyone could see stays on the loop's thread and
// in the loop's order. The loop pairs the file and reads its settings from the
// project itself (with the trace lines of both kept, LogBatch), hands the
// job to a worker, and when the pair's turn comes (progress step and message
// pumping first) writes the kept lines, then the lines the matching wrote on
// the worker, in the order they were made, and parks the pair's lines. The
// workers read the two files and match their lines with the settings read for
// them; they never touch the project, the progress dialog or the log file.
// So the run's trace, its dialog steps, its records and its workbook are what
// matching one pair after the other on the loop's thread gives.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "common/Log.h"
#include "engine/text/TextMatch.h"

// A reading of a file's text setting from the project, done ahead: whether it
// succeeded, the setting (none: the file has no per-file setting, its lines are
// used as read) and the lines the reading wrote.
struct stSettingRead {
    bool Ok = false;
    std::optional<stTextFileSetting> Setting;
    LogLines Log;
};

// One pair to match: its two files and their settings as read ahead.
struct stMatchJob {
    QString SorPath;
    QString ComPath;
    stSettingRead Sor;
    stSettingRead Com;
};

// What CompareText made of a pair, with the lines it wrote.
struct stMatchOutcome {
    bool Compared = false;  // CompareText's result
    int32_t Differ = 0;
    int32_t SorReadable = 1;
    int32_t ComReadable = 1;
    CategorySorList Lines;
    bool Packed = false;    // Block holds the lines as CLineSpill::Pack made them
    QByteArray Block;
    LogLines Log;
    std::vector<std::pair<QString, QString>> RegexGivenUp;  // as CFileTextInfo::m_arrRegexGivenUp
};

// Matches the pair on this thread as CTextMatcher::CompareText does.
stMatchOutcome MatchPair(stMatchJob job);
