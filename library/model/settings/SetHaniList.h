// The rectangle list shared by the common and the individual image
// settings: records in insertion order, stored exactly as given; and the
// base of both classes, whose rectangle members answer from it.
#pragma once

#include <QString>
#include <vector>

#include "model/settings/ComClass.h"
#include "model/settings/ListMembers.h"

// One rectangle; the right and bottom edges lie outside the area.
struct stSetHani {
    LONG Taisyo = 0;  // the VARIANT_BOOL flag widened with its sign; non-zero: compared
    LONG Left = 0;
    LONG Top = 0;
    LONG Right = 0;
    LONG Bottom = 0;
};

namespace settings {

// The rectangle members of a class whose trace lines begin with `className`
// ("CImageCommonSet"). Each member answers as the interface member does.
class SetHaniList {
public:
    explicit SetHaniList(const char* className) : className_(QLatin1String(className)) {}

    QString Label(const char* member) const { return className_ + QStringLiteral("::") + QLatin1String(member); }

    HRESULT Count(LONG* pVal) const;
    HRESULT Add(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom, VARIANT_BOOL BTaisyo);
    HRESULT Get(LONG lIndex, LONG* pLeft, LONG* pTop, LONG* pRight, LONG* pBottom, VARIANT_BOOL* pTaisyo) const;
    HRESULT Put(LONG lIndex, LONG lLeft, LONG lTop, LONG lRight, LONG lBottom, VARIANT_BOOL BTaisyo);
    HRESULT Delete(LONG lIndex);
    HRESULT DeleteAll();
    // Empties the list without a trace line (part of ClearData).
    void Clear() {
        m_arrSetHani.clear();
        CountModelChange();
    }

    // Replaces the records with the source's, read through its interface
    // (I is IImageCommonSet or IImageIndividualSet); results not examined.
    template <class I>
    void CopyFrom(I* source) {
        CountModelChange();
        m_arrSetHani.clear();
        LONG count = 0;
        source->get_CountSetHani(&count);
        for (LONG i = 0; i < count; ++i) {
            LONG left = 0, top = 0, right = 0, bottom = 0;
            VARIANT_BOOL flag = VARIANT_FALSE;
            source->GetSetHani(i, &left, &top, &right, &bottom, &flag);
            m_arrSetHani.push_back({flag, left, top, right, bottom});
        }
    }

private:
    QString className_;
    std::vector<stSetHani> m_arrSetHani;
};

// The COM class of a settings object with rectangles (I is IImageCommonSet
// or IImageIndividualSet): its six rectangle members answer from its list.
template <class Derived, class I>
class SetHaniCoClass : public com::CoClass<Derived, I> {
public:
    STDMETHOD(get_CountSetHani)(LONG* pVal) override { return m_arrSetHani.Count(pVal); }
    STDMETHOD(DeleteAllSetHani)() override { return m_arrSetHani.DeleteAll(); }
    STDMETHOD(DeleteSetHani)(LONG lIndex) override { return m_arrSetHani.Delete(lIndex); }
    STDMETHOD(AddSetHani)(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom, VARIANT_BOOL BTaisyo) override {
        return m_arrSetHani.Add(lLeft, lTop, lRight, lBottom, BTaisyo);
    }
    STDMETHOD(GetSetHani)(LONG lIndex, LONG* pLeft, LONG* pTop, LONG* pRight, LONG* pBottom,
                          VARIANT_BOOL* pTaisyo) override {
        return m_arrSetHani.Get(lIndex, pLeft, pTop, pRight, pBottom, pTaisyo);
    }
    STDMETHOD(PutSetHani)(LONG lIndex, LONG lLeft, LONG lTop, LONG lRight, LONG lBottom,
                          VARIANT_BOOL BTaisyo) override {
        return m_arrSetHani.Put(lIndex, lLeft, lTop, lRight, lBottom, BTaisyo);
    }

protected:
    explicit SetHaniCoClass(const char* className) : m_arrSetHani(className) {}

    SetHaniList m_arrSetHani;
};

}  // namespace settings
