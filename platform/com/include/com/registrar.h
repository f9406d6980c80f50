// The registrar: runs registry scripts in the grammar of ATL's .rgs files.
//
//   script  := root*
//   root    := ('HKCR' | 'HKEY_CLASSES_ROOT' | 'HKCU' | 'HKEY_CURRENT_USER') '{' item* '}'
//   item    := key | 'val' name '=' value
//   key     := ['NoRemove' | 'ForceRemove' | 'Delete'] name ['=' value] ['{' item* '}']
//   value   := 's' text | 'd' number          (REG_SZ / REG_DWORD; a number is decimal or 0x hex)
//   name, text: a bare word ending at white space or '=', or 'quoted' ('' is one quote)
//
// Tokens are separated by white space; "{", "}" and "=" stand alone.
// %NAME% inside a word or quoted text is replaced by the replacement called
// NAME ("%%" is one "%"); an unknown %NAME% is an error. Replacement happens
// inside a token, so a replaced path containing quotes or braces cannot
// change the script's structure.
//
// Registering: keys are opened or created, values written; a ForceRemove
// key is deleted with everything below it first, so registering twice leaves
// one set; a Delete key is deleted and its items skipped.
// Unregistering: a NoRemove key is kept and its items processed; a
// ForceRemove key is deleted with everything below it; any other key has its
// items processed, its 'val' values deleted, and is then deleted unless
// subkeys the script does not name remain below it (those belong to
// someone else). A key that does not exist is skipped.
//
// Keys nest at most kMaxKeyDepth (512) levels; a deeper script is a syntax error.
//
// The whole script is parsed before anything is written: a syntax error
// changes nothing. Results: S_OK; DISP_E_EXCEPTION for a syntax error or an
// unknown replacement (message with the line on stderr); a registry failure
// as HRESULT_FROM_WIN32 of its error code (keys written before it stay).
//
// A script's changes reach the registry files at once, under the registry's
// lock (a transaction, RegistryStore.h): another process reading meanwhile
// sees the keys as they were before or as they are after, never a
// ForceRemove key deleted and not yet created again; registrations running
// at the same time wait for each other. ComRegisterServer makes a whole
// DllRegisterServer one such transaction.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "com/types.h"

namespace com {

using Replacements = std::vector<std::pair<QString, QString>>;  // NAME (without %) -> text

HRESULT RunRegistryScript(const char16_t* script, bool install, const Replacements& replacements);

}  // namespace com
