#include "nam/detail/json.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace nam::detail::json {

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return "a boolean";
    case Kind::Number: return "a number";
    case Kind::String: return "a string";
    case Kind::Array: return "an array";
    case Kind::Object: return "an object";
    }
    return "?";
}

Kind Value::kind() const { return doc_ != nullptr ? doc_->nodes_[index_].kind : Kind::Null; }
bool Value::asBool() const { return kind() == Kind::Bool && doc_->nodes_[index_].flag; }
double Value::asNumber() const { return kind() == Kind::Number ? doc_->nodes_[index_].number : 0.0; }

std::string_view Value::asString() const
{
    if (kind() != Kind::String)
        return {};
    const auto& n = doc_->nodes_[index_];
    return std::string_view(doc_->strings_).substr(n.first, n.count);
}

std::size_t Value::size() const
{
    const Kind k = kind();
    return (k == Kind::Array || k == Kind::Object) ? doc_->nodes_[index_].count : 0;
}

Value Value::at(std::size_t i) const { return Value(doc_, doc_->nodes_[index_].first + static_cast<std::uint32_t>(i)); }

std::string_view Value::keyAt(std::size_t i) const
{
    return Value(doc_, doc_->nodes_[index_].first + 2 * static_cast<std::uint32_t>(i)).asString();
}

Value Value::valueAt(std::size_t i) const
{
    return Value(doc_, doc_->nodes_[index_].first + 2 * static_cast<std::uint32_t>(i) + 1);
}

bool Value::find(std::string_view key, Value& out) const
{
    if (kind() != Kind::Object)
        return false;
    const std::size_t n = size();
    for (std::size_t i = 0; i < n; ++i) {
        if (keyAt(i) == key) {
            out = valueAt(i);
            return true;
        }
    }
    return false;
}

namespace {

// Deep enough for any real model (a container of WaveNets with a condition model is about 10 levels); shallow
// enough that a hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 200;
constexpr std::size_t kLinearKeyCheck = 64;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

class Parser {
public:
    Parser(std::string_view text, Document& doc) : text_(text), doc_(doc) {}

    void run()
    {
        if (text_.size() >= 3 && std::memcmp(text_.data(), "\xEF\xBB\xBF", 3) == 0)
            pos_ = 3;
        if (text_.size() > std::numeric_limits<std::uint32_t>::max() / 2)
            fail("the file is too large");
        skipSpace();
        Document::Node root = parseValue(0);
        skipSpace();
        if (pos_ != text_.size())
            fail("unexpected text after the end of the JSON value");
        doc_.root_ = static_cast<std::uint32_t>(doc_.nodes_.size());
        doc_.nodes_.push_back(root);
    }

private:
    using Node = Document::Node;

    [[noreturn]] void fail(const std::string& what) const
    {
        std::size_t line = 1;
        std::size_t column = 1;
        const std::size_t end = std::min(pos_, text_.size());
        for (std::size_t i = 0; i < end; ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw Document::ParseError(line, column, what);
    }

    void skipSpace()
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++pos_;
        }
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }

    Node parseValue(int depth)
    {
        if (atEnd())
            fail("unexpected end of the file");
        const char c = peek();
        switch (c) {
        case '{': return parseObject(depth + 1);
        case '[': return parseArray(depth + 1);
        case '"': return parseString();
        case 't': expectWord("true"); return Node{Kind::Bool, true, 0, 0, 0.0};
        case 'f': expectWord("false"); return Node{Kind::Bool, false, 0, 0, 0.0};
        case 'n': expectWord("null"); return Node{Kind::Null, false, 0, 0, 0.0};
        default:
            if (c == '-' || isDigit(c))
                return parseNumber();
            fail(std::string("unexpected character '") + (c >= 0x20 && c < 0x7f ? std::string(1, c) : "?") + "'");
        }
    }

    void expectWord(const char* word)
    {
        const std::size_t n = std::strlen(word);
        if (text_.compare(pos_, n, word) != 0)
            fail("invalid literal");
        pos_ += n;
    }

