#include "tools/lexsieve/status/package_names.h"

#include "tools/common/system_names.h"

const PackageNames kWordListNames = {
    false, kPackageName, kModuleFileName, kEventSourceName, "lexsieve install", "", "",
    kWordListTypesSupported,
    "set a test account's password to a line of the list that Windows' own password policy "
    "allows: the change is refused only if the LSA has loaded " kPackageName};

const PackageNames kHashesNames = {
    true, kHashesPackageName, kHashesModuleFileName, kHashesEventSourceName,
    "lexsieve install-hashes", "hashes_", "hashes ", kHashesTypesSupported,
    "set a test account's password to the store's self-check password (the hashes self-check "
    "names it): the change is refused only if the LSA has loaded " kHashesPackageName};

// With kHashesNames, "self_check" becomes "hashes_self_check". The prefix is made a std::string
// first, because + cannot join two C strings.
std::string KeyOf(const PackageNames &names, const char *key) {
  return std::string(names.key_prefix) + key;
}

std::string TitleOf(const PackageNames &names, const char *title) {
  return std::string(names.title_prefix) + title;
}
