// A private temporary folder per test, and what the tests look at in it.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

inline std::vector<std::string> DirectoryEntries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// Removes the folder with the files in it (the tests make no subfolders).
inline void RemoveScratchFolder(const std::string& path) {
    for (const std::string& entry : DirectoryEntries(path)) std::remove((path + "/" + entry).c_str());
    rmdir(path.c_str());
}