    Node parseNumber()
    {
        const std::size_t start = pos_;
        bool negativeExponent = false;
        if (peek() == '-')
            ++pos_;
        if (atEnd() || !isDigit(peek()))
            fail("invalid number");
        if (peek() == '0') {
            ++pos_;
        } else {
            while (!atEnd() && isDigit(peek()))
                ++pos_;
        }
        if (!atEnd() && peek() == '.') {
            ++pos_;
            if (atEnd() || !isDigit(peek()))
                fail("invalid number");
            while (!atEnd() && isDigit(peek()))
                ++pos_;
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++pos_;
            if (!atEnd() && (peek() == '+' || peek() == '-')) {
                negativeExponent = peek() == '-';
                ++pos_;
            }
            if (atEnd() || !isDigit(peek()))
                fail("invalid number");
            while (!atEnd() && isDigit(peek()))
                ++pos_;
        }
        double value = 0.0;
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        const auto result = std::from_chars(first, last, value);
        if (result.ec == std::errc::result_out_of_range) {
            // Too small for a double is zero; too large is an error rather than infinity.
            if (!negativeExponent || !isTiny(first, last))
                fail("number out of range");
            value = (*first == '-') ? -0.0 : 0.0;
        } else if (result.ec != std::errc() || result.ptr != last) {
            fail("invalid number");
        }
        return Node{Kind::Number, false, 0, 0, value};
    }

    // Whether a decimal token with a negative exponent underflows (as opposed to overflowing through a long
    // run of integer digits).
    static bool isTiny(const char* first, const char* last)
    {
        const char* p = first;
        if (*p == '-')
            ++p;
        long long intDigits = 0;
        bool seenNonZero = false;
        while (p < last && isDigit(*p)) {
            if (*p != '0')
                seenNonZero = true;
            if (seenNonZero)
                ++intDigits;
            ++p;
        }
        return intDigits < 300;
    }

