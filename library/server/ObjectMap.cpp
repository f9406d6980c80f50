// The object map: every class the library serves, in registration and
// lookup order. A class joins with its header and one entry line; a CLSID
// not listed answers CLASS_E_CLASSNOTAVAILABLE and is not registered.
#include "engine/compare/MBXCompare.h"
#include "engine/evidence/EvidenceFile.h"
#include "model/project/MBXProject.h"
#include "model/settings/FileIndividualSet.h"
#include "model/settings/FileIndividualSets.h"
#include "model/settings/ImageCommonSet.h"
#include "model/settings/ImageIndividualSet.h"
#include "model/settings/ImageIndividualSets.h"
#include "model/settings/TextSet.h"
#include "model/settings/TextSets.h"
#include "server/MBXUtl.h"
#include "server/Scripts.h"
#include "server/VelmoraModule.h"

namespace {

com::ObjectEntry objectMap[] = {
    com::ObjectEntryFor<CImageCommonSet>(CLSID_ImageCommonSet, kScriptImageCommonSet),
    com::ObjectEntryFor<CImageIndividualSet>(CLSID_ImageIndividualSet, kScriptImageIndividualSet),
    com::ObjectEntryFor<CImageIndividualSets>(CLSID_ImageIndividualSets, kScriptImageIndividualSets),
    com::ObjectEntryFor<CTextSet>(CLSID_TextSet, kScriptTextSet),
    com::ObjectEntryFor<CTextSets>(CLSID_TextSets, kScriptTextSets),
    com::ObjectEntryFor<CFileIndividualSet>(CLSID_FileIndividualSet, kScriptFileIndividualSet),
    com::ObjectEntryFor<CFileIndividualSets>(CLSID_FileIndividualSets, kScriptFileIndividualSets),
    com::ObjectEntryFor<CMBXProject>(CLSID_MBXProject, kScriptMBXProject),
    com::ObjectEntryFor<CMBXCompare>(CLSID_MBXCompare, kScriptMBXCompare),
    com::ObjectEntryFor<CMBXUtl>(CLSID_MBXUtl, kScriptMBXUtl),
    com::ObjectEntryFor<CEvidenceFile>(CLSID_EvidenceFile, kScriptEvidenceFile),
};

}  // namespace

CVelmoraModule::CVelmoraModule(std::span<com::ObjectEntry> objects)
    : com::Module(objects, kVelmoraAppId, kScriptAppId) {}

// Built after the settings object and the log paths (priorities 1000-1002).
CVelmoraModule theModule __attribute__((init_priority(1100))){objectMap};

COM_SERVER_MODULE(theModule)
