// Line matching, one case file per case under cases/: a note, the setting of
// both files, the source and compare files, and the expected result list.
//
// Case file sections, each starting with a line "--- name":
//   note     free text
//   setting  optional: "FileType=1", "QuotationMK=1", "DelimiterID=1",
//            "Fix=3,3", "Rule=<SetType>,<StartNo>,<Len>,<ColNo>,<expression>"
//   old      the source file's lines ("(none)" alone: no source file)
//   new      the compare file's lines ("(none)" alone: no compare file)
//   want     the result: "readable <sor> <com>", "differ <0|1>", then one line
//            per result line: "<state> <sorNo>:<comNo> <flag> <source>|<compare>",
//            with the compare text shown as "<as read>/<edited>" for states 2 and 3.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestSupport.h"
#include "engine/text/TextMatch.h"

namespace {

// One parsed case file. hasSetting becomes true only when a "setting" section appears, so a case
// without one hands the matcher no setting at all rather than a default-built one.
struct MatchCase {
    QString note;
    stTextFileSetting setting;
    bool hasSetting = false;
    QStringList oldLines;
    QStringList newLines;
    // True when the section body is exactly the one line "(none)". The file is then not written,
    // although its path is still given to the matcher.
    bool oldMissing = false;
    bool newMissing = false;
    QStringList want;
};

// Every file shares the case's setting, when it has one.
class CaseMatcher : public CTextMatcher {
public:
    // Keeps a reference, not a copy, so the MatchCase must outlive the matcher; each test keeps
    // its case alive for the whole comparison.
    explicit CaseMatcher(const MatchCase& c) : case_(c) {}
    // The path argument is ignored, so the source and the compare file get the same setting. A
    // null setting is passed when the case has none.
    bool FileSettingRead(const QString&, int32_t& type, char16_t& delimiter, char16_t& quote) override
    {
        return UseFileSetting(case_.hasSetting ? &case_.setting : nullptr, type, delimiter, quote);
    }

private:
    const MatchCase& case_;
};

// Markers shown as # (column removed), * (masked), ! (line removed).
QString visible(QString text)
{
    // Turns the marker characters into printable signs, so that expected lists in case files can
    // be written as plain text, e.g. a removed column reads "#".
    text.replace(QChar(ColmunedString::kColumnRemoved), u'#');
    text.replace(QChar(ColmunedString::kCharMasked), u'*');
    text.replace(QChar(ColmunedString::kLineRemoved), u'!');
    return text;
}

MatchCase parseCase(const QString& path)
{
    QFile file(path);
    // EXPECT rather than ASSERT because the function returns a value. A file that fails to open
    // yields an empty case, which then fails the comparison with its name.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    MatchCase c;
    QString section;
    QStringList body;
    // Stores the body collected for the current section and clears it. It runs at each header and
    // once after the loop, so the last section is kept. Lines before the first header have an
    // empty section name, match no branch and are dropped.
    const auto flush = [&] {
        if (section == u"note") {
            // The note's lines are joined with spaces so the failure message stays on one line.
            c.note = body.join(u' ');
        } else if (section == u"setting") {
            c.hasSetting = true;
            for (const QString& line : body) {
                // The key is the text before the first '=' and the value everything after it, so
                // values may contain '='. For example, "Rule=2,0,0,0,a=b" gives the key "Rule" and
                // the value "2,0,0,0,a=b".
                const QString key = line.section(u'=', 0, 0);
                const QString value = line.section(u'=', 1);
                if (key == u"FileType") c.setting.FileType = value;
                else if (key == u"QuotationMK") c.setting.QuotationMK = value;
                else if (key == u"DelimiterID") c.setting.DelimiterID = value;
                else if (key == u"Fix") {
                    // Widths are appended in order: "Fix=3,3" pushes 3, then 3. A word that is not
                    // a number gives 0 through toInt.
                    for (const QString& w : value.split(u','))
                        c.setting.Fix.push_back(w.toInt());
                } else if (key == u"Rule") {
                    // The first four fields are SetType, StartNo, Len and ColNo. The remaining
                    // fields are rejoined with commas, so an expression may itself contain commas:
                    // "1,0,0,2,a,b" gives the expression "a,b".
                    const QStringList f = value.split(u',');
                    c.setting.Exc.push_back({f.mid(4).join(u','), f[0].toInt(), f[1].toInt(),
                                             f[2].toInt(), f[3].toInt(), {}});
                }
            }
        } else if (section == u"old" || section == u"new") {
            // Only a body of exactly one line "(none)" counts as missing. An empty body still
            // writes an empty file.
            const bool missing = body == QStringList{QStringLiteral("(none)")};
            (section == u"old" ? c.oldLines : c.newLines) = body;
            (section == u"old" ? c.oldMissing : c.newMissing) = missing;
        } else if (section == u"want") {
            c.want = body;
        }
        body.clear();
    };
    // Only the last piece is dropped when it is empty: the final newline of the case file adds no
    // line to the last section, while blank lines elsewhere stay in their section.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == lines.size() - 1 && lines[i].isEmpty())
            break;
        if (lines[i].startsWith(QStringLiteral("--- "))) {
            flush();
            // The section name is the rest of the header after "--- ", trimmed, e.g. "--- want "
            // gives "want".
            section = lines[i].mid(4).trimmed();
        } else {
            body << lines[i];
        }
    }
    flush();
    return c;
}

