// The split rows of a sample as the layout pages keep them: row i holds the
// cell texts of sample line i+1. The array owns its rows.
#pragma once

#include <QStringList>
#include <memory>
#include <vector>

class CMyTypedPtrArray {
public:
    CMyTypedPtrArray() = default;
    CMyTypedPtrArray(const CMyTypedPtrArray&) = delete;
    CMyTypedPtrArray& operator=(const CMyTypedPtrArray&) = delete;
    virtual ~CMyTypedPtrArray() { DeleteAll(); }

    int GetSize() const { return static_cast<int>(m_rows.size()); }
    QStringList* GetAt(int index) const { return m_rows.at(static_cast<size_t>(index)).get(); }
    // Takes the row over; answers its index.
    int Add(std::unique_ptr<QStringList> row)
    {
        m_rows.push_back(std::move(row));
        return GetSize() - 1;
    }
    // Deletes every row, from the first, and empties the array.
    void DeleteAll()
    {
        for (auto& row : m_rows)
            row.reset();
        m_rows.clear();
    }

private:
    std::vector<std::unique_ptr<QStringList>> m_rows;
};
