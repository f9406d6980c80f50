// Reads a workbook back through the independent reader (openpyxl) as JSON.
#pragma once

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <filesystem>

#include "TestSupport.h"

namespace exceltest {

// A checker that fails gives "error" (its messages are in the test's output).
inline QJsonObject runChecker(const QStringList& args) {
    const testsupport::CheckerRun run = testsupport::runPython(QStringLiteral(EXCEL_CHECKER), args);
    if (run.status != 0) return QJsonObject{{"error", QStringLiteral("the checker failed with status %1").arg(run.status)}};
    return run.out.isEmpty() ? QJsonObject{} : QJsonDocument::fromJson(run.out).object();
}

inline QJsonObject dumpWorkbook(const std::filesystem::path& file) {
    return runChecker({QStringLiteral("dump"), QString::fromStdString(file.string())});
}

inline QJsonObject sheetNamed(const QJsonObject& dump, const QString& name) {
    for (const auto& s : dump["sheets"].toArray())
        if (s.toObject()["name"].toString() == name) return s.toObject();
    return {};
}

inline QStringList sheetNames(const QJsonObject& dump) {
    QStringList names;
    for (const auto& s : dump["sheets"].toArray()) names << s.toObject()["name"].toString();
    return names;
}

// A PNG of w x h pixels.
inline std::filesystem::path makePng(const std::filesystem::path& file, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    img.save(QString::fromStdString(file.string()), "PNG");
    return file;
}

}  // namespace exceltest
