/*
 * Reads the log file back into comparable lines and runs each model test inside COM. SetUp turns
 * tracing on when asked, initialises COM, registers the server library and records how many log
 * lines already exist. NewLogLines compares against that count, so it returns only the lines
 * written afterwards. SameObject compares COM identity through IUnknown.
 */
#include "ModelTest.h"

#include <QFile>

namespace modeltest {

QStringList LogLines() {
    QFile file(testsupport::dataFolder() / "Log" / "KORVANE MO-BRIX.txt");
    QStringList lines;
    // A missing or unreadable log gives an empty list rather than a failure.
    if (!file.open(QIODevice::ReadOnly)) return lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');  // level, time, text[, message or "Success"]
        if (fields.size() < 3) continue;
        // Error lines keep everything from the third field on, joined back with tabs; other lines
        // keep only the third field.
        lines << (fields[0] == u"E" ? QStringLiteral("E:") + fields.mid(2).join(u'\t') : fields[2]);
    }
    return lines;
}

void ModelTest::SetUp() {
    if (tracing_) testsupport::enableTracing();
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    ASSERT_EQ(S_OK, testsupport::registerServer("libVelmora.so"));
    seen_ = LogLines().size();
}

void ModelTest::TearDown() { CoUninitialize(); }

QStringList ModelTest::NewLogLines() {
    QStringList lines = LogLines();
    QStringList fresh = lines.mid(seen_);
    seen_ = lines.size();
    fresh.removeIf([](const QString& line) {
        return line.startsWith(u"VelmoraCOMMON::") || line.startsWith(u"CVelmoraApp::");
    });
    return fresh;
}

bool SameObject(IUnknown* a, IUnknown* b) {
    IUnknown* ua = nullptr;
    IUnknown* ub = nullptr;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua));
    b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub));
    // A failed QueryInterface leaves its pointer null, so the result is false rather than equal
    // nulls.
    const bool same = ua && ua == ub;
    if (ua) ua->Release();
    if (ub) ub->Release();
    return same;
}

}  // namespace modeltest
