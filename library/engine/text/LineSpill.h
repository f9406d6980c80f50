// Result lines of compared files parked in an unnamed temporary file while a
// text run goes on, so that the run holds the lines of one file at a time
// instead of those of the whole folder. A parked list keeps what the workbook
// shows of each line: its numbers, state, exclusion flag and both texts as
// read (the edited texts are not kept).
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>
#include <memory>

class CategorySorList;

// Where a parked list lies in the spill file.
struct stParkedLines {
    bool parked = false;
    qint64 offset = 0;
    qint64 bytes = 0;
};

class CLineSpill {
public:
    CLineSpill();
    ~CLineSpill();
    CLineSpill(const CLineSpill&) = delete;
    CLineSpill& operator=(const CLineSpill&) = delete;

    // Writes the lines to the spill file and frees the list. When the file
    // cannot take them the lines stay in memory and false is returned.
    bool Park(CategorySorList& lines, stParkedLines& where);
    // Park in two steps: the block of the lines (on any thread), then the
    // block written to the spill file (false when the file cannot take it).
    static bool Pack(const CategorySorList& lines, QByteArray& block);
    bool Store(const QByteArray& block, stParkedLines& where);
    // Reads parked lines back into the list (nothing to do when not parked);
    // throws std::runtime_error when the spill file cannot give them back.
    void Fetch(const stParkedLines& where, CategorySorList& lines);
    // Closes and removes the spill file.
    void Clear();

private:
    std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_end = 0;          // where the next list is written
    QByteArray m_writeBlock;   // a list being parked
    QString m_readBuffer;      // the texts of the list fetched last (shared with it)
};
