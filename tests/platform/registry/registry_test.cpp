/*
 * Tests a registry emulation kept as a .reg text file under the XDG config folder. Each test gets
 * a ScopedConfigHome, which gives it its own file and folder to write, read and inspect. The Query
 * and SetValue helpers open or create a key under HKEY_CURRENT_USER and read or write one value,
 * so most cases need a single line. The cases cover parsing, Win32 size rules, rewrites that leave
 * other text in place, writers in two processes, refusing to overwrite files that are malformed,
 * unreadable or special, following links, long values, key dispositions, bad handles and where the
 * file lives.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/scoped_config_home.h"

namespace {

// The same path appears as the section header text that the write tests expect.
const char* const kOwnKey = "Software\\Qe\\Sparse Saver";

// On failure, status holds the first failing step's code, while type stays REG_NONE and data stays
// empty.
struct QueryResult {
    LSTATUS status;
    DWORD type;
    std::vector<BYTE> data;
};

// Uses the Win32 two-call pattern. The first query passes no buffer to learn the size, then data
// is sized to match and read. If the open fails, the query is never made, so a missing file shows
// up here as the open's ERROR_FILE_NOT_FOUND.
QueryResult Query(const char* subKey, const char* name) {
    QueryResult result{ERROR_SUCCESS, REG_NONE, {}};
    HKEY key = nullptr;
    result.status = RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, KEY_ALL_ACCESS, &key);
    if (result.status != ERROR_SUCCESS) {
        return result;
    }
    DWORD size = 0;
    result.status = RegQueryValueExA(key, name, nullptr, &result.type, nullptr, &size);
    if (result.status == ERROR_SUCCESS) {
        result.data.resize(size);
        result.status = RegQueryValueExA(key, name, nullptr, &result.type, result.data.data(), &size);
    }
    RegCloseKey(key);
    return result;
}

// Creating the key comes first, so a file that cannot be written makes this return the create
// status itself, such as ERROR_BADDB or ERROR_ACCESS_DENIED, before any value is set.
LSTATUS SetValue(const char* subKey, const char* name, DWORD type, const std::vector<BYTE>& data) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExA(HKEY_CURRENT_USER, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    status = RegSetValueExA(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return status;
}

// Lays the value out little-endian: Dword(10000) gives 10,27,00,00, which matches the hex(4) case
// below.
std::vector<BYTE> Dword(DWORD value) {
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
}

// Appends the terminating NUL, so Text("abc") is four bytes, the size a REG_SZ query reports.
std::vector<BYTE> Text(const std::string& text) {
    std::vector<BYTE> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// The fixture member gives each test its own file location.
class RegistryTest : public testing::Test {
protected:
    ScopedConfigHome home;
};

// A read alone never creates the folder or the file.
TEST_F(RegistryTest, MissingFileReadsAsMissingKeysAndCreatesNothing) {
    EXPECT_EQ(Query(kOwnKey, "Sound").status, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(home.Root() + "/config"));
}

// The type and data fields matter only when status is ERROR_SUCCESS.
struct ReadCase {
    const char* label;
    std::string file;
    const char* subKey;
    const char* name;
    LSTATUS status;
    DWORD type;
    std::vector<BYTE> data;
};

TEST_F(RegistryTest, ReadsTheFileSyntax) {
    const std::string sound = "[HKEY_CURRENT_USER\\Software\\Qe\\Sparse Saver]\n\"Sound\"=dword:00000001\n";
    // One bad line anywhere makes the whole file read as empty: in "unknown line" and "bad
    // escape", Sound is not found even though its own line is valid. A header is required, dword
    // takes at most eight hex digits ("2a" reads as 42), and deletion markers, other roots and
    // UTF-16 files give no values.
    const std::vector<ReadCase> cases = {
        {"REGEDIT4 header", "REGEDIT4\n\n" + sound, kOwnKey, "Sound", ERROR_SUCCESS, REG_DWORD, Dword(1)},
        {"version 5 header, CRLF",
         "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Qe\\Sparse Saver]\r\n"
         "\"Sound\"=dword:00000000\r\n",
         kOwnKey, "Sound", ERROR_SUCCESS, REG_DWORD, Dword(0)},
        {"UTF-8 byte order mark, no final line end",
         "\xEF\xBB\xBFREGEDIT4\n[HKEY_CURRENT_USER\\Software\\Qe\\Sparse Saver]\n\"Sound\"=dword:2a", kOwnKey,
         "Sound", ERROR_SUCCESS, REG_DWORD, Dword(42)},
        {"names ignore case", "REGEDIT4\n" + sound, "software\\qe\\SPARSE SAVER", "sOUND", ERROR_SUCCESS,
         REG_DWORD, Dword(1)},
        {"one-byte value", "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=hex:05\n", "K", "V", ERROR_SUCCESS,
         REG_BINARY, {5}},
        {"typed hex", "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=hex(4):10,27,00,00\n", "K", "V", ERROR_SUCCESS,
         REG_DWORD, Dword(10000)},
        {"empty hex", "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=hex:\n", "K", "V", ERROR_SUCCESS, REG_BINARY, {}},
        {"hex over several lines", "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=hex:01,02,\\\n  03,04\n", "K", "V",
         ERROR_SUCCESS, REG_BINARY, {1, 2, 3, 4}},
        {"string escapes", "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=\"a \\\"b\\\" c:\\\\d\"\n", "K", "V",
         ERROR_SUCCESS, REG_SZ, Text("a \"b\" c:\\d")},
        {"escaped value name", "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"x\\\"=y\"=dword:3\n", "K", "x\"=y",
         ERROR_SUCCESS, REG_DWORD, Dword(3)},
        {"default value", "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n@=\"d\"\n", "K", nullptr, ERROR_SUCCESS, REG_SZ,
         Text("d")},
        {"comments and spaces", "REGEDIT4\n; note\n[HKEY_CURRENT_USER\\K]\n  ; more\n\"V\" = dword:7  \n", "K",
         "V", ERROR_SUCCESS, REG_DWORD, Dword(7)},
        {"the last of two wins",
         "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=dword:1\n[HKEY_CURRENT_USER\\K]\n\"V\"=dword:2\n", "K", "V",
         ERROR_SUCCESS, REG_DWORD, Dword(2)},
        {"a subkey implies its parent", "REGEDIT4\n[HKEY_CURRENT_USER\\A\\B]\n", "A", "V", ERROR_FILE_NOT_FOUND,
         REG_NONE, {}},
        {"another root is not ours", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"V\"=dword:1\n", "K", "V",
         ERROR_FILE_NOT_FOUND, REG_NONE, {}},
        {"empty file", "", "K", "V", ERROR_FILE_NOT_FOUND, REG_NONE, {}},
        {"no header", sound, kOwnKey, "Sound", ERROR_FILE_NOT_FOUND, REG_NONE, {}},
        {"unknown line", "REGEDIT4\n" + sound + "Sound=1\n", kOwnKey, "Sound", ERROR_FILE_NOT_FOUND, REG_NONE, {}},
        {"value outside a key", "REGEDIT4\n\"Sound\"=dword:1\n" + sound, kOwnKey, "Sound", ERROR_FILE_NOT_FOUND,
         REG_NONE, {}},
        {"bad escape", "REGEDIT4\n" + sound + "\"S\"=\"c:\\d\"\n", kOwnKey, "Sound", ERROR_FILE_NOT_FOUND,
         REG_NONE, {}},
        {"dword too long", "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=dword:123456789\n", "K", "V",
         ERROR_FILE_NOT_FOUND, REG_NONE, {}},
        {"bad hex byte", "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=hex:1g\n", "K", "V", ERROR_FILE_NOT_FOUND,
         REG_NONE, {}},
        {"continuation at the end", "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=hex:01,\\\n", "K", "V",
         ERROR_FILE_NOT_FOUND, REG_NONE, {}},
        {"key deletion", "REGEDIT4\n[-HKEY_CURRENT_USER\\K]\n", "K", "V", ERROR_FILE_NOT_FOUND, REG_NONE, {}},
        {"value deletion", "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=-\n", "K", "V", ERROR_FILE_NOT_FOUND,
         REG_NONE, {}},
        {"UTF-16", std::string("\xFF\xFER\0E\0", 6), "K", "V", ERROR_FILE_NOT_FOUND, REG_NONE, {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        home.WriteFile(c.file);
        const QueryResult result = Query(c.subKey, c.name);
        EXPECT_EQ(result.status, c.status);
        // A failed query leaves REG_NONE and no data, so only successes are compared further.
        if (c.status == ERROR_SUCCESS) {
            EXPECT_EQ(result.type, c.type);
            EXPECT_EQ(result.data, c.data);
        }
        // No read changes the file, whether it is good or malformed.
        EXPECT_EQ(home.ReadFile(), c.file) << "a read changed the file";
    }
}

// The section for A\B alone makes A openable, while the sibling A\C is not found, and the failed
// open leaves the handle null.
TEST_F(RegistryTest, ImpliedParentKeyOpens) {
    home.WriteFile("REGEDIT4\n[HKEY_CURRENT_USER\\A\\B]\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A\\C", 0, KEY_ALL_ACCESS, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
}

TEST_F(RegistryTest, QuerySizesBehaveAsWin32) {
    home.WriteFile("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"S\"=\"abc\"\n\"D\"=dword:01020304\n\"B\"=hex:09\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "K", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);

    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "S", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // The size counts the terminating NUL, so "abc" reports 4.
    EXPECT_EQ(size, 4u);  // the terminating NUL counts

    BYTE small[2] = {0xEE, 0xEE};
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "S", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    // A buffer that is too small gets ERROR_MORE_DATA, and the size is set to what is needed.
    EXPECT_EQ(size, 4u);

    DWORD number = 0;
    size = sizeof number;
    EXPECT_EQ(RegQueryValueExA(key, "D", nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size), ERROR_SUCCESS);
    EXPECT_EQ(number, 0x01020304u);

    // A short value fills only part of a four-byte buffer and says so.
    BYTE four[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    size = sizeof four;
    EXPECT_EQ(RegQueryValueExA(key, "B", nullptr, nullptr, four, &size), ERROR_SUCCESS);
    // A one-byte value written into a four-byte buffer sets size to 1 and leaves the other bytes
    // as they were.
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(four[0], 9);
    EXPECT_EQ(four[1], 0xEE);

    // A buffer without a size pointer is invalid. With neither one, the call only tests whether
    // the value exists.
    EXPECT_EQ(RegQueryValueExA(key, "D", nullptr, nullptr, four, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key, "D", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "Nope", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

// Writing with no file present creates a folder with owner-only permissions, then a file with a
// REGEDIT4 header, the section, the value and a closing blank line.
TEST_F(RegistryTest, WriteCreatesTheFolderAndFile) {
    ASSERT_EQ(SetValue(kOwnKey, "Sound", REG_DWORD, Dword(0)), ERROR_SUCCESS);
    EXPECT_EQ(home.ReadFile(),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Qe\\Sparse Saver]\n\"Sound\"=dword:00000000\n\n");
    EXPECT_EQ(std::filesystem::status(home.Folder()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

// The rewrite keeps the CRLF line ends, comments, continued lines and other sections exactly as
// they were.
TEST_F(RegistryTest, RewriteKeepsEverythingElse) {
    const std::string before =
        "Windows Registry Editor Version 5.00\r\n"
        "; hand-written\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
        "\"Keep\"=hex:01,02,\\\r\n"
        "  03\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Qe\\Sparse Saver]\r\n"
        "\"Sound\"=dword:00000001\r\n"
        "\"Other\"=\"x\"\r\n"
        "\r\n"
        "[HKEY_LOCAL_MACHINE\\Elsewhere]\r\n"
        "@=\"y\"\r\n";
    home.WriteFile(before);
    // The names match without regard to case, and the file keeps its own spelling, Sound.
    ASSERT_EQ(SetValue(kOwnKey, "sound", REG_DWORD, Dword(0)), ERROR_SUCCESS);
    // The new value goes at the end of its section, before the blank line, with its quote and
    // backslash escaped.
    ASSERT_EQ(SetValue(kOwnKey, "New", REG_SZ, Text("quote \" and \\")), ERROR_SUCCESS);
    // A key not in the file becomes a new section at the end, in the file's line ending and
    // lowercase hex.
    ASSERT_EQ(SetValue("Software\\Added", "V", REG_BINARY, {0xAB}), ERROR_SUCCESS);
    EXPECT_EQ(home.ReadFile(),
              "Windows Registry Editor Version 5.00\r\n"
              "; hand-written\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
              "\"Keep\"=hex:01,02,\\\r\n"
              "  03\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Qe\\Sparse Saver]\r\n"
              "\"Sound\"=dword:00000000\r\n"
              "\"Other\"=\"x\"\r\n"
              "\"New\"=\"quote \\\" and \\\\\"\r\n"
              "\r\n"
              "[HKEY_LOCAL_MACHINE\\Elsewhere]\r\n"
              "@=\"y\"\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Added]\r\n"
              "\"V\"=hex:ab\r\n"
              "\r\n");
    // Nothing but the file is left in the folder (no temporary files).
    int files = 0;
    // Only the settings file may remain in the folder, so the write leaves no other file behind.
    for (const auto& entry : std::filesystem::directory_iterator(home.Folder())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// The values include a two-byte dword, text with no terminator, a line break inside text and an
// empty binary. Each must come back byte for byte with its type.
TEST_F(RegistryTest, ValuesRoundTrip) {
    struct Case {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    const std::vector<Case> cases = {
        {"dword", REG_DWORD, Dword(0xFFFFFFFF)},
        {"short dword", REG_DWORD, {1, 2}},
        {"text", REG_SZ, Text("C:\\path \"quoted\"")},
        {"text with a line break", REG_SZ, Text("a\r\nb")},
        {"unterminated text", REG_SZ, {'a', 'b'}},
        {"one byte", REG_BINARY, {0x7F}},
        {"no bytes", REG_BINARY, {}},
        {"multi-string", REG_MULTI_SZ, {'a', 0, 'b', 0, 0}},
    };
    // All values are written before any is read, so later writes must not disturb earlier ones in
    // the same section.
    for (const Case& c : cases) {
        ASSERT_EQ(SetValue("K", c.name, c.type, c.data), ERROR_SUCCESS) << c.name;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QueryResult result = Query("K", c.name);
        EXPECT_EQ(result.status, ERROR_SUCCESS);
        EXPECT_EQ(result.type, c.type);
        EXPECT_EQ(result.data, c.data);
    }
}

// Two forked children each add 15 values to K at the same time. All 30 must be there afterwards,
// so one writer's rewrite cannot drop what the other wrote.
TEST_F(RegistryTest, WritersInTwoProcessesLoseNothing) {
    constexpr int kValuesPerWriter = 15;
    std::vector<pid_t> writers;
    for (const char prefix : {'A', 'B'}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < kValuesPerWriter; ++i) {
                const std::string name = prefix + std::to_string(i);
                if (SetValue("K", name.c_str(), REG_DWORD, Dword(static_cast<DWORD>(i))) != ERROR_SUCCESS) {
                    // _exit leaves the child without running the forked copy's test framework
                    // teardown. The status it returns is checked by the parent below.
                    _exit(1);
                }
            }
            _exit(0);
        }
        writers.push_back(pid);
    }
    for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (const char prefix : {'A', 'B'}) {
        for (int i = 0; i < kValuesPerWriter; ++i) {
            const std::string name = prefix + std::to_string(i);
            EXPECT_EQ(Query("K", name.c_str()).data, Dword(static_cast<DWORD>(i))) << name;
        }
    }
}

// A malformed file makes creating a key fail with ERROR_BADDB, leaving the handle null and the
// file unchanged.
TEST_F(RegistryTest, MalformedFileIsNeverRewritten) {
    const std::string malformed = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Qe\\Sparse Saver]\nSound=1\n";
    home.WriteFile(malformed);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kOwnKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_BADDB);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(home.ReadFile(), malformed);

    // A key opened while the file was fine, written after it went bad.
    home.WriteFile("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n");
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "K", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    home.WriteFile(malformed);
    const DWORD zero = 0;
    // The write goes by the file as it is now, not as it was when the key was opened, so the bad
    // file refuses it.
    EXPECT_EQ(RegSetValueExA(key, "V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4), ERROR_BADDB);
    EXPECT_EQ(home.ReadFile(), malformed);
    RegCloseKey(key);
}

// A folder where the file belongs reads as missing, and writing is refused with
// ERROR_ACCESS_DENIED instead of replacing it.
TEST_F(RegistryTest, UnreadableFileIsNeverRewritten) {
    std::filesystem::create_directories(home.File());  // a folder where the file should be
    EXPECT_EQ(Query("K", "V").status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SetValue("K", "V", REG_DWORD, Dword(1)), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(std::filesystem::is_directory(home.File()));
}

TEST_F(RegistryTest, FifoOrLinkToOneReadsAsMissingAndIsNeverWritten) {
    std::filesystem::create_directories(home.Folder());
    const std::string fifo = home.Folder() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "link to a FIFO" : "FIFO");
        std::filesystem::remove(home.File());
        if (throughLink) {
            std::filesystem::create_symlink(fifo, home.File());
        } else {
            ASSERT_EQ(mkfifo(home.File().c_str(), 0600), 0);
        }
        // Opening a FIFO for reading blocks until a writer appears, so the query runs apart from
        // the test and is given 30 seconds.
        auto query = std::async(std::launch::async, [] { return Query("K", "V").status; });
        if (query.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // Lets the blocked open go on so that the test can end.
            close(open(home.File().c_str(), O_WRONLY | O_NONBLOCK));
            FAIL() << "reading the settings waited for a writer";
        }
        EXPECT_EQ(query.get(), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(SetValue("K", "V", REG_DWORD, Dword(1)), ERROR_ACCESS_DENIED);
        // The path stays a FIFO or a link, and the FIFO it points to remains a FIFO, so nothing is
        // written over either.
        EXPECT_EQ(std::filesystem::symlink_status(home.File()).type(),
                  throughLink ? std::filesystem::file_type::symlink : std::filesystem::file_type::fifo);
        EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    }
}

// Both the read and the write go through the link to the real file, and the link itself stays a
// link.
TEST_F(RegistryTest, LinkToARegularFileIsReadAndWrittenThrough) {
    std::filesystem::create_directories(home.Folder());
    const std::string real = home.Folder() + "/real.reg";
    std::filesystem::create_symlink(real, home.File());
    {
        std::ofstream(real, std::ios::binary) << "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=dword:2\n";
    }
    EXPECT_EQ(Query("K", "V").data, Dword(2));
    ASSERT_EQ(SetValue("K", "V", REG_DWORD, Dword(3)), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::is_symlink(home.File()));
    EXPECT_EQ(Query("K", "V").data, Dword(3));
}

// A value continued over very many lines once took time growing with the
// square of its length; a megabyte of them took seconds.
TEST_F(RegistryTest, HexValueContinuedOverManyLinesIsReadWhole) {
    // Each of the 200000 lines holds one byte followed by a continuation. The byte is i*7 cut to 8
    // bits, so i = 37 gives 259, which is stored as 0x03.
    constexpr int kLines = 200000;
    std::string file = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"V\"=hex:";
    std::vector<BYTE> expected;
    for (int i = 0; i < kLines; ++i) {
        const BYTE byte = static_cast<BYTE>(i * 7);
        char text[8];
        // Each line is five characters ("xx,\" plus the line end), so with snprintf's NUL it fits
        // in text.
        std::snprintf(text, sizeof text, "%02x,\\\n", byte);
        file += text;
        expected.push_back(byte);
    }
    file += "  ff\n";
    expected.push_back(0xFF);
    // Blank lines by the thousand are one stretch of the file, kept as it is.
    file += std::string(100000, '\n');
    home.WriteFile(file);
    EXPECT_EQ(Query("K", "V").data, expected);
    ASSERT_EQ(SetValue("K", "W", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    const std::string rewritten = home.ReadFile();
    const std::string added = "\"W\"=dword:00000001\n";
    // The 5 is the length of "  ff\n", so valueEnd falls just after V's last line.
    const std::size_t valueEnd = file.find("  ff\n") + 5;
    // W is placed right after V and before the blank lines, and the rest of the file is copied
    // unchanged.
    EXPECT_EQ(rewritten, file.substr(0, valueEnd) + added + file.substr(valueEnd));
}

TEST_F(RegistryTest, CreateReportsWhetherTheKeyWasNew) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kOwnKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    // The first create makes the key, and the second only opens it.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kOwnKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
    // A created key with no values still gets its own section in the file.
    EXPECT_EQ(home.ReadFile(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Qe\\Sparse Saver]\n\n");
}

TEST_F(RegistryTest, BadHandlesAndPathsAreRefused) {
    HKEY key = nullptr;
    int notAKey = 0;
    const auto bogus = reinterpret_cast<HKEY>(&notAKey);
    // A handle that points at ordinary memory is recognised as not a key.
    EXPECT_EQ(RegOpenKeyExA(bogus, "K", 0, KEY_ALL_ACCESS, &key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(bogus, "V", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    // A leading backslash makes the path not found, while an empty part between two backslashes
    // makes it invalid.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "\\K", 0, KEY_ALL_ACCESS, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "A\\\\B", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "K", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // A value name holding a line break is refused.
    EXPECT_EQ(RegSetValueExA(key, "line\nbreak", 0, REG_BINARY, nullptr, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle cannot be closed twice.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

// An absolute XDG_CONFIG_HOME is used as given. An unset, empty or relative one falls back to
// .config under the home, which the expected paths place at Root()/home.
TEST_F(RegistryTest, FileLocationFollowsTheXdgRules) {
    struct Case {
        const char* label;
        const char* configHome;  // null: unset
        std::string expectedFile;
    };
    const std::vector<Case> cases = {
        {"absolute", "/set", home.Root() + "/set/sparse-saver/registry.reg"},
        {"unset", nullptr, home.Root() + "/home/.config/sparse-saver/registry.reg"},
        {"empty", "", home.Root() + "/home/.config/sparse-saver/registry.reg"},
        {"relative", "relative", home.Root() + "/home/.config/sparse-saver/registry.reg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.configHome == nullptr) {
            unsetenv("XDG_CONFIG_HOME");
        } else if (c.configHome[0] == '/') {
            // The absolute case is prefixed with Root() so its file stays inside the test's own
            // folder.
            setenv("XDG_CONFIG_HOME", (home.Root() + c.configHome).c_str(), 1);
        } else {
            setenv("XDG_CONFIG_HOME", c.configHome, 1);
        }
        ASSERT_EQ(SetValue("K", "V", REG_DWORD, Dword(1)), ERROR_SUCCESS);
        EXPECT_TRUE(std::filesystem::exists(c.expectedFile));
        // Removing the file lets the next case that shares the fallback path show that it created
        // the file itself.
        std::filesystem::remove(c.expectedFile);
    }
}

}  // namespace
