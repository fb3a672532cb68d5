/*
 * Registers a table of embedded resources during static initialization and checks that the Win32
 * resource calls find, load, lock and size its entries. Each entry gives a type and a name, each a
 * string or a number, plus a language, a data pointer and a size. A parameterized test runs
 * FindResourceExA followed by loading through matching rules: "#digits" spellings of ids, names
 * that ignore case, and a fallback among exact, neutral and lone languages. Other tests cover
 * FindResourceA, a zero-byte entry and handles that did not come from a lookup.
 */
#include <windows.h>

#include <embedded_resources.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

constexpr BYTE kModuleBytes[] = {'E', 'x', 't', 'e', 'n', 'd', 'e', 'd'};
constexpr BYTE kBitmapBytes[] = {1, 2, 3};
constexpr BYTE kGermanBytes[] = {4};
constexpr BYTE kEnglishBytes[] = {5, 5};
constexpr BYTE kNeutralBytes[] = {6, 6, 6};
constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);
constexpr WORD kGerman = 0x0407;

// Each type and name is written {string, number}, and a null string means the number is used.
// Under RT_RCDATA (10), id 7 exists only in kGerman, while id 8 exists in kEnglishUs and neutral
// (0), so the tests can check which language is chosen. "Config" has null data and size 0.
const EmbeddedResource kTestResources[] = {
    {{"RC_RTDATA", 0}, {nullptr, 109}, 0, kModuleBytes, sizeof(kModuleBytes)},
    {{nullptr, 2}, {nullptr, 108}, 0, kBitmapBytes, sizeof(kBitmapBytes)},
    {{nullptr, 10}, {"Config", 0}, 0, nullptr, 0},
    {{nullptr, 10}, {nullptr, 7}, kGerman, kGermanBytes, sizeof(kGermanBytes)},
    {{nullptr, 10}, {nullptr, 8}, kEnglishUs, kEnglishBytes, sizeof(kEnglishBytes)},
    {{nullptr, 10}, {nullptr, 8}, 0, kNeutralBytes, sizeof(kNeutralBytes)},
};

// Each lookup test asserts this flag, so a failed registration shows as a failure instead of as
// false not-found results.
const bool registered = RegisterEmbeddedResources(kTestResources, std::size(kTestResources));

std::string LoadedBytes(HRSRC found) {
    HGLOBAL loaded = LoadResource(nullptr, found);
    const auto* data = static_cast<const char*>(LockResource(loaded));
    return data == nullptr ? std::string("<none>") : std::string(data, SizeofResource(nullptr, found));
}

struct LookupCase {
    const char* what;
    LPCSTR type;
    LPCSTR name;
    WORD language;
    const char* expected;  // null: not found
};

class ResourceLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(ResourceLookup, FindsTheEntryOrNothing) {
    ASSERT_TRUE(registered);
    const LookupCase& c = GetParam();
    HRSRC found = FindResourceExA(nullptr, c.type, c.name, c.language);
    if (c.expected == nullptr) {
        EXPECT_EQ(found, nullptr);
        return;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(LoadedBytes(found), std::string(c.expected));
}

const char* const kModule = "Extended";
const char* const kBitmap = "\x01\x02\x03";

// "#109" parses to id 109, but "109" without the hash is a plain name and matches nothing.
// "#65645" is above 65535 and "#10x" is not all digits, so both fail. For id 8, asking for
// kEnglishUs gives the English bytes, asking for neutral gives the neutral bytes, and asking for
// kGerman, which id 8 lacks, falls back to neutral.
INSTANTIATE_TEST_SUITE_P(
    Table, ResourceLookup,
    testing::Values(
        LookupCase{"numeric id", "RC_RTDATA", MAKEINTRESOURCEA(109), 0, kModule},
        LookupCase{"numeric id as #string", "RC_RTDATA", "#109", 0, kModule},
        LookupCase{"type name ignores case", "rc_rtdata", MAKEINTRESOURCEA(109), 0, kModule},
        LookupCase{"numeric type", RT_BITMAP, MAKEINTRESOURCEA(108), 0, kBitmap},
        LookupCase{"numeric type as #string", "#2", "#108", 0, kBitmap},
        LookupCase{"string name ignores case", RT_RCDATA, "CONFIG", 0, ""},
        LookupCase{"missing id", "RC_RTDATA", MAKEINTRESOURCEA(110), 0, nullptr},
        LookupCase{"wrong type", RT_RCDATA, MAKEINTRESOURCEA(109), 0, nullptr},
        LookupCase{"string does not match a numeric id", "RC_RTDATA", "109", 0, nullptr},
        LookupCase{"malformed #string", "RC_RTDATA", "#10x", 0, nullptr},
        LookupCase{"#string beyond 16 bits", "RC_RTDATA", "#65645", 0, nullptr},
        LookupCase{"numeric id does not match a name", RT_RCDATA, MAKEINTRESOURCEA(0), 0, nullptr},
        LookupCase{"null type", nullptr, MAKEINTRESOURCEA(109), 0, nullptr},
        LookupCase{"null name", "RC_RTDATA", nullptr, 0, nullptr},
        LookupCase{"neutral asked, only one language present", RT_RCDATA, MAKEINTRESOURCEA(7), 0, "\x04"},
        LookupCase{"other language asked, no neutral one", RT_RCDATA, MAKEINTRESOURCEA(7), kEnglishUs, nullptr},
        LookupCase{"exact language before neutral", RT_RCDATA, MAKEINTRESOURCEA(8), kEnglishUs, "\x05\x05"},
        LookupCase{"neutral before another language", RT_RCDATA, MAKEINTRESOURCEA(8), 0, "\x06\x06\x06"},
        LookupCase{"neutral when the language is missing", RT_RCDATA, MAKEINTRESOURCEA(8), kGerman,
                   "\x06\x06\x06"}),
    [](const testing::TestParamInfo<LookupCase>& info) {
        // gtest names allow only letters, digits and underscores, so "numeric id as #string"
        // becomes "numeric_id_as__string". The unsigned char cast keeps std::isalnum defined for
        // bytes above 127.
        std::string name = info.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(Resources, FindResourceAUsesTheNeutralLanguage) {
    // FindResourceA takes the name before the type, the reverse of FindResourceExA, and must give
    // the same handle as a neutral-language lookup.
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(109), "RC_RTDATA");
    EXPECT_EQ(found, FindResourceExA(nullptr, "RC_RTDATA", MAKEINTRESOURCEA(109), 0));
}

TEST(Resources, EmptyResourceLoadsAsZeroBytesAtAValidAddress) {
    HRSRC found = FindResourceExA(nullptr, RT_RCDATA, "Config", 0);
    ASSERT_NE(found, nullptr);
    // The entry's data pointer is null, yet the lock must still give a non-null address with a
    // size of zero.
    EXPECT_NE(LockResource(LoadResource(nullptr, found)), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, found), 0u);
}

TEST(Resources, HandlesNotFromALookupGiveNothing) {
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
    EXPECT_EQ(LockResource(nullptr), nullptr);
    // This copy matches a registered entry byte for byte but sits at another address, and it must
    // still be rejected.
    EmbeddedResource stranger = kTestResources[0];
    auto bogus = reinterpret_cast<HRSRC>(&stranger);
    EXPECT_EQ(LoadResource(nullptr, bogus), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, bogus), 0u);
}

}  // namespace
