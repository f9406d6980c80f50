// The members of an object that keeps its own project (the comparison object
// and the evidence-file object): creation, the getter and the copying put.
#pragma once

#include <QString>
#include <exception>

#include "model/project/MBXProject.h"
#include "model/settings/MemberFrame.h"

namespace settings {

// FinalConstruct: creates the own project, then runs `clear` and writes the
// trace line `label`. A caught exception is logged under `label`; the object
// is then handed out only if its project was made.
template <class Clear>
HRESULT ConstructWithOwnProject(const QString& label, ComRef<IMBXProject>& project, Clear&& clear) {
    try {
        CMBXProject* object = nullptr;
        const HRESULT hr = com::CreateObject(&object);
        if (FAILED(hr)) return hr;
        *project.put() = object;
        clear();
        Trace(label);
        return S_OK;
    } catch (const std::exception& e) {
        TraceCaught(label, e);
    }
    return project ? S_OK : E_OUTOFMEMORY;
}

// get_Project: the own project with one added reference.
inline HRESULT GetOwnProject(const QString& label, const ComRef<IMBXProject>& project, IMBXProject** pVal) {
    return MemberFrame(label, [&] {
        if (!pVal) return E_POINTER;
        *pVal = nullptr;
        const HRESULT hr = project->QueryInterface(IID_IMBXProject, reinterpret_cast<void**>(pVal));
        Trace(label);
        return hr;
    });
}

// put_Project: the caller's object is copied, never kept.
inline HRESULT CopyToOwnProject(const QString& label, const ComRef<IMBXProject>& project, IMBXProject* newVal) {
    return MemberFrame(label, [&] {
        const HRESULT hr = project->CopyData(newVal);
        Trace(label);
        return hr;
    });
}

}  // namespace settings
