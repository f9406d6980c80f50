// The cut rows of a sample as the layout pages keep them: row i holds the
// cells of sample line i+1. The array owns its rows; a grid showing them
// shares them.
#pragma once

#include <memory>
#include <vector>

#include "textset/SampleRow.h"

class CMyTypedPtrArray {
public:
    CMyTypedPtrArray() = default;
    CMyTypedPtrArray(const CMyTypedPtrArray&) = delete;
    CMyTypedPtrArray& operator=(const CMyTypedPtrArray&) = delete;
    virtual ~CMyTypedPtrArray() { DeleteAll(); }

    int GetSize() const { return static_cast<int>(m_rows.size()); }
    const std::shared_ptr<const CSampleRow>& GetAt(int index) const { return m_rows.at(static_cast<size_t>(index)); }
    // Takes the row; answers its index.
    int Add(std::shared_ptr<const CSampleRow> row)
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
    std::vector<std::shared_ptr<const CSampleRow>> m_rows;
};
