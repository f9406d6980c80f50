/*
 * Implements the rectangle members over a vector of stSetHani records. Each member runs in
 * MemberFrame, and indexed members check the position with InList. Every member that changes the
 * list counts one model change.
 */
#include "model/settings/SetHaniList.h"

namespace settings {

// Unlike the other rectangle members, the count writes no trace line.
HRESULT SetHaniList::Count(LONG* pVal) const { return CountMember(Label("get_CountSetHani"), m_arrSetHani, pVal); }

HRESULT SetHaniList::Add(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom, VARIANT_BOOL BTaisyo) {
    return MemberFrame(Label("AddSetHani"), [&] {
        // The flag is passed last but stored first, widened with its sign: VARIANT_TRUE (-1) is
        // kept as the LONG -1.
        m_arrSetHani.push_back({BTaisyo, lLeft, lTop, lRight, lBottom});
        CountModelChange();
        Trace(Label("AddSetHani"));
        return S_OK;
    });
}

// The flag comes back as the low 16 bits of the widened value: exactly as given.
HRESULT SetHaniList::Get(LONG lIndex, LONG* pLeft, LONG* pTop, LONG* pRight, LONG* pBottom,
                         VARIANT_BOOL* pTaisyo) const {
    return MemberFrame(Label("GetSetHani"), [&] {
        // The position is checked before the pointers, so a bad position answers E_INVALIDARG even
        // when an out-pointer is null; -1 also fails through the unsigned comparison.
        if (!InList(lIndex, m_arrSetHani.size())) return E_INVALIDARG;
        if (!pLeft || !pTop || !pRight || !pBottom || !pTaisyo) return E_POINTER;
        const stSetHani& hani = m_arrSetHani[static_cast<std::size_t>(lIndex)];
        *pLeft = hani.Left;
        *pTop = hani.Top;
        *pRight = hani.Right;
        *pBottom = hani.Bottom;
        *pTaisyo = static_cast<VARIANT_BOOL>(hani.Taisyo);
        return S_OK;
    });
}

HRESULT SetHaniList::Put(LONG lIndex, LONG lLeft, LONG lTop, LONG lRight, LONG lBottom, VARIANT_BOOL BTaisyo) {
    return MemberFrame(Label("PutSetHani"), [&] {
        // Put only replaces a record; a position at or past the end answers E_INVALIDARG, and only
        // Add grows the list.
        if (!InList(lIndex, m_arrSetHani.size())) return E_INVALIDARG;
        m_arrSetHani[static_cast<std::size_t>(lIndex)] = {BTaisyo, lLeft, lTop, lRight, lBottom};
        CountModelChange();
        Trace(Label("PutSetHani"));
        return S_OK;
    });
}

// A bad position answers E_FAIL here, whereas Get and Put answer E_INVALIDARG. The trace labels
// are DeleteSetRect and DeleteAllSetRect.
HRESULT SetHaniList::Delete(LONG lIndex) { return DeleteAtMember(Label("DeleteSetRect"), m_arrSetHani, lIndex); }

// A model change is counted even when the list was already empty.
HRESULT SetHaniList::DeleteAll() { return DeleteAllMember(Label("DeleteAllSetRect"), m_arrSetHani); }

}  // namespace settings