// Formats the record in the "want" syntax of the case files; compared is the value CompareText
// returned.
QStringList render(const CFileTextInfo& record, bool compared)
{
    QStringList out;
    out << QStringLiteral("readable %1 %2").arg(record.m_bSorReadable).arg(record.m_bComReadable);
    // The suffix marks a false return from CompareText, e.g. an unreadable compare file gives
    // "differ 1 (not compared)".
    out << QStringLiteral("differ %1%2").arg(record.m_bDiffer).arg(compared ? "" : " (not compared)");
    for (const CategorySor& l : record.m_arrLines) {
        QString com = visible(l.m_strComText);
        // The compare mask is appended only for changed and added lines. The source mask is
        // appended whenever it differs from the source text, e.g. a rule on column 2 gives
        // "日;本;x/日;#;x".
        if (l.m_nState == stateChanged || l.m_nState == stateAdded)
            com += u'/' + visible(l.m_strComMask);
        QString sor = visible(l.m_strSorText);
        if (l.m_strSorMask != l.m_strSorText)
            sor += u'/' + visible(l.m_strSorMask);
        // Fields in order: state, source and compare line numbers, exclusion flag, then source and
        // compare text around '|'.
        out << QStringLiteral("%1 %2:%3 %4 %5|%6")
                   .arg(l.m_nState).arg(l.m_nSorNo).arg(l.m_nComNo).arg(l.m_nExclusion).arg(sor, com);
    }
    return out;
}

// Both lists, the differing lines marked.
std::string diffText(const QStringList& want, const QStringList& got)
{
    // The shorter list is padded with empty strings, and each row where the two sides differ
    // starts with "! ".
    std::string text = "want | got\n";
    for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i) {
        const QString w = i < want.size() ? want[i] : QString();
        const QString g = i < got.size() ? got[i] : QString();
        text += (w == g ? "  " : "! ") + w.toStdString() + "  |  " + g.toStdString() + "\n";
    }
    return text;
}

// Every line, including the last, gets a "\n", and the text is written as UTF-8. An empty list
// writes an empty file.
void writeLines(const std::filesystem::path& path, const QStringList& lines)
{
    std::string bytes;
    for (const QString& line : lines)
        bytes += line.toStdString() + "\n";
    testsupport::writeFile(path, bytes);
}

}  // namespace

TEST(LineMatching, CaseFiles)
{
    // Cases run in file-name order. The assertion keeps a wrong or empty case folder from passing
    // with nothing tested.
    const QDir dir(QStringLiteral(TEXTLINE_CASES));
    const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        const MatchCase c = parseCase(dir.filePath(name));
        // Each case works in a folder named after its case file.
        const auto work = testsupport::freshDir(name.toStdString());
        CFileTextInfo record;
        // Both paths are set even when a file is missing, so the matcher is given a path with no
        // file behind it.
        record.m_strSorPath = QString::fromStdString((work / "old.txt").string());
        record.m_strComPath = QString::fromStdString((work / "new.txt").string());
        if (!c.oldMissing)
            writeLines(work / "old.txt", c.oldLines);
        if (!c.newMissing)
            writeLines(work / "new.txt", c.newLines);
        CaseMatcher matcher(c);
        const bool compared = matcher.CompareText(record);
        const QStringList got = render(record, compared);
        // EXPECT, so every case file runs even after a failure; the message names the case, its
        // note and the line-by-line diff.
        EXPECT_TRUE(got == c.want) << name.toStdString() << ": " << c.note.toStdString() << "\n"
                               << diffText(c.want, got);
    }
}

