// Large buffers kept from one file of a run to the next. A buffer given back
// keeps its memory for the next taker (on any thread), so that a run over many
// files does not take fresh pages from the system, and fault them in, for
// every file: file contents, line tables, matching tables, spill blocks.
// A shelf holds a few buffers of a kind, and none above kLargest bytes, so it
// keeps about what the files matched at a time need.
#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace BufferShelf {

// Frees every shelved buffer, of every kind: once a run has matched its last
// file, so that the workbook it writes next takes that memory from the heap.
void EmptyAll();
// Makes EmptyAll reach a shelf; once for each kind.
void Register(void (*empty)());

constexpr size_t kKept = 12;           // buffers of one kind on the shelf at most
constexpr size_t kLargest = 64 << 20;  // bytes; a larger buffer is freed

template <class T>
size_t bytesOf(const std::vector<T>& v) { return v.capacity() * sizeof(T); }
inline size_t bytesOf(const QByteArray& b) { return size_t(b.capacity()); }
inline size_t bytesOf(const QString& s) { return size_t(s.capacity()) * 2; }

// Whether a buffer's memory is its own (a shared Qt buffer is not kept).
template <class T>
bool owned(const std::vector<T>&) { return true; }
inline bool owned(const QByteArray& b) { return b.isDetached(); }
inline bool owned(const QString& s) { return s.isDetached(); }

// Gives an empty buffer room for `bytes`.
template <class T>
void reserve(std::vector<T>& v, size_t bytes) { v.reserve((bytes + sizeof(T) - 1) / sizeof(T)); }
inline void reserve(QByteArray& b, size_t bytes) { b.reserve(qsizetype(bytes)); }
inline void reserve(QString& s, size_t bytes) { s.reserve(qsizetype(bytes + 1) / 2); }

// Empties a buffer, keeping its memory.
template <class T>
void empty(std::vector<T>& v) { v.clear(); }
inline void empty(QByteArray& b) { b.resize(0); }
inline void empty(QString& s) { s.resize(0); }

template <class Buffer>
class Shelf {
public:
    // An empty buffer with room for `bytes` from the shelf (the smallest that
    // fits), or an empty buffer without memory when none fits.
    static Buffer Take(size_t bytes)
    {
        Shelf& shelf = instance();
        std::lock_guard lock(shelf.m_mutex);
        auto& kept = shelf.m_buffers;
        size_t best = kept.size();
        for (size_t i = 0; i < kept.size(); ++i) {
            const size_t room = bytesOf(kept[i]);
            if (room >= bytes && (best == kept.size() || room < bytesOf(kept[best])))
                best = i;
        }
        if (best == kept.size())
            return Buffer();
        Buffer buffer = std::move(kept[best]);
        kept.erase(kept.begin() + std::ptrdiff_t(best));
        return buffer;
    }
    // Keeps the buffer's memory for a later Take (emptied); leaves it empty.
    // A full shelf lets its smallest buffer go.
    static void Give(Buffer& buffer)
    {
        Buffer kept = std::move(buffer);
        buffer = Buffer();
        const size_t bytes = bytesOf(kept);
        if (bytes == 0 || bytes > kLargest || !owned(kept))
            return;
        empty(kept);
        Shelf& shelf = instance();
        std::lock_guard lock(shelf.m_mutex);
        auto& buffers = shelf.m_buffers;
        if (buffers.size() < kKept) {
            buffers.push_back(std::move(kept));
            return;
        }
        const auto smallest = std::min_element(buffers.begin(), buffers.end(), [](const Buffer& a, const Buffer& b) {
            return bytesOf(a) < bytesOf(b);
        });
        if (bytesOf(*smallest) < bytes)
            std::swap(*smallest, kept);  // the smaller one is freed with kept
    }

private:
    // Never destroyed: buffers may be given back while the process ends.
    static Shelf& instance()
    {
        static Shelf* const shelf = [] {
            Register(&Empty);
            return new Shelf;
        }();
        return *shelf;
    }
    static void Empty()
    {
        std::vector<Buffer> freed;
        Shelf& shelf = instance();
        std::lock_guard lock(shelf.m_mutex);
        freed.swap(shelf.m_buffers);
    }
    std::mutex m_mutex;
    std::vector<Buffer> m_buffers;
};

// Gives buffer room for `bytes`: its own, a shelved buffer's, or new memory
// with an eighth more, so that it fits the next files of about that size too.
// When its own room is short it must be empty (what it had goes to the shelf).
template <class Buffer>
void TakeShelved(Buffer& buffer, size_t bytes)
{
    if (bytesOf(buffer) >= bytes)
        return;
    Shelf<Buffer>::Give(buffer);
    buffer = Shelf<Buffer>::Take(bytes);
    if (bytesOf(buffer) < bytes)
        reserve(buffer, bytes + bytes / 8);
}

template <class Buffer>
void GiveBack(Buffer& buffer)
{
    Shelf<Buffer>::Give(buffer);
}

}  // namespace BufferShelf
