/*
 * Registry scripts read by the module's registrar: kScriptAppId for the application and one for
 * each class of the object map, used both to write the keys and to remove them. The AppID script
 * writes the application key and points 'Velmora.DLL' at it; NoRemove keeps the shared AppID and
 * CLSID roots when unregistering. Every class script names the same TypeLib and version 1.0, so a
 * new class copies one of these blocks with its own CLSID and description.
 */
#include "server/Scripts.h"

// In the registrar's grammar; %MODULE% and %APPID% are filled in when run.

const char16_t kScriptAppId[] = uR"(HKCR
{
    NoRemove AppID
    {
        '%APPID%' = s 'Velmora'
        'Velmora.DLL'
        {
            val AppID = s '%APPID%'
        }
    }
}
)";

// ForceRemove on the class key clears any older subkeys before writing and removes the whole key
// on unregistration; ThreadingModel 'Both' lets the class be created in either kind of apartment.
const char16_t kScriptMBXCompare[] = uR"(HKCR
{
    NoRemove CLSID
    {
        ForceRemove '{FCA5969D-2D0D-4491-A0C4-486F309EE134}' = s 'MBXCompare Class'
        {
            ForceRemove Programmable
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
            val AppID = s '%APPID%'
            TypeLib = s '{05C30FCD-590E-40C8-90D7-40B95B8FADA7}'
            Version = s '1.0'
        }
    }
}
)";

// Same layout as the MBXCompare script; only the CLSID and the description 'MBXProjectData Class'
// differ.
const char16_t kScriptMBXProject[] = uR"(HKCR
{
    NoRemove CLSID
    {
        ForceRemove '{FC41EBA0-AACD-4E41-9ED3-688E69C0CD12}' = s 'MBXProjectData Class'
        {
            ForceRemove Programmable
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
            val AppID = s '%APPID%'
            TypeLib = s '{05C30FCD-590E-40C8-90D7-40B95B8FADA7}'
            Version = s '1.0'
        }
    }
}
)";

// The CLSID here must equal the one the object map pairs with this script, or the registered key
// would name a class DllGetClassObject does not serve.
const char16_t kScriptImageCommonSet[] = uR"(HKCR
{
    NoRemove CLSID
    {
        ForceRemove '{9BBAB749-80D1-4F2B-81FF-9782BD211B43}' = s 'ImageCommonSet Class'
        {
            ForceRemove Programmable
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
            val AppID = s '%APPID%'
            TypeLib = s '{05C30FCD-590E-40C8-90D7-40B95B8FADA7}'
            Version = s '1.0'
        }
    }
}
)";

// Like the image common script, this one writes an AppID value and the Both threading model.
const char16_t kScriptImageIndividualSet[] = uR"(HKCR
{
    NoRemove CLSID
    {
        ForceRemove '{92F52DAC-3373-4F1C-BFEB-1FF5B3861363}' = s 'ImageIndividualSet Class'
        {
            ForceRemove Programmable
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
            val AppID = s '%APPID%'
            TypeLib = s '{05C30FCD-590E-40C8-90D7-40B95B8FADA7}'
            Version = s '1.0'
        }
    }
}
)";

const char16_t kScriptImageIndividualSets[] = uR"(HKCR
{
    NoRemove CLSID
    {
        ForceRemove '{FE407304-DD4C-4FAD-9B35-E921070181CA}' = s 'ImageIndividualSets Class'
        {
            ForceRemove Programmable
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
            val AppID = s '%APPID%'
            TypeLib = s '{05C30FCD-590E-40C8-90D7-40B95B8FADA7}'
            Version = s '1.0'
        }
    }
}
)";

const char16_t kScriptFileIndividualSet[] = uR"(HKCR
{
    NoRemove CLSID
    {
        ForceRemove '{C2EAA494-ABFF-4EDD-A986-53C072861A1E}' = s 'FileIndividualSet Class'
        {
            ForceRemove Programmable
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
            val AppID = s '%APPID%'
            TypeLib = s '{05C30FCD-590E-40C8-90D7-40B95B8FADA7}'
            Version = s '1.0'
        }
    }
}
)";

// The file-setting collection and element both register as Both, unlike the text pair below.
const char16_t kScriptFileIndividualSets[] = uR"(HKCR
{
    NoRemove CLSID
    {
        ForceRemove '{626B2047-BEE9-4742-A8D3-C186744E330E}' = s 'FileIndividualSets Class'
        {
            ForceRemove Programmable
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
            val AppID = s '%APPID%'
            TypeLib = s '{05C30FCD-590E-40C8-90D7-40B95B8FADA7}'
            Version = s '1.0'
        }
    }
}
)";

const char16_t kScriptEvidenceFile[] = uR"(HKCR
{
    NoRemove CLSID
    {
        ForceRemove '{A3E1AC09-5C4F-4360-A945-99D77EC747DD}' = s 'EvidenceFile Class'
        {
            ForceRemove Programmable
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
            val AppID = s '%APPID%'
            TypeLib = s '{05C30FCD-590E-40C8-90D7-40B95B8FADA7}'
            Version = s '1.0'
        }
    }
}
)";

// MBXUtl exposes no members, yet it is registered like the other classes.
const char16_t kScriptMBXUtl[] = uR"(HKCR
{
    NoRemove CLSID
    {
        ForceRemove '{C822A826-217B-4F28-8D3D-DD6A3AF9AAB9}' = s 'MBXUtl Class'
        {
            ForceRemove Programmable
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
            val AppID = s '%APPID%'
            TypeLib = s '{05C30FCD-590E-40C8-90D7-40B95B8FADA7}'
            Version = s '1.0'
        }
    }
}
)";

// TextSets and TextSet use ThreadingModel 'Apartment' and write no AppID value, unlike the classes
// above; TextSets is also the class marked aggregatable.
const char16_t kScriptTextSets[] = uR"(HKCR
{
    NoRemove CLSID
    {
        ForceRemove '{B50E6B09-ADC6-4DF6-AAD8-B34C1D5CC1F0}' = s 'TextSets Class'
        {
            ForceRemove Programmable
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            TypeLib = s '{05C30FCD-590E-40C8-90D7-40B95B8FADA7}'
            Version = s '1.0'
        }
    }
}
)";

// Same threading model as TextSets; changing one without the other would register the element and
// its collection under different models.
const char16_t kScriptTextSet[] = uR"(HKCR
{
    NoRemove CLSID
    {
        ForceRemove '{D8CCDEFB-671C-4534-AF17-97E0ACB9614F}' = s 'TextSet Class'
        {
            ForceRemove Programmable
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            TypeLib = s '{05C30FCD-590E-40C8-90D7-40B95B8FADA7}'
            Version = s '1.0'
        }
    }
}
)";
