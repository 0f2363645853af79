// Test helpers: a temporary directory and an environment variable set for the
// length of a scope.
#pragma once

#include <stdlib.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <random>
#include <string>

namespace velmora::test {

// Changes something outside the test for the length of a scope and undoes it in the destructor,
// also when a failed assertion returns early. TempDir owns a new directory and removes it with its
// contents; ScopedEnv sets a variable and puts back what was there. The environment belongs to the
// whole process, so nested ScopedEnv objects for one name must end in reverse order.
class TempDir {
  public:
    TempDir() {
#ifdef _WIN32
        // No mkdtemp: a random name, created only when it is new.
        std::random_device random;
        do {
            path_ = std::filesystem::temp_directory_path() /
                    ("velmora-test-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(path_));
#else
        // mkdtemp writes the chosen name over the six X in place, so it needs a writable string.
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
#endif
    }
    ~TempDir() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const {
        return path_;
    }
    std::string operator/(const std::string& name) const {
        return (path_ / name).string();
    }

  private:
    std::filesystem::path path_;
};

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // Copies the value, since setting the variable may invalidate the pointer from getenv.
        // old_ stays empty when the variable was not set, so the destructor removes it.
        if (const char* old = ::getenv(name)) old_ = old;
        Set(name, value.c_str());
    }
    ~ScopedEnv() { Set(name_, old_ ? old_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // value null: removed.
    static void Set(const char* name, const char* value) {
#ifdef _WIN32
        ::_putenv_s(name, value ? value : "");  // "" removes it
#else
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
#endif
    }

    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace velmora::test
