// The resources of the built Dravin.exe, read back the way Windows reads
// them: which resources there are, their languages, the menu, the title
// string, the version fields and the manifest.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/win32api.h"

namespace {

constexpr WORD kRussian = MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT);       // 1049
constexpr WORD kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033

// The executable's path: a Linux path here, which Wine sees on drive Z:.
std::wstring ExePath() {
  const std::string narrow = DRAVIN_EXE;
  std::wstring path(narrow.begin(), narrow.end());
  if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
  return path;
}

UINT_PTR Id(LPCWSTR name) { return reinterpret_cast<UINT_PTR>(name); }

BOOL CALLBACK AddType(HMODULE, LPWSTR type, LONG_PTR param) {
  reinterpret_cast<std::set<UINT_PTR>*>(param)->insert(IS_INTRESOURCE(type) ? Id(type) : 0);
  return TRUE;
}

BOOL CALLBACK AddName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  reinterpret_cast<std::set<UINT_PTR>*>(param)->insert(IS_INTRESOURCE(name) ? Id(name) : 0);
  return TRUE;
}

BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  reinterpret_cast<std::set<WORD>*>(param)->insert(language);
  return TRUE;
}

class DravinExe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = ::LoadLibraryExW(ExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  static void TearDownTestSuite() {
    if (module_ != nullptr) ::FreeLibrary(module_);
    module_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(module_, nullptr) << "cannot load the program"; }

  // Resource types, as numbers; a named type shows as 0.
  static std::set<UINT_PTR> Types() {
    std::set<UINT_PTR> types;
    ::EnumResourceTypesW(module_, &AddType, reinterpret_cast<LONG_PTR>(&types));
    return types;
  }

  static std::set<UINT_PTR> Names(LPCWSTR type) {
    std::set<UINT_PTR> names;
    ::EnumResourceNamesW(module_, type, &AddName, reinterpret_cast<LONG_PTR>(&names));
    return names;
  }

  static std::set<WORD> Languages(LPCWSTR type, LPCWSTR name) {
    std::set<WORD> languages;
    ::EnumResourceLanguagesW(module_, type, name, &AddLanguage,
                             reinterpret_cast<LONG_PTR>(&languages));
    return languages;
  }

  static std::string Bytes(LPCWSTR type, LPCWSTR name, WORD language) {
    HRSRC found = ::FindResourceExW(module_, type, name, language);
    if (found == nullptr) return std::string();
    HGLOBAL loaded = ::LoadResource(module_, found);
    const char* data = static_cast<const char*>(::LockResource(loaded));
    return data == nullptr ? std::string() : std::string(data, ::SizeofResource(module_, found));
  }

  static HMODULE module_;
};

HMODULE DravinExe::module_ = nullptr;

// Menu, string table, version and manifest, and nothing else: no icon, no
// accelerator table, no dialog, no bitmap.
TEST_F(DravinExe, HoldsExactlyMenuStringsVersionAndManifest) {
  EXPECT_EQ(Types(),
            (std::set<UINT_PTR>{Id(RT_MENU), Id(RT_STRING), Id(RT_VERSION), Id(RT_MANIFEST)}));
  EXPECT_EQ(Names(RT_MENU), std::set<UINT_PTR>{128});
  EXPECT_EQ(Names(RT_STRING), std::set<UINT_PTR>{128 / 16 + 1}) << "only the block of string 128";
  EXPECT_EQ(Names(RT_VERSION), std::set<UINT_PTR>{1});
  EXPECT_EQ(Names(RT_MANIFEST), std::set<UINT_PTR>{1}) << "no manifest of the toolchain's own";
}

TEST_F(DravinExe, ResourcesAreRussianAndTheManifestUsEnglish) {
  const struct {
    LPCWSTR type;
    UINT id;
    WORD language;
  } cases[] = {
      {RT_MENU, 128, kRussian},
      {RT_STRING, 128 / 16 + 1, kRussian},
      {RT_VERSION, 1, kRussian},
      {RT_MANIFEST, 1, kUsEnglish},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << Id(c.type) << " id " << c.id);
    EXPECT_EQ(Languages(c.type, MAKEINTRESOURCEW(c.id)), std::set<WORD>{c.language});
  }
}

