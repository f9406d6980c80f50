// textline_bench gen <old> <new> <lines> [seed]   writes a pair of files, ~60 bytes a
//                                                  line, ~1% of lines changed/added/deleted
// textline_bench clusters <old> <new> <lines> [seed]  the same, the changes in clusters
//                                                  of 1-50 lines of one kind
// textline_bench longline <old> <new> <bytes>      one long line on each side
// textline_bench match <old> <new> [rule]          reads and matches the pair; rule:
//                                                  none, column (a column rule on every
//                                                  line), backtrack (a heavy expression)
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "engine/text/TextMatch.h"

namespace {

// Supplies the text settings for a match: with rule "none" no setting at all, otherwise a fixed
// setting with one exclusion rule; any rule string other than "none" and "column" gets the heavy
// expression.
class BenchMatcher : public CTextMatcher {
public:
    explicit BenchMatcher(const char* rule) : rule_(rule) {}
    bool FileSettingRead(const QString&, int32_t& type, char16_t& delimiter, char16_t& quote) override
    {
        if (std::strcmp(rule_, "none") == 0)
            return UseFileSetting(nullptr, type, delimiter, quote);
        stTextFileSetting setting;
        setting.FileType = QStringLiteral("1");
        setting.DelimiterID = QStringLiteral("1");
        setting.QuotationMK = QStringLiteral("2");
        // The column expression is anchored to the digits and semicolon that open every generated
        // line, such as "00000005;", so it hits every line; the other expression's nested
        // quantifiers make a backtracking engine try very many ways on lines it fails to match.
        if (std::strcmp(rule_, "column") == 0)
            setting.Exc.push_back({QStringLiteral("^[0-9]+;"), 1, 0, 0, 2, {}});
        else
            setting.Exc.push_back({QStringLiteral("(a+)+b|(\\w*\\s*)*;"), 0, 1, 3, 0, {}});
        return UseFileSetting(&setting, type, delimiter, quote);
    }

private:
    const char* rule_;
};

// Builds a line of 58 characters: the zero-padded n, then a month, day, item and value drawn from
// rng, e.g. n = 5 starts "00000005;2024-". Each call takes four draws from rng, so every later
// roll depends on it.
std::string lineText(std::mt19937_64& rng, long n)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%08ld;2024-%02d-%02d;item-%06u;value=%010llu;status=ok", n,
                  int(rng() % 12 + 1), int(rng() % 28 + 1), unsigned(rng() % 1000000),
                  static_cast<unsigned long long>(rng() % 10000000000ULL));
    return buf;
}

// Writes each generated line to the old file and, as the roll decides, to the new one; one seed
// always gives the same pair. Returns 1 if either file cannot be opened.
int gen(const char* oldPath, const char* newPath, long lines, unsigned seed, bool clusters)
{
    std::mt19937_64 rng(seed);
    std::FILE* a = std::fopen(oldPath, "wb");
    std::FILE* b = std::fopen(newPath, "wb");
    if (!a || !b)
        return 1;
    unsigned clusterKind = 0;
    long clusterLeft = 0;
    for (long n = 0; n < lines; ++n) {
        const std::string line = lineText(rng, n) + "\n";
        // 1 in 100: a third each changed, added, deleted; in clusters a run of
        // 1-50 lines (25.5 on average) starts at 1 line in 2550.
        unsigned roll = 3;
        // Roll 3, kept when nothing is drawn, copies the line unchanged; without clusters rng() %
        // 300 gives 0, 1 or 2 each once in 300, 1% in all.
        if (!clusters) {
            roll = rng() % 300;
        } else if (clusterLeft > 0) {
            --clusterLeft;
            roll = clusterKind;
        } else if (rng() % 2550 == 0) {
            clusterKind = unsigned(rng() % 3);
            clusterLeft = long(rng() % 50);
            roll = clusterKind;
        }
        std::fputs(line.c_str(), a);
        // 0 changes the line: the new file gets a fresh line with the same number n.
        if (roll == 0) {
            std::fputs((lineText(rng, n) + "\n").c_str(), b);
        } else if (roll == 1) {
            // 1 adds a line: the original, then one numbered -n, which %08ld prints with a leading
            // minus, e.g. "-0000005".
            std::fputs(line.c_str(), b);
            std::fputs((lineText(rng, -n) + "\n").c_str(), b);
        } else if (roll != 2) {
            std::fputs(line.c_str(), b);
        }
    }
    std::fclose(a);
    std::fclose(b);
    return 0;
}

// Both files hold bytes 'a' characters and a newline; the new one has a space at index bytes / 2,
// e.g. 10 bytes put it at index 5, so the lines differ in one character.
int longLine(const char* oldPath, const char* newPath, long bytes)
{
    for (const char* path : {oldPath, newPath}) {
        std::FILE* f = std::fopen(path, "wb");
        if (!f)
            return 1;
        std::string line(static_cast<size_t>(bytes), 'a');
        // Compares pointers, so this holds for the second entry of the list.
        if (path == newPath)
            line[static_cast<size_t>(bytes / 2)] = ' ';
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
    return 0;
}

// Times the matcher's construction and CompareText, which reads both files through the paths in
// record, then counts the resulting lines by state.
int match(const char* oldPath, const char* newPath, const char* rule)
{
    const auto t0 = std::chrono::steady_clock::now();
    BenchMatcher matcher(rule);
    CFileTextInfo record;
    record.m_strSorPath = QString::fromLocal8Bit(oldPath);
    record.m_strComPath = QString::fromLocal8Bit(newPath);
    const bool ok = matcher.CompareText(record);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    long counts[4] = {0, 0, 0, 0};
    // The low two bits of each state index counts, printed in order as deleted, equal, changed and
    // added.
    for (const CategorySor& l : record.m_arrLines)
        ++counts[l.m_nState & 3];
    std::printf("ok=%d differ=%d lines=%zu deleted=%ld equal=%ld changed=%ld added=%ld %.3fs\n", ok,
                record.m_bDiffer, record.m_arrLines.size(), counts[0], counts[1], counts[2],
                counts[3], s);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // The seed defaults to 1; counts and seed go through atol, so text that is not a number counts
    // as 0.
    if (argc >= 5 && (std::strcmp(argv[1], "gen") == 0 || std::strcmp(argv[1], "clusters") == 0))
        return gen(argv[2], argv[3], std::atol(argv[4]), argc > 5 ? unsigned(std::atol(argv[5])) : 1u,
                   std::strcmp(argv[1], "clusters") == 0);
    if (argc >= 5 && std::strcmp(argv[1], "longline") == 0)
        return longLine(argv[2], argv[3], std::atol(argv[4]));
    if (argc >= 4 && std::strcmp(argv[1], "match") == 0)
        return match(argv[2], argv[3], argc > 4 ? argv[4] : "none");
    std::fprintf(stderr, "usage: see the head of TextLineBench.cpp\n");
    return 2;
}