// Many edited lines fill several store blocks; many added lines grow the list
// beyond the room kept for it. Every text must still read back (ASan watches).
TEST(LineMatching, LargeListsKeepTheirTexts)
{
    const auto work = testsupport::freshDir("large");
    MatchCase c;
    c.hasSetting = true;
    // FileType 1 and DelimiterID 1 split "head;0;x" at ';', and the rule masks column 2, as the
    // expected "head;#;x" shows.
    c.setting.FileType = QStringLiteral("1");
    c.setting.DelimiterID = QStringLiteral("1");
    c.setting.Exc.push_back({QString(), 1, 0, 0, 2, {}});
    QStringList oldLines{QStringLiteral("head;0;x")};
    // The first lines differ only in column 2, which the rule removes, so this pair must come out
    // equal.
    QStringList newLines{QStringLiteral("head;1;x")};
    for (int i = 0; i < 5000; ++i)
        newLines << QStringLiteral("k%1;value%2;x").arg(i).arg(i * 7);
    writeLines(work / "old.txt", oldLines);
    writeLines(work / "new.txt", newLines);
    CaseMatcher matcher(c);
    CFileTextInfo record;
    record.m_strSorPath = QString::fromStdString((work / "old.txt").string());
    record.m_strComPath = QString::fromStdString((work / "new.txt").string());
    ASSERT_TRUE(matcher.CompareText(record));
    // One paired first line plus 5000 added lines gives 5001 results.
    ASSERT_EQ(record.m_arrLines.size(), 5001u);
    EXPECT_EQ(record.m_arrLines[0].m_nState, stateEqual);
    EXPECT_EQ(visible(record.m_arrLines[0].m_strSorMask), QStringLiteral("head;#;x"));
    for (int i = 0; i < 5000; ++i) {
        // Result 0 is the head pair, so added line i sits at i + 1.
        const CategorySor& line = record.m_arrLines[size_t(i) + 1];
        ASSERT_EQ(line.m_nState, stateAdded) << i;
        ASSERT_EQ(line.m_strComText, newLines[i + 1]) << i;
        ASSERT_EQ(visible(line.m_strComMask), QStringLiteral("k%1;#;x").arg(i)) << i;
    }
    // Moving the record keeps the texts it refers to.
    CFileTextInfo moved = std::move(record);
    EXPECT_EQ(moved.m_arrLines[5000].m_strComText, newLines[5000]);
}

// Files in different encodings and line ends pair by their characters: UTF-8
// files are matched as their bytes, other files as decoded text, both files
// read at the same time.
TEST(LineMatching, EncodingsAndLineEnds)
{
    // The setting is always built, but it is handed to the matcher only when removeColumn2 sets
    // hasSetting.
    struct EncodingCase {
        const char* name;
        std::string oldBytes;
        std::string newBytes;
        bool removeColumn2;
        QStringList want;
    };
    const QString nichi = QStringLiteral("日");
    const QString hon = QStringLiteral("本");
    const QString bom = QString(QChar(0xFEFF));
    // Byte strings with embedded NULs are built with an explicit length, since a plain literal
    // would stop at the first zero byte.
    const EncodingCase cases[] = {
        {"UTF-8 against UTF-16 with CR LF, last line without end",
         "a\xE6\x97\xA5\xE6\x9C\xAC\nxyz\n",
         std::string("\xFF\xFE" "a\0\xE5\x65\x2C\x67\r\0\n\0x\0y\0z\0", 18), false,
         {"readable 1 1", "differ 0", "1 1:1 0 a" + nichi + hon + "|a" + nichi + hon, "1 2:2 0 xyz|xyz"}},
        {"CP932 against UTF-8, one line changed",
         "\x93\xFA\x96\x7B\nab\n", "\xE6\x97\xA5\xE6\x9C\xAC\nac\n", false,
         {"readable 1 1", "differ 1", "1 1:1 0 " + nichi + hon + "|" + nichi + hon, "2 2:2 0 ab|ac/ac"}},
        {"a line starting with U+FEFF keeps it, also behind a BOM",
         "x\n\xEF\xBB\xBFy\n", "\xEF\xBB\xBF" "x\n\xEF\xBB\xBFy", false,
         {"readable 1 1", "differ 0", "1 1:1 0 x|x", "1 2:2 0 " + bom + "y|" + bom + "y"}},
        {"empty source, compare without line end",
         "", "a\nb", false,
         {"readable 1 1", "differ 1", "3 0:1 0 |a/a", "3 0:2 0 |b/b"}},
        {"a rule on UTF-8 against CP932",
         "\xE6\x97\xA5;\xE6\x9C\xAC;x\n", "\x93\xFA;\x88\xE1;x\n", true,
         {"readable 1 1", "differ 0",
          "1 1:1 1 " + nichi + ";" + hon + ";x/" + nichi + ";#;x|" + nichi + QStringLiteral(";違;x")}},
        {"compare file not readable while the source is read",
         "a\n", "", false,
         {"readable 1 0", "differ 1 (not compared)", "0 1:0 0 a|"}},
    };
    for (const EncodingCase& t : cases) {
        const auto work = testsupport::freshDir("encodings");
        MatchCase c;
        c.hasSetting = t.removeColumn2;
        c.setting.FileType = QStringLiteral("1");
        c.setting.DelimiterID = QStringLiteral("1");
        c.setting.Exc.push_back({QString(), 1, 0, 0, 2, {}});
        testsupport::writeFile(work / "old.txt", t.oldBytes);
        // The case is chosen by its expected first line: a folder in place of new.txt makes the
        // compare file unreadable while the source reads.
        if (t.want[0] == u"readable 1 0")
            std::filesystem::create_directory(work / "new.txt");
        else
            testsupport::writeFile(work / "new.txt", t.newBytes);
        CaseMatcher matcher(c);
        CFileTextInfo record;
        record.m_strSorPath = QString::fromStdString((work / "old.txt").string());
        record.m_strComPath = QString::fromStdString((work / "new.txt").string());
        const bool compared = matcher.CompareText(record);
        const QStringList got = render(record, compared);
        EXPECT_TRUE(got == t.want) << t.name << "\n" << diffText(t.want, got);
    }
}
