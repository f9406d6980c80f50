// Result lists parked in the spill file and read back: every field the
// workbook shows comes back as it was, whatever the files' encodings, in
// whatever order the lists are fetched; the spill file leaves nothing behind.
#include <gtest/gtest.h>

#include <QDir>

#include "TestSupport.h"
#include "engine/text/LineSpill.h"
#include "engine/text/TextMatch.h"

namespace {

namespace fs = std::filesystem;

struct Shown {
    int32_t sorNo, exclusion, state, comNo;
    QString sorText, comText;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> shown(const CategorySorList& lines)
{
    std::vector<Shown> out;
    for (const CategorySor& l : lines)
        out.push_back({l.m_nSorNo, l.m_nExclusion, l.m_nState, l.m_nComNo, l.m_strSorText, l.m_strComText});
    return out;
}

TEST(LineSpill, ParkedListsComeBackAsTheyWere)
{
    struct Case {
        const char* name;
        std::string source, compare;  // bytes; "-" for a missing compare file
    };
    const std::string bomLE("\xFF\xFE", 2);
    const Case cases[] = {
        {"ascii, one changed, one added", "a\nb\nc\n", "a\nB\nc\nd\n"},
        {"utf-8 of odd byte lengths next to utf-16", "\xE3\x81\x82\nx\n", bomLE + std::string("y\0\n\0", 4)},
        {"cp932 against utf-8", "\x82\xA0\nsame\n", "\xE3\x81\x82\nsame\nmore\n"},
        {"empty lines and a last line without end", "\n\nz", "\n\nz\n"},
        {"empty source", "", "added\n"},
        {"compare file missing", "kept\n", "-"},
        {"nothing at all", "", ""},
    };
    const fs::path dir = testsupport::freshDir("spill");
    qputenv("TMPDIR", QString::fromStdString((dir / "tmp").string()).toLocal8Bit());
    fs::create_directories(dir / "tmp");

    CTextMatcher matcher;
    CLineSpill spill;
    std::vector<std::unique_ptr<CFileTextInfo>> records;
    std::vector<std::vector<Shown>> before;
    int n = 0;
    for (const Case& c : cases) {
        auto record = std::make_unique<CFileTextInfo>();
        const fs::path sor = dir / ("s" + std::to_string(n) + ".txt");
        const fs::path com = dir / ("c" + std::to_string(n++) + ".txt");
        testsupport::writeFile(sor, c.source);
        if (c.compare != "-")
            testsupport::writeFile(com, c.compare);
        record->m_strSorPath = QString::fromStdString(sor.string());
        record->m_strComPath = QString::fromStdString(com.string());
        matcher.CompareText(*record);
        before.push_back(shown(record->m_arrLines));
        EXPECT_TRUE(spill.Park(record->m_arrLines, record->m_parked)) << c.name;
        EXPECT_TRUE(record->m_arrLines.empty()) << c.name;
        records.push_back(std::move(record));
    }
    for (size_t i = records.size(); i-- > 0;) {
        SCOPED_TRACE(cases[i].name);
        spill.Fetch(records[i]->m_parked, records[i]->m_arrLines);
        EXPECT_EQ(before[i], shown(records[i]->m_arrLines));
    }
    spill.Clear();
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    qunsetenv("TMPDIR");
}

// A list that was never parked stays as it is; a spill file that is gone
// cannot give a parked list back, which is an error, not an empty list.
TEST(LineSpill, FetchOfUnparkedAndLostLists)
{
    CategorySorList lines;
    CategorySor line;
    line.m_nSorNo = 1;
    line.m_strSorText = QStringView(u"x");
    lines.push_back(std::move(line));
    CLineSpill spill;
    spill.Fetch(stParkedLines(), lines);
    EXPECT_EQ(1u, lines.size());

    stParkedLines where;
    ASSERT_TRUE(spill.Park(lines, where));
    spill.Clear();
    EXPECT_THROW(spill.Fetch(where, lines), std::runtime_error);
}

// Texts that lie in no file the list keeps (here: its own copies) make the
// block larger than the first guess, which grows while the lines are packed.
TEST(LineSpill, TextsOutsideTheKeptFilesComeBackToo)
{
    CategorySorList lines;
    std::vector<Shown> before;
    for (int i = 1; i <= 300; ++i) {
        CategorySor line;
        line.m_nSorNo = i;
        line.m_nState = i % 3 == 0 ? stateChanged : stateEqual;
        line.m_nComNo = i;
        const QString text = QString(i * 7, QChar(u'a' + i % 26)) + QString::number(i);
        line.m_strSorText = lines.Store(text);
        line.m_strComText = i % 3 == 0 ? LineText(lines.Store(text + u'!')) : line.m_strSorText;
        before.push_back({i, 0, line.m_nState, i, line.m_strSorText, line.m_strComText});
        lines.push_back(std::move(line));
    }
    const fs::path dir = testsupport::freshDir("spill-grow");
    qputenv("TMPDIR", QString::fromStdString(dir.string()).toLocal8Bit());
    CLineSpill spill;
    stParkedLines where;
    ASSERT_TRUE(spill.Park(lines, where));
    spill.Fetch(where, lines);
    EXPECT_EQ(before, shown(lines));
    spill.Clear();
    qunsetenv("TMPDIR");
}

}  // namespace
