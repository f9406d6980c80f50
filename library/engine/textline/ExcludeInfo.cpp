/*
 * Builds, groups and applies exclusion rules. BuildRule turns a stored record into a rule.
 * MapRegExpToExcludeInfos::Add takes ownership of it and files it in the CExcludeInfoArray for its
 * expression text, compiling that expression once. Collect gathers the rules of every array whose
 * expression is found in a line, and ApplyExclusions edits the line by them. Arrays remember
 * searches the engine gave up on until TakeGivenUp reads and clears them.
 */
#include "engine/textline/ExcludeInfo.h"

#include <algorithm>

#include "common/Log.h"

namespace ExcludeInfo {

namespace {

int32_t typeOf(const CExcludeInfo* rule)
{
    // A rule without a detail counts as unknown: it sorts last when looking for a line rule, and
    // first, then ignored, when editing.
    return rule->Detail() ? rule->Detail()->Type() : detailtypeUnkown;
}

}  // namespace

QString CDetail::Dump() const
{
    static const char* const names[] = {"detailtypeUnkown ", "detailtypeChar ",
                                        "detailtypeColumn ", "detailtypeRow "};
    const char* name = (m_nType >= 0 && m_nType <= 3) ? names[m_nType] : "Error ";
    return QStringLiteral("DetailType = ") + QLatin1String(name);
}

QString CDetailChar::Dump() const
{
    return QStringLiteral("CDetailChar:%1,m_StartPos = %2,m_DelCounts = %3")
        .arg(CDetail::Dump())
        .arg(m_StartPos)
        .arg(m_DelCounts);
}

QString CDetailColumn::Dump() const
{
    return QStringLiteral("CDetailColumn:%1,m_Column = %2").arg(CDetail::Dump()).arg(m_Column);
}

QString CDetailRow::Dump() const
{
    return QStringLiteral("CDetailRow:") + CDetail::Dump();
}

QString CExcludeInfo::Dump() const
{
    return QStringLiteral("CExcludeInfo:") + m_strRegExp + QStringLiteral(",") +
           (m_pDetail ? m_pDetail->Dump() : QStringLiteral("CDetail is NULL,"));
}

QString CExcludeInfoArray::Dump() const
{
    QString text = QStringLiteral("CExcludeInfoArray Dump: m_strRegExp=") + m_strRegExp;
    for (const CExcludeInfo* rule : m_arrRules)
        text += rule->Dump() + QStringLiteral("\n");
    return text;
}

qsizetype CExcludeInfoArray::Add(CExcludeInfo* rule)
{
    // The map files rules by expression text, so one compile serves the whole array; an empty text
    // is never compiled, and IsMatch then selects every line.
    if (m_strRegExp.isEmpty() && !rule->RegExp().isEmpty()) {
        m_regex.Assign(rule->RegExp());
        m_strRegExp = rule->RegExp();
    }
    m_arrRules.push_back(rule);
    return static_cast<qsizetype>(m_arrRules.size()) - 1;
}

bool CExcludeInfoArray::IsMatch(const QString& text) const
{
    if (m_strRegExp.isEmpty())
        return true;
    bool gaveUp = false;
    const bool found = m_regex.IsFound(text, &gaveUp);
    // The flag stays set until TakeGaveUp reads it, even if later searches succeed.
    if (gaveUp)
        m_bGaveUp = true;
    return found;
}

bool MapRegExpToExcludeInfos::Add(CExcludeInfo* rule)
{
    // The rule is owned from here, so it is deleted on every false return, a failed compile
    // included.
    std::unique_ptr<CExcludeInfo> owned(rule);
    if (!rule)
        return false;
    auto found = m_map.constFind(rule->RegExp());
    if (found != m_map.constEnd()) {
        (*found)->Add(rule);
    } else {
        auto array = std::make_unique<CExcludeInfoArray>();
        // When Assign throws, nothing has been filed yet, and both unique_ptrs free what was made.
        try {
            array->Add(rule);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("E"), QStringLiteral("MapRegExpToExcludeInfos::Add\t") +
                                              ExceptionMessage(e));
            return false;
        }
        m_map.insert(rule->RegExp(), array.get());
        m_arrays.push_back(array.release());
    }
    m_rules.push_back(std::move(owned));
    return true;
}

