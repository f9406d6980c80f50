// Line matching of a source text file against its compare file.
//
// Lines are read, edited by the exclusion rules of their file, and paired:
// equal edited texts first (found through a hash of the text, in order, each
// compare line taking the first free source line with the same text), then a
// filter that keeps only pairs whose compare numbers rise, then the lines in the
// gaps between those anchors by position, and last the compare lines nobody
// took are inserted where they stand. Linear in the number of lines, which is
// what a run over large files needs; it finds no minimal edit script, and is
// not meant to.
#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/text/LineSpill.h"
#include "engine/textline/ColmunedString.h"
#include "engine/textline/ExcludeInfo.h"
#include "engine/textline/TextFile.h"

// Line states.
enum : int32_t { stateDeleted = 0, stateEqual = 1, stateChanged = 2, stateAdded = 3 };
// Exclusion flags.
enum : int32_t { exclusionNone = 0, exclusionPart = 1, exclusionLine = 2 };
// File types of a text setting.
enum : int32_t { fileTypeFixed = 0, fileTypeSeparated = 1, fileTypePlain = 2 };

// A text of a result line: a view of a file as read (its UTF-8 bytes or its
// decoded text) or of an edited text the list keeps. Reading it as a QString
// makes the string; comparing compares the characters, whatever the encoding.
class LineText {
public:
    LineText() = default;
    LineText(QAnyStringView view) : m_view(view) {}
    LineText(QStringView view) : m_view(view) {}
    operator QString() const { return m_view.toString(); }
    QString toString() const { return m_view.toString(); }
    QAnyStringView view() const { return m_view; }
    bool isEmpty() const { return m_view.isEmpty(); }
    void clear() { m_view = QAnyStringView(); }
    friend bool operator==(const LineText& a, const LineText& b) noexcept
    {
        return QAnyStringView::equal(a.m_view, b.m_view);
    }
    friend bool operator==(const LineText& a, const QString& b) noexcept
    {
        return QAnyStringView::equal(a.m_view, b);
    }

private:
    QAnyStringView m_view;
};

// One line of the result, seen from the source side.
struct CategorySor {
    int32_t m_nSorNo = 0;       // 1-based source line; 0 for an inserted compare line
    int32_t m_nExclusion = 0;   // 0 none, 1 part, 2 whole line removed
    int32_t m_nState = 0;       // 0 deleted, 1 equal, 2 changed, 3 added
    int32_t m_nComNo = 0;       // 1-based compare line; 0 when unpaired
    LineText m_strSorText;      // source line as read
    LineText m_strSorMask;      // source line after the rules
    LineText m_strComText;      // compare line as read
    LineText m_strComMask;      // compare line after the rules (states 2 and 3)
};

// One line of the compare file, kept while a pair is matched.
struct CategoryCom {
    int32_t m_nExclusion = 0;
    int32_t m_nComNo = 0;
    LineText m_strComText;
    QString m_strComMask;
};

// Copies of texts packed into large blocks that never move, so that a million
// edited lines cost no million allocations. The copies live as long as the store.
class CTextStore {
public:
    QStringView Store(QStringView text);
    void clear();

private:
    std::vector<QString> m_blocks;
    qsizetype m_left = 0;  // free units in the last block
};

// The result lines of one file. The texts read from the files refer into the
// files this list keeps (no string per line): a text that must outlive the list
// is copied with toString().
class CategorySorList {
public:
    using container = std::vector<CategorySor>;
    using iterator = container::iterator;
    using const_iterator = container::const_iterator;

    // Moved, never copied: a copy would share the store that its texts refer to.
    // Its line table and files go back to the shelf (BufferShelf.h) when it dies.
    CategorySorList() = default;
    ~CategorySorList();
    CategorySorList(CategorySorList&&) = default;
    CategorySorList& operator=(CategorySorList&&) noexcept;
    CategorySorList(const CategorySorList&) = delete;
    CategorySorList& operator=(const CategorySorList&) = delete;

    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    CategorySor& operator[](size_t i) { return m_items[i]; }
    const CategorySor& operator[](size_t i) const { return m_items[i]; }
    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    void push_back(CategorySor&& line) { m_items.push_back(std::move(line)); }
    // Room for count lines without moving them.
    void reserve(size_t count);
    // Deletes every line and the texts they refer to.
    void clear();

    container& items() { return m_items; }
    // Keeps a file, as read or decoded, for as long as the list lives.
    void KeepText(QString&& text) { m_texts.push_back(std::move(text)); }
    void KeepBytes(QByteArray&& bytes) { m_bytes.push_back(std::move(bytes)); }
    // The size in bytes of the files kept.
    qsizetype KeptBytes() const;
    // A copy of text kept as long as the list.
    QStringView Store(QStringView text) { return m_store.Store(text); }

private:
    container m_items;
    std::vector<QString> m_texts;      // the decoded files
    std::vector<QByteArray> m_bytes;   // the files kept as UTF-8
    CTextStore m_store;
};

// One file of the text run.
struct CFileTextInfo {
    QString m_strSorPath;
    QString m_strComPath;
    int32_t m_bDiffer = 0;      // the pair differs, or a side was unreadable
    int32_t m_bComFound = 0;
    CategorySorList m_arrLines;
    QString m_strKey;
    int32_t m_bSorReadable = 1;
    int32_t m_bComReadable = 1;
    stParkedLines m_parked;     // where m_arrLines lie while the run holds them outside memory
    // (expression, file) of each rule whose search the engine gave up on in
    // one of the two files: the lines it should have selected stay compared.
    std::vector<std::pair<QString, QString>> m_arrRegexGivenUp;
};