    Node parseString()
    {
        ++pos_; // opening quote
        const std::size_t offset = doc_.strings_.size();
        std::string& out = doc_.strings_;
        while (true) {
            if (atEnd())
                fail("unterminated string");
            const unsigned char c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++pos_;
                break;
            }
            if (c < 0x20)
                fail("control character in a string");
            if (c == '\\') {
                ++pos_;
                if (atEnd())
                    fail("unterminated string");
                const char e = peek();
                ++pos_;
                switch (e) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': appendEscapedCodePoint(out); break;
                default: fail("invalid escape in a string");
                }
                continue;
            }
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
                ++pos_;
                continue;
            }
            appendUtf8Sequence(out);
        }
        const std::size_t length = out.size() - offset;
        if (out.size() > std::numeric_limits<std::uint32_t>::max())
            fail("the file is too large");
        return Node{Kind::String, false, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length), 0.0};
    }

    unsigned readHex4()
    {
        if (text_.size() - pos_ < 4)
            fail("invalid \\u escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = text_[pos_++];
            v <<= 4;
            if (h >= '0' && h <= '9')
                v |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                v |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                v |= static_cast<unsigned>(h - 'A' + 10);
            else
                fail("invalid \\u escape");
        }
        return v;
    }

    void appendEscapedCodePoint(std::string& out)
    {
        unsigned cp = readHex4();
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (text_.compare(pos_, 2, "\\u") != 0)
                fail("unpaired surrogate in a \\u escape");
            pos_ += 2;
            const unsigned low = readHex4();
            if (low < 0xDC00 || low > 0xDFFF)
                fail("unpaired surrogate in a \\u escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            fail("unpaired surrogate in a \\u escape");
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    // Copies one multi-byte UTF-8 character, rejecting malformed, overlong and surrogate encodings.
    void appendUtf8Sequence(std::string& out)
    {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text_[pos_ + i]); };
        const unsigned char c = byte(0);
        std::size_t len = 0;
        unsigned cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            fail("invalid UTF-8 in a string");
        }
        if (text_.size() - pos_ < len)
            fail("invalid UTF-8 in a string");
        for (std::size_t i = 1; i < len; ++i) {
            if ((byte(i) & 0xC0) != 0x80)
                fail("invalid UTF-8 in a string");
            cp = (cp << 6) | (byte(i) & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            fail("invalid UTF-8 in a string");
        out.append(text_.data() + pos_, len);
        pos_ += len;
    }

    Node parseArray(int depth)
    {
        if (depth > kMaxDepth)
            fail("nested too deeply");
        ++pos_; // [
        const std::size_t mark = scratch_.size();
        skipSpace();
        if (!atEnd() && peek() == ']') {
            ++pos_;
        } else {
            while (true) {
                skipSpace();
                scratch_.push_back(parseValue(depth));
                skipSpace();
                if (atEnd())
                    fail("unterminated array");
                if (peek() == ',') {
                    ++pos_;
                    continue;
                }
                if (peek() == ']') {
                    ++pos_;
                    break;
                }
                fail("expected ',' or ']' in an array");
            }
        }
        return close(Kind::Array, mark, scratch_.size() - mark);
    }

    Node parseObject(int depth)
    {
        if (depth > kMaxDepth)
            fail("nested too deeply");
        ++pos_; // {
        const std::size_t mark = scratch_.size();
        skipSpace();
        if (!atEnd() && peek() == '}') {
            ++pos_;
        } else {
            while (true) {
                skipSpace();
                if (atEnd() || peek() != '"')
                    fail("expected a key string in an object");
                const std::size_t keyPos = pos_;
                scratch_.push_back(parseString());
                checkDuplicateKey(mark, keyPos);
                skipSpace();
                if (atEnd() || peek() != ':')
                    fail("expected ':' after a key");
                ++pos_;
                skipSpace();
                scratch_.push_back(parseValue(depth));
                skipSpace();
                if (atEnd())
                    fail("unterminated object");
                if (peek() == ',') {
                    ++pos_;
                    continue;
                }
                if (peek() == '}') {
                    ++pos_;
                    break;
                }
                fail("expected ',' or '}' in an object");
            }
        }
        return close(Kind::Object, mark, (scratch_.size() - mark) / 2);
    }

    std::string_view keyOf(const Node& n) const { return std::string_view(doc_.strings_).substr(n.first, n.count); }

    // Real files have objects of a few dozen keys at most, so a linear scan is cheapest; larger objects are checked
    // once, sorted, when they close.
    void checkDuplicateKey(std::size_t mark, std::size_t keyPos)
    {
        if (scratch_.size() - mark > 2 * kLinearKeyCheck)
            return;
        const std::string_view key = keyOf(scratch_.back());
        for (std::size_t i = mark; i + 1 < scratch_.size(); i += 2) {
            if (keyOf(scratch_[i]) == key) {
                pos_ = keyPos;
                fail("duplicate key \"" + std::string(key.substr(0, 64)) + "\"");
            }
        }
    }

    void checkDuplicateKeysSorted(std::size_t mark)
    {
        std::vector<std::string_view> keys;
        for (std::size_t i = mark; i < scratch_.size(); i += 2)
            keys.push_back(keyOf(scratch_[i]));
        std::sort(keys.begin(), keys.end());
        const auto dup = std::adjacent_find(keys.begin(), keys.end());
        if (dup != keys.end())
            fail("duplicate key \"" + std::string(dup->substr(0, 64)) + "\"");
    }

    Node close(Kind kind, std::size_t mark, std::size_t count)
    {
        if (kind == Kind::Object && count > kLinearKeyCheck)
            checkDuplicateKeysSorted(mark);
        const std::size_t first = doc_.nodes_.size();
        doc_.nodes_.insert(doc_.nodes_.end(), scratch_.begin() + static_cast<std::ptrdiff_t>(mark), scratch_.end());
        scratch_.resize(mark);
        if (doc_.nodes_.size() > std::numeric_limits<std::uint32_t>::max())
            fail("the file is too large");
        return Node{kind, false, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count), 0.0};
    }

    std::string_view text_;
    Document& doc_;
    std::size_t pos_ = 0;
    std::vector<Node, PoolAllocator<Node>> scratch_;
};

Document Document::parse(std::string_view text)
{
    Document doc;
    doc.nodes_.reserve(text.size() / 8 + 16);
    Parser(text, doc).run();
    return doc;
}

} // namespace nam::detail::json
