#pragma once

// A small JSON reader for .nam files: one pass into a flat node table, numbers parsed once into doubles.
// Model files are mostly one long array of numbers, which a general-purpose DOM makes slow to load.

#include "nam/buffer_pool.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nam::detail::json {

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

const char* kindName(Kind kind);

class Document;

// A view of one value inside a Document; cheap to copy, valid while the Document lives.
class Value {
public:
    Value() = default;
    Value(const Document* doc, std::uint32_t index) : doc_(doc), index_(index) {}

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    bool asBool() const;
    double asNumber() const;
    std::string_view asString() const;

    // Arrays and objects: number of elements or members.
    std::size_t size() const;
    Value at(std::size_t i) const;              // array element
    std::string_view keyAt(std::size_t i) const; // object member name
    Value valueAt(std::size_t i) const;         // object member value
    // Object member by name; false when absent.
    bool find(std::string_view key, Value& out) const;

private:
    const Document* doc_ = nullptr;
    std::uint32_t index_ = 0;
};

class Document {
public:
    // Throws ParseError on anything that is not one complete JSON value (surrounding whitespace and a UTF-8 byte
    // order mark allowed). Duplicate keys in an object are an error.
    static Document parse(std::string_view text);

    Value root() const { return Value(this, root_); }

    class ParseError : public std::runtime_error {
    public:
        ParseError(std::size_t line, std::size_t column, const std::string& what)
            : std::runtime_error(what), line_(line), column_(column) {}
        std::size_t line() const { return line_; }
        std::size_t column() const { return column_; }

    private:
        std::size_t line_;
        std::size_t column_;
    };

private:
    friend class Value;
    friend class Parser;

    struct Node {
        Kind kind;
        bool flag;           // Bool: the value
        std::uint32_t first; // String: offset in strings_; Array/Object: first child node
        std::uint32_t count; // String: length; Array: elements; Object: members (2 nodes each: key, value)
        double number;
    };

    std::vector<Node, PoolAllocator<Node>> nodes_;
    std::string strings_;
    std::uint32_t root_ = 0;
};

} // namespace nam::detail::json
