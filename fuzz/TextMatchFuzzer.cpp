// Text decoding, column scanning, exclusion rules and line matching. The
// input has the form of the matching tests' case files (tests/textline/cases):
// sections "--- setting" (FileType=, QuotationMK=, DelimiterID=, Delimiter=,
// Fix=w,w, Rule=SetType,StartNo,Len,ColNo,expression), "--- old" and
// "--- new" (the raw bytes of the two files). Checked: no two different
// edited texts are ever paired as equal.
#include <QStringList>

#include "FuzzSupport.h"
#include "engine/text/TextMatch.h"

namespace {

// One parsed case: the settings and the raw bytes of the two files.
struct Input {
    stTextFileSetting setting;
    QByteArray oldBytes, newBytes;
};

// Splits the data into lines. A line starting with "--- " opens the section named by the rest of
// it, and each later line goes into that section's body. Unknown sections, and lines before any
// header, are dropped.
Input Parse(const QByteArray& data) {
    Input input;
    QByteArray section;
    QByteArray* body = nullptr;
    QByteArray settingText;
    // The bound includes data.size(), so the empty line after a final newline is still visited.
    // For example, "a\n" yields "a" and then "", so the body keeps its trailing newline.
    for (qsizetype start = 0; start <= data.size();) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0) end = data.size();
        const QByteArray line = data.mid(start, end - start);
        const bool last = end == data.size();
        if (line.startsWith("--- ")) {
            section = line.mid(4).trimmed();
            // A repeated section appends to the same body.
            body = section == "old" ? &input.oldBytes : section == "new" ? &input.newBytes
                 : section == "setting" ? &settingText : nullptr;
        } else if (body) {
            body->append(line);
            if (!last) body->append('\n');
        }
        start = end + 1;
    }
    for (const QString& line : QString::fromUtf8(settingText).split(u'\n')) {
        const QString key = line.section(u'=', 0, 0);
        // The value is everything after the first '=', so it may itself hold '='; a line with an
        // unknown key is ignored.
        const QString value = line.section(u'=', 1);
        stTextFileSetting& s = input.setting;
        if (key == u"FileType") s.FileType = value;
        else if (key == u"QuotationMK") s.QuotationMK = value;
        else if (key == u"DelimiterID") s.DelimiterID = value;
        else if (key == u"Delimiter") s.Delimiter = value;
        else if (key == u"Fix") {
            // A width that is not a number becomes 0.
            for (const QString& w : value.split(u',')) s.Fix.push_back(w.toInt());
        } else if (key == u"Rule") {
            const QStringList f = value.split(u',');
            // The expression is every field from the fifth on, joined again with commas, so
            // "1,2,3,4,a,b" gives "a,b". A rule with fewer than five fields is dropped.
            if (f.size() >= 5)
                s.Exc.push_back({f.mid(4).join(u','), f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt(), {}});
        }
    }
    return input;
}

// Hands the parsed settings to the matcher in place of any read from a file.
class Matcher : public CTextMatcher {
public:
    explicit Matcher(const stTextFileSetting& setting) : setting_(setting) {}
    bool FileSettingRead(const QString&, int32_t& type, char16_t& delimiter, char16_t& quote) override {
        return UseFileSetting(&setting_, type, delimiter, quote);
    }

private:
    // Held by reference, so the settings must outlive the Matcher; here input outlives matcher.
    const stTextFileSetting& setting_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Input input = Parse(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (input.setting.Fix.size() > 64 || input.setting.Exc.size() > 16) return 0;
    const QString oldPath = fuzz::WorkDir() + QStringLiteral("/old.txt");
    const QString newPath = fuzz::WorkDir() + QStringLiteral("/new.txt");
    fuzz::WriteBytes(oldPath, input.oldBytes);
    fuzz::WriteBytes(newPath, input.newBytes);

    Matcher matcher(input.setting);
    CFileTextInfo record;
    record.m_strSorPath = oldPath;
    record.m_strComPath = newPath;
    // When the comparison fails, nothing is checked.
    if (!matcher.CompareText(record)) return 0;

    // Every pair called equal has equal edited texts, made again from the raw lines.
    int32_t type = 0;
    char16_t delimiter = 0, quote = 0;
    // Gets type, delimiter and quote as the matcher got them, so the exclusions run again with the
    // same settings.
    matcher.UseFileSetting(&input.setting, type, delimiter, quote);
    for (const CategorySor& line : record.m_arrLines) {
        if (line.m_nState != stateEqual) continue;
        // A line number of 0 is treated as a missing side.
        if (line.m_nSorNo == 0 || line.m_nComNo == 0) fuzz::Fail("an equal line without both sides");
        QString sorEdited, comEdited;
        int32_t sorExclusion = 0, comExclusion = 0;
        matcher.ApplyLineExclusions(type, QString(line.m_strSorText), delimiter, quote, sorEdited, sorExclusion);
        matcher.ApplyLineExclusions(type, QString(line.m_strComText), delimiter, quote, comEdited, comExclusion);
        if (sorEdited != comEdited) fuzz::Fail("two different edited texts paired as equal");
        // Only the source side's shown text is compared with its edited text.
        if (sorEdited != line.m_strSorMask) fuzz::Fail("the source's edited text is not the one shown");
    }
    return 0;
}
