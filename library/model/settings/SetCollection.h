// The members the three settings collections (text, individual image and
// per-file settings) share, over their element list. Trace lines begin with
// the class name given ("CTextSets"); C is the collection's interface.
#pragma once

#include "model/settings/ComClass.h"
#include "model/settings/ElementList.h"
#include "model/settings/SettingCode.h"

namespace settings {

template <class I>
class SetCollection : public ElementList<I> {
public:
    using typename ElementList<I>::KeyGetter;

    explicit SetCollection(const char* className) : className_(QLatin1String(className)) {}
    virtual ~SetCollection() = default;

    QString Label(const char* member) const { return className_ + QStringLiteral("::") + QLatin1String(member); }

    // Position of the first element whose key equals `value`, or -1.
    LONG FindData(KeyGetter key, BSTR value) const {
        try {
            const LONG index = Look(key, value);
            Trace(Label("FindData"));
            return index;
        } catch (const std::exception& e) {
            TraceCaught(Label("FindData"), e);
        }
        return -1;
    }

    void ReleaseAllData() {
        this->ReleaseAll();
        Trace(Label("ReleaseAllData"));
    }

    HRESULT GetCount(LONG* pVal) const {
        return MemberFrame(Label("get_Count"), [&] {
            if (!pVal) return E_POINTER;
            *pVal = this->Count();
            Trace(Label("get_Count"));
            return S_OK;
        });
    }

    // The stored object at a position.
    HRESULT GetAt(const char* member, LONG index, I** ppVal) const {
        return MemberFrame(Label(member), [&] {
            if (!ppVal) return E_POINTER;
            *ppVal = nullptr;
            if (!this->Contains(index)) return E_INVALIDARG;
            Trace(Label(member));
            return QueryInterfaceAs(this->At(index), ppVal);
        });
    }

    // Copies `newVal` into the stored object at a position.
    HRESULT PutAt(const char* member, LONG index, I* newVal) const {
        return MemberFrame(Label(member), [&] {
            if (!this->Contains(index)) return E_INVALIDARG;
            Trace(Label(member));
            return this->At(index)->CopyData(newVal);
        });
    }

    // Lookup members: the `findLine` trace, then S_FALSE when nothing is
    // found. With a `missSuffix`, a miss traces "<member><missSuffix>" and a
    // hit "<member>"; without one, "<member>" is traced either way.
    HRESULT GetBy(const char* member, const char* findLine, KeyGetter key, BSTR value, I** ppVal,
                  const char* missSuffix) const {
        const LogBatch lines;  // a line for each element passed, in a moment
        return MemberFrame(Label(member), [&] {
            if (!ppVal) return E_POINTER;
            *ppVal = nullptr;
            const LONG index = FindFor(member, findLine, key, value, missSuffix);
            if (index < 0) return S_FALSE;
            return QueryInterfaceAs(this->At(index), ppVal);
        });
    }

    HRESULT PutBy(const char* member, const char* findLine, KeyGetter key, BSTR value, I* newVal,
                  const char* missSuffix) const {
        const LogBatch lines;  // a line for each element passed, in a moment
        return MemberFrame(Label(member), [&] {
            const LONG index = FindFor(member, findLine, key, value, missSuffix);
            if (index < 0) return S_FALSE;
            return this->At(index)->CopyData(newVal);
        });
    }

    // Add: stores the caller's object itself.
    HRESULT AddMember(I* newVal) {
        return MemberFrame(Label("Add"), [&] {
            if (!newVal) return E_POINTER;
            this->Append(newVal);
            Trace(Label("Add"));
            return S_OK;
        });
    }

    // ClearData and DeleteAll: every element released.
    HRESULT ReleaseMember(const char* member) {
        return MemberFrame(Label(member), [&] {
            ReleaseAllData();
            Trace(Label(member));
            return S_OK;
        });
    }

    // Delete: E_FAIL for a position outside, traced as "Delete_SizeErr" when
    // `traceSizeError`.
    HRESULT DeleteMember(LONG index, bool traceSizeError) {
        return MemberFrame(Label("Delete"), [&] {
            if (!this->Contains(index)) {
                if (traceSizeError) Trace(Label("Delete_SizeErr"));
                return E_FAIL;
            }
            this->RemoveAt(index);
            Trace(Label("Delete"));
            return S_OK;
        });
    }

    // Removes every element carrying the key through the collection's own
    // Delete, one lookup per removal; a failed Delete ends it, traced as
    // "<member>_DeleteErr" when `traceDeleteError`.
    template <class C>
    HRESULT DeleteAllBy(C* self, const char* member, const char* findLine, KeyGetter key, BSTR value,
                        bool traceDeleteError) {
        return MemberFrame(Label(member), [&] {
            for (;;) {
                Trace(Label(findLine));
                const LONG index = FindData(key, value);
                if (index < 0) break;
                const HRESULT hr = self->Delete(index);
                if (FAILED(hr)) {
                    if (traceDeleteError) Trace(Label(member) + QStringLiteral("_DeleteErr"));
                    return hr;
                }
            }
            Trace(Label(member));
            return S_OK;
        });
    }

    // CopyData: replaces the contents with new objects of class `clsid`,
    // created through COM, that copy the source's elements (read with
    // `getAt`) and are added through the collection's own Add. An element
    // that cannot be created is left out. Copying from itself changes nothing.
    template <class C>
    HRESULT CopyMember(C* self, C* source, const CLSID& clsid, const IID& iid,
                       HRESULT (STDMETHODCALLTYPE C::*getAt)(LONG, I**)) {
        return MemberFrame(Label("CopyData"), [&] {
            if (!source) return E_POINTER;
            if (source != self) {
                ReleaseAllData();
                LONG count = 0;
                source->get_Count(&count);
                for (LONG i = 0; i < count; ++i) {
                    ComRef<I> copy;
                    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, reinterpret_cast<void**>(copy.put()))))
                        continue;
                    ComRef<I> element;
                    (source->*getAt)(i, element.put());
                    if (!element) continue;
                    copy->CopyData(element.get());
                    self->Add(copy.get());
                }
            }
            Trace(Label("CopyData"));
            return S_OK;
        });
    }

    // CreateCD: the next free code "<prefix>%05d" among the elements' codes.
    HRESULT CreateCode(const QString& prefix, BSTR* pVal) const {
        return MemberFrame(Label("CreateCD"), [&] {
            return CreateSettingCode(className_, prefix, this->Count(),
                                     [&](LONG i) {
                                         BstrOut code;
                                         this->At(i)->get_CD(code.put());
                                         return code.text();
                                     },
                                     pVal);
        });
    }

protected:
    // The search behind FindData: each element's key read through its getter.
    virtual LONG Look(KeyGetter key, BSTR value) const { return this->Find(key, value); }

private:
    LONG FindFor(const char* member, const char* findLine, KeyGetter key, BSTR value, const char* missSuffix) const {
        Trace(Label(findLine));
        const LONG index = FindData(key, value);
        if (index < 0 && missSuffix)
            Trace(Label(member) + QLatin1String(missSuffix));
        else
            Trace(Label(member));
        return index;
    }

    QString className_;
};

}  // namespace settings