TEST_F(DravinExe, TitleIsTheOnlyString) {
  wchar_t text[64] = {};
  EXPECT_EQ(::LoadStringW(module_, 128, text, 64), 6);
  EXPECT_STREQ(text, L"Dravin");
  // No application title: the name comes from the executable's file name.
  EXPECT_EQ(::LoadStringW(module_, 57344, text, 64), 0);
  // The rest of string 128's block is empty.
  for (UINT id = 128 & ~15u; id < (128 & ~15u) + 16; ++id) {
    if (id != 128) {
      EXPECT_EQ(::LoadStringW(module_, id, text, 64), 0) << id;
    }
  }
}

// One item of the menu template as the resource stores it.
struct MenuItem {
  std::wstring text;            // empty for a separator
  UINT id;                      // 0 for a separator; none for a pop-up
  WORD marks;                   // greyed, disabled or checked: MF_ flags
  std::vector<MenuItem> items;  // of a pop-up

  bool operator==(const MenuItem& o) const {
    return text == o.text && id == o.id && marks == o.marks && items == o.items;
  }
};

std::ostream& operator<<(std::ostream& os, const MenuItem& m) {
  os << "{\"" << std::string(m.text.begin(), m.text.end()) << "\" id " << m.id << " marks "
     << m.marks;
  for (const MenuItem& i : m.items) os << " " << i;
  return os << "}";
}

// A standard menu template: per item a flags word, an id word unless it
// opens a pop-up, and the text; MF_END marks the last item of a level.
std::vector<MenuItem> ParseMenu(const WORD*& p, const WORD* end) {
  std::vector<MenuItem> items;
  while (p < end) {
    const WORD flags = *p++;
    MenuItem item{{}, 0, static_cast<WORD>(flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), {}};
    if (!(flags & MF_POPUP)) item.id = *p++;
    while (p < end && *p != 0) item.text += static_cast<wchar_t>(*p++);
    ++p;
    if (flags & MF_POPUP) item.items = ParseMenu(p, end);
    items.push_back(item);
    if (flags & MF_END) break;
  }
  return items;
}

// File: Exit, separator, Save; Help: About. No item greyed, disabled or
// checked in the resource; enabling is decided at run time.
TEST_F(DravinExe, MenuHasFileAndHelpInOrder) {
  const std::string bytes = Bytes(RT_MENU, MAKEINTRESOURCEW(128), kRussian);
  ASSERT_GE(bytes.size(), 4u);
  const auto* words = reinterpret_cast<const WORD*>(bytes.data());
  ASSERT_EQ(words[0], 0) << "a standard menu template";
  const WORD* p = words + 2 + words[1] / 2;
  const std::vector<MenuItem> expected = {
      {L"&File", 0, 0, {{L"E&xit", 57665, 0, {}}, {L"", 0, 0, {}}, {L"&Save", 32772, 0, {}}}},
      {L"&Help", 0, 0, {{L"&About...", 57664, 0, {}}}},
  };
  EXPECT_EQ(ParseMenu(p, words + bytes.size() / 2), expected);
  EXPECT_EQ(p, words + bytes.size() / 2) << "nothing after the menu";
}

// ---- Version resource

class VersionInfo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::wstring path = ExePath();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    data_.assign(size, 0);
    if (size == 0 || !::GetFileVersionInfoW(path.c_str(), 0, size, data_.data())) data_.clear();
  }
  void SetUp() override { ASSERT_FALSE(data_.empty()) << "no version resource"; }

  static const void* Query(const wchar_t* subBlock, UINT* length) {
    void* value = nullptr;
    *length = 0;
    if (!::VerQueryValueW(data_.data(), subBlock, &value, length)) return nullptr;
    return value;
  }

  static std::vector<char> data_;
};

std::vector<char> VersionInfo::data_;

TEST_F(VersionInfo, FixedFields) {
  UINT length = 0;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\", &length));
  ASSERT_NE(fixed, nullptr);
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u) << "1.0";
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u) << "0.1";
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed->dwFileFlags, 0u);
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fixed->dwFileOS, 4u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed->dwFileSubtype, 0u);
}

TEST_F(VersionInfo, TranslationIsUsEnglishCodePage1252) {
  UINT length = 0;
  const auto* translation = static_cast<const WORD*>(Query(L"\\VarFileInfo\\Translation", &length));
  ASSERT_NE(translation, nullptr);
  ASSERT_EQ(length, 4u) << "one language and code page pair";
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 1252);
}

