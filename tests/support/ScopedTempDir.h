// A fresh temporary folder removed with all it holds when the object goes, and the one-step
// replacement of a file that another process may be reading.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quarlo_test {

// <temporary folder>/<prefix>-XXXXXX, made on construction.
struct ScopedTempDir {
    explicit ScopedTempDir(const std::string& prefix)
        : path(Make(prefix))
    {
    }
    ~ScopedTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path path;

private:
    static std::filesystem::path Make(const std::string& prefix)
    {
        std::string templ = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(templ.data()))
            throw std::runtime_error("mkdtemp failed for " + templ);
        return templ;
    }
};

// Writes text beside file (file + ".new") and renames it over file, so that a reader sees either
// the old contents or the new, never a half-written file.
inline void ReplaceFile(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::path temp = file;
    temp += ".new";
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << text;
    std::filesystem::rename(temp, file);
}

}  // namespace quarlo_test