bool MapRegExpToExcludeInfos::Collect(const QString& text, CExcludeInfoPtrs& out) const
{
    out.clear();
    for (const CExcludeInfoArray* array : m_arrays) {
        if (array->IsMatch(text))
            out.insert(out.end(), array->Rules().begin(), array->Rules().end());
    }
    return !out.empty();
}

QStringList MapRegExpToExcludeInfos::TakeGivenUp() const
{
    QStringList expressions;
    for (const CExcludeInfoArray* array : m_arrays) {
        // Reading clears each flag, so the next call reports only searches given up since then.
        if (array->TakeGaveUp())
            expressions << array->m_strRegExp;
    }
    return expressions;
}

void MapRegExpToExcludeInfos::RemoveAll()
{
    // Arrays hold only borrowed pointers, so deleting the rules first leaves nothing that reads
    // them afterwards.
    m_rules.clear();
    for (CExcludeInfoArray* array : m_arrays)
        delete array;
    m_arrays.clear();
    m_map.clear();
}

CExcludeInfo* BuildRule(const stRuleRecord& record)
{
    switch (record.SetType) {
    case 0:
        return new CExcludeInfo(record.Reg, new CDetailChar(record.StartNo, record.Len));
    case 1:
        return new CExcludeInfo(record.Reg, new CDetailColumn(record.ColNo));
    case 2:
        return new CExcludeInfo(record.Reg, new CDetailRow());
    default:
        return nullptr;
    }
}

int ApplyExclusions(const CExcludeInfoPtrs* rules, ColmunedString::CColumnedString& line)
{
    line.ResetEditedText();
    if (!rules || rules->empty())
        return 1;

    // The sort works on a copy, so the caller's order stays. Descending type puts any row rule
    // first: types {2, 3, 1} become {3, 2, 1}, and the loop checks the first known type and then
    // stops.
    CExcludeInfoPtrs sorted(*rules);
    std::stable_sort(sorted.begin(), sorted.end(), [](const CExcludeInfo* a, const CExcludeInfo* b) {
        return typeOf(a) > typeOf(b);
    });
    for (const CExcludeInfo* rule : sorted) {
        if (typeOf(rule) == detailtypeUnkown)
            continue;
        if (typeOf(rule) == detailtypeRow) {
            line.DeleteRow();
            return 1;
        }
        break;
    }

    // Masks by start, then columns from the highest down, so that each removal
    // finds its column where the table (made from the raw text) says.
    std::stable_sort(sorted.begin(), sorted.end(), [](const CExcludeInfo* a, const CExcludeInfo* b) {
        const int32_t ta = typeOf(a);
        const int32_t tb = typeOf(b);
        if (ta != tb)
            return ta < tb;
        if (ta == detailtypeChar)
            return static_cast<const CDetailChar*>(a->Detail())->m_StartPos <
                   static_cast<const CDetailChar*>(b->Detail())->m_StartPos;
        if (ta == detailtypeColumn)
            return static_cast<const CDetailColumn*>(a->Detail())->m_Column >
                   static_cast<const CDetailColumn*>(b->Detail())->m_Column;
        return false;
    });
    // After the second sort, unknown rules come first, then masks by start, then columns
    // descending: columns 2, 5, 3 become 5, 3, 2. Masks go before columns because a mask keeps
    // every position, while a removal shifts what follows it.
    int32_t lastColumn = 0;
    bool anyColumn = false;
    for (const CExcludeInfo* rule : sorted) {
        const int32_t type = typeOf(rule);
        if (type == detailtypeChar) {
            const auto* d = static_cast<const CDetailChar*>(rule->Detail());
            line.MaskChars(d->m_StartPos, d->m_DelCounts);
        } else if (type == detailtypeColumn) {
            const int32_t column = static_cast<const CDetailColumn*>(rule->Detail())->m_Column;
            // A second rule on the same column would cut into its neighbour.
            if (anyColumn && column == lastColumn)
                continue;
            // Equal columns are adjacent after the sort, so comparing with the last one skips
            // every repeat.
            line.DeleteColumn(column);
            lastColumn = column;
            anyColumn = true;
        }
    }
    // The result is 0 even when DeleteColumn or MaskChars answered false.
    return 0;
}

}  // namespace ExcludeInfo
