/*
 * Files are numbered by position from zero and replace those of the same name, while
 * higher-numbered ones from an earlier run stay.
 */
#pragma once

// Writes seed inputs as files named seed-NN into a folder.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace VorlaneFuzz {

inline int WriteSeeds(const char* folder, const std::vector<std::string>& seeds)
{
    std::error_code error;
    // The error is not looked at: if the folder could not be made, the first file fails to open
    // and the check below returns 1.
    std::filesystem::create_directories(folder, error);
    for (size_t i = 0; i < seeds.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "seed-%02zu", i);
        std::ofstream file(std::filesystem::path(folder) / name, std::ios::binary);
        file.write(seeds[i].data(), std::streamsize(seeds[i].size()));
        if (!file) {
            std::fprintf(stderr, "cannot write %s/%s\n", folder, name);
            return 1;
        }
    }
    return 0;
}

} // namespace VorlaneFuzz
