// Exclusion rules: what a rule does to a line (CDetail kinds), which lines it
// selects (a regular expression), the rules of one file grouped by expression,
// and the step that applies the rules of a line to it.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/textline/ColmunedString.h"
#include "engine/textline/RegExp.h"

namespace ExcludeInfo {

enum DetailType : int32_t {
    detailtypeUnkown = 0,
    detailtypeChar = 1,
    detailtypeColumn = 2,
    detailtypeRow = 3,
};

// What a rule does; the kinds below fix the type.
class CDetail {
public:
    explicit CDetail(int32_t type = detailtypeUnkown) : m_nType(type) {}
    virtual ~CDetail() = default;
    virtual QString Dump() const;
    int32_t Type() const { return m_nType; }

private:
    int32_t m_nType;
};

// Masks m_DelCounts characters from m_StartPos.
class CDetailChar : public CDetail {
public:
    CDetailChar(int32_t startPos, int32_t delCounts)
        : CDetail(detailtypeChar), m_StartPos(startPos), m_DelCounts(delCounts) {}
    QString Dump() const override;
    int32_t m_StartPos;
    int32_t m_DelCounts;
};

// Removes column m_Column.
class CDetailColumn : public CDetail {
public:
    explicit CDetailColumn(int32_t column) : CDetail(detailtypeColumn), m_Column(column) {}
    QString Dump() const override;
    int32_t m_Column;
};

// Removes the whole line.
class CDetailRow : public CDetail {
public:
    CDetailRow() : CDetail(detailtypeRow) {}
    QString Dump() const override;
};

// One rule: an expression selecting lines and the detail it owns (may be null).
class CExcludeInfo {
public:
    CExcludeInfo(const QString& regExp, CDetail* detail) : m_strRegExp(regExp), m_pDetail(detail) {}
    virtual ~CExcludeInfo() = default;
    CExcludeInfo(const CExcludeInfo&) = delete;
    CExcludeInfo& operator=(const CExcludeInfo&) = delete;
    virtual QString Dump() const;

    const QString& RegExp() const { return m_strRegExp; }
    const CDetail* Detail() const { return m_pDetail.get(); }

private:
    QString m_strRegExp;
    std::unique_ptr<CDetail> m_pDetail;
};

// Borrowed rules of one line (pointers into a map).
using CExcludeInfoPtrs = std::vector<CExcludeInfo*>;

// The rules sharing one expression text; does not own them.
class CExcludeInfoArray {
public:
    virtual ~CExcludeInfoArray() = default;
    virtual QString Dump() const;

    // Appends a rule; the first rule sets and compiles the expression
    // (CRegExp::Assign), which throws boost::regex_error when it does not compile.
    qsizetype Add(CExcludeInfo* rule);
    // Whether the expression is found anywhere in the text (an empty one selects
    // every line). A search the engine gives up on (too complex) selects
    // nothing, and TakeGaveUp tells of it.
    bool IsMatch(const QString& text) const;
    // Whether a search gave up since the last call.
    bool TakeGaveUp() const { return std::exchange(m_bGaveUp, false); }

    QString m_strRegExp;
    const CExcludeInfoPtrs& Rules() const { return m_arrRules; }

private:
    CExcludeInfoPtrs m_arrRules;
    CRegExp m_regex;
    mutable bool m_bGaveUp = false;
};

// Expression text -> the rules with that text. Owns every array and rule in it.
class MapRegExpToExcludeInfos {
public:
    MapRegExpToExcludeInfos() = default;
    ~MapRegExpToExcludeInfos() { RemoveAll(); }
    MapRegExpToExcludeInfos(const MapRegExpToExcludeInfos&) = delete;
    MapRegExpToExcludeInfos& operator=(const MapRegExpToExcludeInfos&) = delete;

    // Files the rule under its expression and takes ownership of it. A rule whose
    // expression does not compile is deleted, logged as "E" and FALSE returned.
    bool Add(CExcludeInfo* rule);
    // The rules whose expression selects the text; TRUE when there is at least one.
    bool Collect(const QString& text, CExcludeInfoPtrs& out) const;
    // The expressions whose search the engine gave up on since the last call,
    // in filing order: the lines they should have selected were left as read.
    QStringList TakeGivenUp() const;
    // Deletes every rule, then every array.
    void RemoveAll();
    bool IsEmpty() const { return m_arrays.empty(); }

private:
    QHash<QString, CExcludeInfoArray*> m_map;
    std::vector<CExcludeInfoArray*> m_arrays;  // filing order, for a stable walk
    std::vector<std::unique_ptr<CExcludeInfo>> m_rules;
};

// One rule as a project stores it.
struct stRuleRecord {
    QString Reg;            // expression; empty selects every line
    int32_t SetType = 0;    // 0 characters, 1 column, 2 whole line
    int32_t StartNo = 0;    // first character, 1-based
    int32_t Len = 0;        // number of characters
    int32_t ColNo = 0;      // column, 1-based
    QString Memo;
};

// The rule a record describes; null for an unknown SetType.
CExcludeInfo* BuildRule(const stRuleRecord& record);

// Edits the line by its rules (null or empty: none). The line rule wins over all
// others; masks go first, then columns from the highest down. Returns 1 when the
// line had no rules or was removed, else 0.
int ApplyExclusions(const CExcludeInfoPtrs* rules, ColmunedString::CColumnedString& line);

}  // namespace ExcludeInfo
