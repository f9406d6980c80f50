// Where this test process's log and settings file live, and readers for them.
#pragma once

#include <QString>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/InitData.h"

namespace commontest {

inline std::filesystem::path xdg() { return std::getenv("XDG_DATA_HOME"); }
inline std::filesystem::path logDir() { return xdg() / "KORVANE" / "MO-BRIX" / "Log"; }
inline std::filesystem::path logFile() { return logDir() / "KORVANE MO-BRIX.txt"; }
inline std::filesystem::path settingsFile() { return xdg() / "KORVANE" / "MO-BRIX" / "MOBRIX.INI"; }

// Writes the settings file and reads it into the settings object.
inline void loadSettings(const std::string& text) {
    testsupport::writeFile(settingsFile(), text);
    CMBXInitData::LoadFile();
}

// The log's lines without their line feeds.
inline std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    const std::string text = testsupport::readFile(logFile());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The messages of the log's lines of one level: what follows the time stamp.
inline std::vector<std::string> logMessages(const std::string& level) {
    std::vector<std::string> messages;
    for (const std::string& line : logLines()) {
        if (line.rfind(level + "\t", 0) != 0) continue;
        messages.push_back(line.substr(level.size() + 1 + 19 + 1));
    }
    return messages;
}

}  // namespace commontest
