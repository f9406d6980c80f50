// Reads a workbook back through the independent reader (openpyxl) as JSON.
#pragma once

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <filesystem>

namespace exceltest {

inline QJsonObject runChecker(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(EXCEL_CHECKER)} + args);
    p.waitForFinished(120000);
    const QByteArray out = p.readAllStandardOutput();
    if (p.exitCode() != 0) return QJsonObject{{"error", QString::fromUtf8(p.readAllStandardError())}};
    return out.isEmpty() ? QJsonObject{} : QJsonDocument::fromJson(out).object();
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