TEST_F(VersionInfo, StringFields) {
  const struct {
    const wchar_t* name;
    const wchar_t* value;
  } fields[] = {
      {L"FileDescription", L"Dravin"},  {L"FileVersion", L"1.0.0.1"},
      {L"InternalName", L"Dravin.exe"}, {L"OriginalFilename", L"Dravin.exe"},
      {L"ProductName", L"Dravin"},      {L"ProductVersion", L"1.0.0.1"},
  };
  for (const auto& field : fields) {
    SCOPED_TRACE(testing::Message() << std::string(field.name, field.name + wcslen(field.name)));
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + field.name;
    UINT length = 0;
    const auto* value = static_cast<const wchar_t*>(Query(path.c_str(), &length));
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, field.value);
  }
}

// The string block is the one of the translation, and the only one.
TEST_F(VersionInfo, OneStringBlock040904e4) {
  // The raw resource: VS_VERSIONINFO, then StringFileInfo with its children.
  HMODULE module = ::LoadLibraryExW(ExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_VERSION);
  ASSERT_NE(found, nullptr);
  const auto* base = static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
  const DWORD size = ::SizeofResource(module, found);

  // A block: length, value length, type, key, padding to 4, value, padding, children.
  struct Block {
    const BYTE* at;
    WORD length;
    WORD valueLength;
    std::wstring key;
    const BYTE* children;
  };
  const auto align = [base](const BYTE* p) {
    return base + ((p - base + 3) & ~static_cast<std::ptrdiff_t>(3));
  };
  const auto read = [&](const BYTE* p) {
    Block b{
        p, *reinterpret_cast<const WORD*>(p), *reinterpret_cast<const WORD*>(p + 2), {}, nullptr};
    const auto* key = reinterpret_cast<const wchar_t*>(p + 6);
    b.key = key;
    const BYTE* value = align(p + 6 + (b.key.size() + 1) * sizeof(wchar_t));
    const bool text = *reinterpret_cast<const WORD*>(p + 4) == 1;
    b.children = align(value + b.valueLength * (text ? sizeof(wchar_t) : 1));
    return b;
  };
  const auto children = [&](const Block& parent) {
    std::vector<Block> out;
    for (const BYTE* p = parent.children; p < parent.at + parent.length && p < base + size;) {
      const Block child = read(p);
      if (child.length == 0) break;
      out.push_back(child);
      p = align(p + child.length);
    }
    return out;
  };

  const Block root = read(base);
  EXPECT_EQ(root.key, L"VS_VERSION_INFO");
  std::vector<std::wstring> rootKeys, stringBlocks;
  for (const Block& b : children(root)) {
    rootKeys.push_back(b.key);
    if (b.key == L"StringFileInfo") {
      for (const Block& table : children(b)) stringBlocks.push_back(table.key);
    }
  }
  EXPECT_EQ(rootKeys, (std::vector<std::wstring>{L"StringFileInfo", L"VarFileInfo"}));
  EXPECT_EQ(stringBlocks, std::vector<std::wstring>{L"040904e4"});
  ::FreeLibrary(module);
}

// ---- Manifest

// An empty assembly element of manifest version 1.0: no dependency (so no
// request for the version 6 common controls) and no execution level.
TEST_F(DravinExe, ManifestIsAnEmptyAssembly) {
  std::string xml = Bytes(RT_MANIFEST, MAKEINTRESOURCEW(1), kUsEnglish);
  ASSERT_FALSE(xml.empty());

  // Drop the XML declaration and the white space between elements.
  if (xml.rfind("<?xml", 0) == 0) xml.erase(0, xml.find("?>") + 2);
  std::string compact;
  bool inTag = false;
  for (const char c : xml) {
    if (c == '<') inTag = true;
    if (c == '>') inTag = false;
    if (!inTag && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) continue;
    compact += c;
  }
  const std::string open =
      "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">";
  const bool emptyPair = compact == open + "</assembly>";
  const bool selfClosing = compact == open.substr(0, open.size() - 1) + "/>";
  EXPECT_TRUE(emptyPair || selfClosing) << compact;
  for (const char* absent :
       {"dependency", "trustInfo", "requestedExecutionLevel", "Common-Controls"}) {
    EXPECT_EQ(xml.find(absent), std::string::npos) << absent;
  }
}

}  // namespace
