#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nam::detail {

// Where in a model file a value sits, so that every error names the file and the key ("config.layers[1].channels").
class Where {
public:
    explicit Where(std::string file) : file_(std::move(file)) {}

    Where key(std::string_view name) const;
    Where index(std::size_t i) const;

    const std::string& file() const { return file_; }
    const std::string& path() const { return path_; }

    // Throws std::runtime_error "<file>: <path>: <problem>".
    [[noreturn]] void fail(const std::string& problem) const;

private:
    Where(std::string file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}

    std::string file_;
    std::string path_;
};

// Quotes text taken from a file for an error message, shortened so a hostile file cannot make it huge.
std::string quoted(std::string_view text);
// A number for an error message: whole numbers without decimals, others in short form.
std::string formatNumber(double value);

} // namespace nam::detail
