// Registry scripts of the library: the AppID script and one per class.
#pragma once

// The library's AppID, filled in for %APPID%.
inline constexpr char16_t kVelmoraAppId[] = u"{492A1257-2D6A-4E58-925D-6FCF8DE4B65E}";

extern const char16_t kScriptAppId[];                // resource 4000
extern const char16_t kScriptMBXCompare[];           // 4001
extern const char16_t kScriptMBXProject[];           // 4002
extern const char16_t kScriptImageCommonSet[];       // 4003
extern const char16_t kScriptImageIndividualSet[];   // 4004
extern const char16_t kScriptImageIndividualSets[];  // 4005
extern const char16_t kScriptFileIndividualSet[];    // 4006
extern const char16_t kScriptFileIndividualSets[];   // 4007
extern const char16_t kScriptEvidenceFile[];         // 4008
extern const char16_t kScriptMBXUtl[];               // 4009
extern const char16_t kScriptTextSets[];             // 4011
extern const char16_t kScriptTextSet[];              // 4012
