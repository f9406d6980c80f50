// The server module: the class Excel.Application, its registration script and the four exports.
#include "server/Objects.h"

namespace {

// Registrar script that maps the ProgID to the CLSID and registers the in-process server with
// apartment threading. ForceRemove deletes the class key on unregistration, while NoRemove keeps
// the shared CLSID key.
const char16_t kApplicationScript[] = uR"(HKCR
{
    Excel.Application = s 'Spreadsheet automation server'
    {
        CLSID = s '{8B3F6D2E-4A71-4C59-B0E3-5D2A9C7E1F40}'
    }
    NoRemove CLSID
    {
        ForceRemove {8B3F6D2E-4A71-4C59-B0E3-5D2A9C7E1F40} = s 'Spreadsheet automation server'
        {
            ProgID = s 'Excel.Application'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
        }
    }
}
)";

// Application is the only class the module can create.
com::ObjectEntry objectMap[] = {
    com::ObjectEntryFor<excel::server::Application>(CLSID_ExcelApplication, kApplicationScript),
};
com::Module module(objectMap);

}  // namespace

COM_SERVER_MODULE(module)
COM_SERVER_EXPORTS()
