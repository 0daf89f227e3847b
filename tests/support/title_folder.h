// A throw-away title folder for tests: made in the temporary directory, holding the files a
// test writes into it, and the working directory while the object lives.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

class TitleFolder {
  public:
    TitleFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "puzzle-title-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TitleFolder() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    TitleFolder(const TitleFolder&) = delete;
    TitleFolder& operator=(const TitleFolder&) = delete;

    void write(std::string_view name, std::string_view contents) const {
        std::ofstream(path_ / name, std::ios::binary) << contents;
    }
    // A settings file with the given lines under [MAIN].
    void writeSettings(std::string_view lines) const {
        write("gsetup.ini", "[MAIN]\n" + std::string(lines));
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};
