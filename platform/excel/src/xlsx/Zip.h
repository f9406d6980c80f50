// Zip access for packages: a capped in-memory reader and a writer that streams large parts.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/Workbook.h"
#include "xlsx/DeflateRun.h"

typedef struct zip zip_t;

namespace excel::xlsx {

// Caps on outside input: an opened package is never trusted to be small.
struct ZipLimits {
    qint64 maxFile = qint64(512) << 20;
    qint64 maxPart = qint64(1) << 30;  // a million rows of text make about 270 MiB
    qint64 maxTotal = qint64(2) << 30;
    qint64 ratioCheckedFrom = qint64(16) << 20;  // parts above this size...
    double maxRatio = 200;                        // ...may not expand more than this
    // All parts together may expand to this much whatever the file's size...
    qint64 freeExpansion = qint64(256) << 20;
    double maxTotalRatio = 100;  // ...and beyond it to this many times the file's size
    int maxEntries = 10000;
};
ZipLimits& zipLimits();  // process-wide, adjustable by tests

// A workbook's file over maxFile.
Status fileTooLarge();

// Reads every entry of a zip held in memory into `out`, refusing what breaks the caps.
Status readZip(const QByteArray& file, Package& out);

class ZipWriter {
public:
    ZipWriter() = default;
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    Status create(const QString& path);  // the file must not exist
    // Deflate, or Store for bytes that are compressed already (PNG, JPEG, GIF).
    enum class Packing { Deflate, Store };
    static Packing packingFor(const QString& name);
    // The bytes must stay alive until close().
    Status add(const QString& name, const QByteArray& bytes, Packing packing = Packing::Deflate);
    Status add(const QString& name, std::string bytes);
    // The bytes of a file, read at close(); the file must stay until then.
    Status addFile(const QString& name, const QString& file, Packing packing);
    // Streamed parts are made at close(), one after the other, each made and compressed in runs
    // of about a megabyte on worker threads (as many as there are cores), kept in memory up to
    // 4 MiB and beyond in a temporary file under the temporary folder, and copied in as they are.
    Status add(const QString& name, std::unique_ptr<ChunkProducer> producer);
    // A part compressed already, stored as it is (its files must stay until close()).
    Status add(const QString& name, PackedPart part);
    Status close();
    void discard();

private:
    struct Pending {
        std::int64_t index;  // of its placeholder entry
        QString name;
        std::unique_ptr<ChunkProducer> producer;
    };
    Status compressPending();
    Status pack(ChunkProducer& producer, std::size_t number, PackedPart& out);

    std::vector<Pending> pending_;
    std::unique_ptr<QTemporaryDir> workDir_;
    Status addSource(const QString& name, void* source, int level);  // 0: stored, -1: compressed already
    zip_t* zip_ = nullptr;
    std::deque<std::string> owned_;
};

}  // namespace excel::xlsx
