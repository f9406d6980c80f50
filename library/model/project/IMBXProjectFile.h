// An interface of the project object that the type library does not list:
// what the program needs after a save was refused because another program
// changed the project file, and to drop edits that were not saved. Asked
// for with QueryInterface on the project.
#pragma once

#include "com/types.h"
#include "com/unknwn.h"

struct IMBXProjectFile : IUnknown {
    // Whether the last Save (or SaveOver) left the file alone because another
    // program changed it after this object last read or wrote it.
    STDMETHOD(get_SaveRefusedForChange)(VARIANT_BOOL* pVal) PURE;
    // Save, writing over the other program's change on purpose: the file's
    // present contents are given up, and an "E" line names the file. Every
    // other refusal and error of Save stays.
    STDMETHOD(SaveOver)() PURE;
    // Puts the object back to the project as it last read it from its file
    // or saved it (every read counts: Open and the extension checks' reload),
    // without reading the file and without trace lines; folder, name and
    // ExtensionFlag stay. S_FALSE and nothing changed while no such state is
    // known (nothing read or saved yet).
    STDMETHOD(RevertToSaved)() PURE;

protected:
    ~IMBXProjectFile() = default;
};

inline constexpr IID IID_IMBXProjectFile = {0xB7894C36, 0x6520, 0x42E5, {0xB3, 0x93, 0x49, 0xDF, 0x45, 0xD4, 0x48, 0xA0}};
template <>
struct InterfaceId<IMBXProjectFile> {
    static constexpr const IID& value = IID_IMBXProjectFile;
};
