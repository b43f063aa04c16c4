#include "tools/lexsieve/status/package_list.h"

#include "tools/common/counts.h"
#include "tools/common/system_names.h"

namespace {

const char kValuePath[] = "\"Notification Packages\" under " kLsaRegistryKeyText;

// Folds only ASCII letters: 'a' (0x61) becomes 'A' (0x41), and other units pass unchanged,
// whatever the locale.
unsigned Folded(unsigned unit) { return unit >= 'a' && unit <= 'z' ? unit - 0x20 : unit; }

bool IsPackage(const std::vector<unsigned> &entry, const char *name) {
  size_t i = 0;
  for (; name[i] != 0; ++i) {
    if (i >= entry.size() || Folded(entry[i]) != Folded(static_cast<unsigned char>(name[i]))) {
      return false;
    }
  }
  // The whole entry has to match: for the name "ab", the entry "abc" gets through the loop but
  // fails here, and "a" fails on the length test inside it.
  return i == entry.size();
}

std::string Printable(const std::vector<unsigned> &entry) {
  std::string text;
  // One '?' stands for each unit outside printable ASCII, so a character stored as a surrogate
  // pair shows as two.
  for (unsigned unit : entry) text += unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?';
  return text;
}

std::string Joined(const std::vector<std::string> &names) {
  if (names.empty()) return "no package";
  std::string text;
  for (const std::string &name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

PackageList AnalysePackageList(const RawValue &value, const PackageNames &names) {
  PackageList list = {PackageListing::kNotListed, {}, "", value.type, value.status};
  if (value.status == kValueAbsent) {
    list.listing = PackageListing::kAbsent;
    return list;
  }
  if (value.status != kValueRead) {
    list.listing = PackageListing::kUnreadable;
    return list;
  }
  if (value.type != kRegMultiSz) {
    list.listing = PackageListing::kWrongType;
    return list;
  }

  // Walk the whole value: entries up to the first empty string are read by the LSA, the rest
  // only looked at for a hidden name.
  const size_t units = value.bytes.size() / 2;
  bool visible = true, found = false, hidden = false, closed = false, open_entry = false;
  std::vector<unsigned> entry;
  for (size_t i = 0; i < units; ++i) {
    const unsigned unit = value.bytes[2 * i] | (unsigned(value.bytes[2 * i + 1]) << 8);
    if (unit != 0) {
      entry.push_back(unit);
      if (i + 1 < units) continue;
      open_entry = true;  // the value ends inside an entry: that entry ends here all the same
    }
    if (entry.empty()) {
      if (visible) closed = true;
      visible = false;
      continue;
    }
    if (visible) {
      list.packages.push_back(Printable(entry));
      found = found || IsPackage(entry, names.package);
    } else {
      hidden = hidden || IsPackage(entry, names.package);
    }
    entry.clear();
  }

  if (found) {
    list.listing = PackageListing::kListed;
    if (value.bytes.size() % 2 != 0) {
      list.defect = "its size is an odd number of bytes, " + Grouped(value.bytes.size()) +
                    ", which ends in half a character";
    } else if (open_entry && visible) {
      list.defect = "its last entry has no terminating zero";
    } else if (!closed) {
      list.defect = "it has no empty string to close it";
    }
    if (!list.defect.empty()) list.listing = PackageListing::kListedMalformed;
  } else if (hidden) {
    list.listing = PackageListing::kHidden;
  }
  return list;
}

Check PackageListCheck(const PackageList &list, const PackageNames &names) {
  // Holds only what stands before the first empty string, so a hidden package is not among the
  // names shown.
  const std::string listed = " (it lists " + Joined(list.packages) + ")";
  const std::string name = names.package, install = names.install;
  Check check = MakeCheck(KeyOf(names, "package_list").c_str(),
                          TitleOf(names, "package list").c_str(), Outcome::kError, "");
  switch (list.listing) {
    case PackageListing::kListed:
      check.outcome = Outcome::kOk;
      check.message = name + " is listed in " + kValuePath + listed;
      break;
    case PackageListing::kListedMalformed:
      // Only a warning, since the name does stand in the part that is read; NamesLexsieve counts
      // this state as listed too.
      check.outcome = Outcome::kWarning;
      check.message = name + " is listed in " + kValuePath + listed +
                      ", but " + list.defect +
                      ": open the value in regedit and save it again, which writes it whole";
      break;
    case PackageListing::kNotListed:
      check.message = name + " is not listed in " + kValuePath + listed + ": run " + install +
                      ", then restart";
      break;
    case PackageListing::kHidden:
      check.message = name + " is listed in " + kValuePath +
                      " only after an empty string, where the LSA stops reading" + listed +
                      ": run " + install + ", which lists it before the empty string, then "
                      "restart";
      break;
    case PackageListing::kAbsent:
      check.message = std::string(kValuePath) +
                      " is absent, so the LSA loads no notification package: run " + install +
                      ", then restart";
      break;
    case PackageListing::kWrongType:
      // The advice is to rewrite the value by hand and not to run setup, because the list has to
      // name the other packages as well.
      check.message = std::string(kValuePath) + " is " + RegistryTypeName(list.type) +
                      ", not REG_MULTI_SZ, the only type the LSA reads a package list from: "
                      "rewrite it as a REG_MULTI_SZ of the packages it should list, " +
                      name + " among them, then restart";
      break;
    case PackageListing::kUnreadable:
      check.outcome = Outcome::kWarning;
      check.message = "cannot read " + std::string(kValuePath) + " (error " +
                      std::to_string(list.error) +
                      "), so cannot tell whether the LSA is asked to load " + name +
                      ": run lexsieve status as an administrator";
      break;
  }
  check.at_next_start = true;
  AddTexts(&check, "packages", list.packages);
  return check;
}
