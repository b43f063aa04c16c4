#include "tests/wine/image/image_checks.h"

#include <gtest/gtest.h>

#include <cctype>

void ExpectExports(const ImageFile &image, const char *library,
                   const std::vector<ImageExport> &expected) {
  const DWORD count = DWORD(expected.size());
  const IMAGE_EXPORT_DIRECTORY *exports = image.ObjectAt<IMAGE_EXPORT_DIRECTORY>(
      image.directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
  ASSERT_NE(exports, nullptr) << "no export directory in the file";
  EXPECT_EQ(image.StringAt(exports->Name), library);
  EXPECT_EQ(exports->TimeDateStamp, 0u) << "a link time in the export directory";
  EXPECT_EQ(exports->Base, 1u);
  ASSERT_EQ(exports->NumberOfFunctions, count);
  ASSERT_EQ(exports->NumberOfNames, count);
  const DWORD *functions = image.ObjectAt<DWORD>(exports->AddressOfFunctions, count);
  const DWORD *names = image.ObjectAt<DWORD>(exports->AddressOfNames, count);
  const WORD *ordinals = image.ObjectAt<WORD>(exports->AddressOfNameOrdinals, count);
  ASSERT_TRUE(functions != nullptr && names != nullptr && ordinals != nullptr);
  for (DWORD i = 0; i < count; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(image.StringAt(names[i]), expected[i].name);
    EXPECT_EQ(ordinals[i] + exports->Base, expected[i].ordinal);
    ASSERT_LT(ordinals[i], count) << "a name for no entry of the address table";
    const IMAGE_SECTION_HEADER *code = image.SectionOf(functions[ordinals[i]]);
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->Characteristics & IMAGE_SCN_MEM_EXECUTE)
        << "got export in " << SectionName(*code) << ", expected code, not a forwarder";
  }
}

void ReadImports(const ImageFile &image, ImportedCalls *imports) {
  const IMAGE_DATA_DIRECTORY &where = image.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  for (DWORD at = where.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const IMAGE_IMPORT_DESCRIPTOR *library = image.ObjectAt<IMAGE_IMPORT_DESCRIPTOR>(at);
    ASSERT_NE(library, nullptr) << "the import directory runs past its section";
    if (library->Name == 0) break;
    std::string name = image.StringAt(library->Name);
    for (char &c : name) c = char(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(imports->count(name), 0u) << name << " is listed twice";
    std::set<std::string> &calls = (*imports)[name];
    for (DWORD thunk = library->OriginalFirstThunk;; thunk += sizeof(IMAGE_THUNK_DATA)) {
      const IMAGE_THUNK_DATA *entry = image.ObjectAt<IMAGE_THUNK_DATA>(thunk);
      ASSERT_NE(entry, nullptr) << "the import names of " << name << " run past their section";
      if (entry->u1.AddressOfData == 0) break;
      ASSERT_FALSE(IMAGE_SNAP_BY_ORDINAL(entry->u1.Ordinal))
          << "an import by ordinal from " << name;
      // The hint, then the name.
      calls.insert(image.StringAt(DWORD(entry->u1.AddressOfData) + 2));
    }
  }
}

void ExpectNoWritableDataOfItsOwn(const ImageFile &image) {
  const std::set<std::string> writable_by_the_linker = {".idata", ".rsrc"};
  for (WORD i = 0; i < image.section_count(); ++i) {
    const IMAGE_SECTION_HEADER &section = image.sections()[i];
    const std::string name = SectionName(section);
    SCOPED_TRACE(name);
    EXPECT_FALSE(section.Characteristics & IMAGE_SCN_CNT_UNINITIALIZED_DATA) << "zero-filled data";
    if (section.Characteristics & IMAGE_SCN_MEM_WRITE)
      EXPECT_EQ(writable_by_the_linker.count(name), 1u) << "a writable section";
    EXPECT_EQ(std::set<std::string>({".data", ".bss", ".tls", ".CRT"}).count(name), 0u)
        << "a section of data or of the run-time library";
  }
}
