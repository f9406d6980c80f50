// Helpers of the workbook core tests: paths, opening, the parts of a written package.
#pragma once

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <signal.h>
#include <sys/resource.h>
#include <filesystem>
#include <map>

#include "TestSupport.h"
#include "core/Address.h"
#include "core/Workbook.h"
#include "xlsx/Zip.h"

namespace exceltest {

inline QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

inline std::shared_ptr<excel::Workbook> openOk(const std::filesystem::path& p) {
    std::shared_ptr<excel::Workbook> wb;
    const excel::Status st = excel::Workbook::open(q(p), wb);
    EXPECT_TRUE(st.ok()) << p << ": " << st.why.toStdString();
    return wb;
}

inline excel::CellRange at(const char* a1) { return *excel::parseAddress(QString::fromLatin1(a1)); }

inline excel::Package partsOf(const std::filesystem::path& file) {
    excel::Package p;
    EXPECT_TRUE(excel::xlsx::readZip(QByteArray::fromStdString(testsupport::readFile(file)), p).ok());
    return p;
}

// A copy of `file` with one part edited by a regular expression (which must match).
inline void writeEdited(const std::filesystem::path& file, const std::filesystem::path& to, const QString& part,
                        const QString& pattern, const QString& replacement) {
    excel::Package p = partsOf(file);
    excel::xlsx::ZipWriter z;
    ASSERT_TRUE(z.create(q(to)).ok());
    for (auto& [name, bytes] : p.parts) {
        if (name == part) {
            QString text = QString::fromUtf8(bytes);
            const QString before = text;
            text.replace(QRegularExpression(pattern), replacement);
            ASSERT_NE(text, before) << pattern.toStdString();
            bytes = text.toUtf8();
        }
        ASSERT_TRUE(z.add(name, bytes).ok());
    }
    ASSERT_TRUE(z.close().ok());
}

// Files in a folder (hidden ones too), by name.
inline std::vector<std::string> folderEntries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Saves while the disk "fills up" after 64 KiB (a file size limit for the duration).
inline excel::Status saveOnFullDisk(excel::Workbook& wb) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const rlimit lim{64 * 1024, saved.rlim_max};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) {
        ADD_FAILURE() << "cannot limit the file size";
        return wb.save();
    }
    const excel::Status st = wb.save();
    setrlimit(RLIMIT_FSIZE, &saved);
    return st;
}

}  // namespace exceltest
