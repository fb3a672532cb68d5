// Reading the settings file as the saver does at every start (open the key,
// query a value) when the file is as large as it may be, 4 MiB, in the shapes
// that cost most per byte: blank lines, one hex value continued over every
// line, a key section on every line, a short value on every line.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr std::size_t kFileBytes = 4 * 1024 * 1024;
const std::string kHeader = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n";

std::string FileOfShape(int shape) {
    std::string text = kHeader;
    switch (shape) {
    case 0:
        text.resize(kFileBytes, '\n');
        break;
    case 1:
        text += "\"V\"=hex:";
        while (text.size() + 8 < kFileBytes) text += "00,\\\n";
        text += "00\n";
        break;
    case 2:
        while (text.size() + 32 < kFileBytes) text += "[HKEY_CURRENT_USER\\K]\n";
        break;
    default:
        while (text.size() + 32 < kFileBytes) text += "\"V\"=dword:1\n";
        break;
    }
    return text;
}

const char* const kShapeNames[] = {"blank lines", "one continued hex value", "key sections", "short values"};

void BM_ReadLargestSettingsFile(benchmark::State& state) {
    const int shape = static_cast<int>(state.range(0));
    char folder[] = "/tmp/registry-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    setenv("XDG_CONFIG_HOME", folder, 1);
    std::filesystem::create_directories(std::string(folder) + "/sparse-saver");
    const std::string file = FileOfShape(shape);
    std::ofstream(std::string(folder) + "/sparse-saver/registry.reg", std::ios::binary) << file;
    for (auto _ : state) {
        HKEY key = nullptr;
        DWORD value = 0;
        DWORD size = sizeof value;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "K", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegQueryValueExA(key, "V", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
            RegCloseKey(key);
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetLabel(kShapeNames[shape]);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * static_cast<std::int64_t>(file.size()));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReadLargestSettingsFile)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