// A file's text setting as the project gives it; the texts are read here as
// the layout pages write them.
struct stTextFileSetting {
    QString FileType;      // "0" fixed-width, "1" separated, other numbers plain lines
    QString QuotationMK;   // "0" double quote, "1" single quote, "2" none
    QString DelimiterID;   // "0" tab, "1" ';', "2" ',', "3" space, "4" Delimiter
    QString Delimiter;
    std::vector<int32_t> Fix;                  // fixed column widths
    std::vector<ExcludeInfo::stRuleRecord> Exc;  // exclusion rules in order
};

// The 32-bit hash of an edited text; its low 16 bits are the line key.
uint32_t LineHash(const QString& text);

// The line-matching state of one comparison object and its operations.
class CTextMatcher {
public:
    CTextMatcher() = default;
    virtual ~CTextMatcher() = default;
    CTextMatcher(const CTextMatcher&) = delete;
    CTextMatcher& operator=(const CTextMatcher&) = delete;

    // Loads the layout and rules for the file at path (the owner reads them from
    // its project and calls UseFileSetting). This default: no per-file setting.
    virtual bool FileSettingRead(const QString& path, int32_t& fileType, char16_t& delimiter,
                                 char16_t& quote);

    // Refills the rule map and the fixed column table from a setting; null: the
    // file has no per-file setting, so its lines are used as read.
    bool UseFileSetting(const stTextFileSetting* setting, int32_t& fileType, char16_t& delimiter,
                        char16_t& quote);
    // Empties the rule map and the fixed column table.
    void ClearFileSetting();

    // The edited text of a line and its exclusion flag.
    void ApplyLineExclusions(int32_t fileType, const QString& line, char16_t delimiter,
                             char16_t quote, QString& edited, int32_t& exclusion) const;
    // Reads and edits the lines of a source file.
    bool ReadTextFile(const QString& path, CategorySorList& lines);
    // Reads the compare file and pairs its lines with the source lines.
    bool CompareSorToCom(const QString& comPath, CategorySorList& lines);
    // Compares the pair of the record; TRUE when both sides were read.
    bool CompareText(CFileTextInfo& record);

    // Empties the compare lines, the key table, the rule map and the column table.
    void ClearMatchState();

    const ColmunedString::CFixedColDefs& FixedColumns() const { return m_FixedColumns; }

private:
    // Source lines grouped by equal edited text, found by hash; the lines of a
    // group are chained in source order through m_keyNext.
    // A slot holds the first line of its group not paired yet, kFreeSlot, or
    // kUsedUp once every line of the group is paired (probing goes on past it).
    static constexpr int32_t kFreeSlot = -1;
    static constexpr int32_t kUsedUp = -2;
    void buildKeyTable(const CategorySorList& lines);
    int32_t* findKeyGroup(uint32_t hash, const LineText& text, const CategorySorList& lines);
    void pairByPosition(CategorySorList& lines, CategorySor& line, uint32_t sorHash,
                        int32_t comNo) const;
    void insertUntaken(CategorySorList& lines) const;
    // Notes in the record the rules whose search gave up on a line of the file at path.
    void noteRegexGivenUp(CFileTextInfo& record, const QString& path) const;
    // ReadTextFile and CompareSorToCom with the file's content from read
    // (called once the file's setting is loaded).
    using ContentReader = std::function<TextFile::Content()>;
    bool useSourceFile(const QString& path, const ContentReader& read, CategorySorList& lines);
    bool matchCompareFile(const QString& comPath, const ContentReader& read, CategorySorList& lines);
    // The exclusion flag of a line; edited receives its edited text unless
    // the flag is exclusionNone (the text as read is the edited text then).
    int32_t editLine(int32_t fileType, const LineText& line, char16_t delimiter, char16_t quote,
                     QString& edited) const;

    // A compare line while its pair is matched, compactly: where it lies in the
    // compare file and its exclusion flag. An edited text is made again from
    // the line when needed (only lines in gaps need it), instead of keeping
    // one for every line.
    struct ComLine {
        qsizetype start;    // in bytes of a UTF-8 file, else in UTF-16 units
        int32_t length;
        int16_t exclusion;
        int16_t ascii;      // a line of a UTF-8 file in ASCII only
    };
    CategoryCom comLineAt(int32_t comNo) const;

    ExcludeInfo::MapRegExpToExcludeInfos m_mapRules;
    ColmunedString::CFixedColDefs m_FixedColumns;
    std::vector<ComLine> m_arrComLines;  // the compare lines, compare number - 1
    int32_t m_comType = fileTypePlain;   // layout of the compare file
    char16_t m_comDelimiter = 0;
    char16_t m_comQuote = 0;
    const QChar* m_comText = nullptr;    // the decoded compare file
    const char* m_comBytes = nullptr;    // or the compare file as UTF-8
    std::vector<uint32_t> m_sorHashes;   // hash of each source line's edited text
    std::vector<int32_t> m_keySlots;     // open addressing by hash, one slot per distinct text
    std::vector<int32_t> m_keyNext;      // next source line of the same group, -1 none
};
