#include "engine/text/MatchAhead.h"

namespace {

// A matcher whose settings were read ahead: the first reading CompareText asks
// for is the source file's, the second the compare file's. Each writes the
// lines its reading wrote, where the reading would have written them.
class CPreparedMatcher : public CTextMatcher {
public:
    explicit CPreparedMatcher(const stMatchJob& job) : m_job(job) {}

    bool FileSettingRead(const QString&, int32_t& fileType, char16_t& delimiter, char16_t& quote) override
    {
        const stSettingRead& read = m_nReads++ == 0 ? m_job.Sor : m_job.Com;
        WriteLogLines(read.Log);
        if (!read.Ok)
            return false;
        try {
            return UseFileSetting(read.Setting ? &*read.Setting : nullptr, fileType, delimiter, quote);
        } catch (const std::exception& e) {  // as CMBXCompare::FileSettingRead reports it
            WriteLog(QStringLiteral("E"), QStringLiteral("CMBXCompare::FileSettingRead\t") + ExceptionMessage(e));
        }
        return false;
    }

private:
    const stMatchJob& m_job;
    int m_nReads = 0;
};

}  // namespace

stMatchOutcome MatchPair(stMatchJob job)
{
    stMatchOutcome outcome;
    const LogBatch kept(outcome.Log);
    CFileTextInfo record;
    record.m_strSorPath = job.SorPath;
    record.m_strComPath = job.ComPath;
    record.m_bComFound = 1;
    {
        CPreparedMatcher matcher(job);
        outcome.Compared = matcher.CompareText(record);
    }
    outcome.Differ = record.m_bDiffer;
    outcome.SorReadable = record.m_bSorReadable;
    outcome.ComReadable = record.m_bComReadable;
    outcome.RegexGivenUp = std::move(record.m_arrRegexGivenUp);
    outcome.Packed = CLineSpill::Pack(record.m_arrLines, outcome.Block);
    outcome.Lines = std::move(record.m_arrLines);
    return outcome;
}
