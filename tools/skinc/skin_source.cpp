/*
 * Reads skin text into a tree of nodes in one forward pass. The lexer holds one token of
 * lookahead, and the recursive-descent parser takes tokens from it, filling nodes and attributes
 * as it goes. The meaning of '#' depends on the token before it, so the lexer carries that one bit
 * of context from token to token. Bitmap files are opened just for pictures written without
 * coordinates. The first fault throws a SourceError, so a caller gets either a whole tree or none.
 */
#include "skin_source.h"

#include "gui/skin/skin_format.h"
#include "platform/gdi/bmp_header.h"
#include "platform/utf16.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>

namespace skinc {

namespace {

enum class TokenType : std::uint8_t { word, number, string, colour, punct, end };

// For a colour, number holds the six digits packed as 0xRRGGBB and text stays empty. For a number,
// text keeps the spelling with its sign, for use in messages. The line is the one the token starts
// on.
struct Token {
    TokenType type = TokenType::end;
    std::string text;
    long long number = 0;
    int line = 0;
};

class Lexer {
public:
    // Keeps a reference to the text, which must outlive the lexer. The first token is read here so
    // that peek() works at once, which means that construction can already throw.
    Lexer(const std::string& text, const std::string& file)
        : text(text)
        , file(file)
    {
        advance();
    }

    const Token& peek() const { return current; }

    // The token is copied out first because advance() overwrites it. Advancing also reads the next
    // token, so a malformed token is reported while the one before it is being taken.
    Token take()
    {
        Token t = current;
        advance();
        return t;
    }

    // The line is passed in because, with the lookahead, the lexer may already stand on a later
    // line than the token at fault.
    [[noreturn]] void fail(int at_line, const std::string& message) const
    {
        throw SourceError(file, at_line, message);
    }

    const std::string& file_name() const { return file; }

private:
    void skip_space()
    {
        while (pos < text.size()) {
            char c = text[pos];
            // Tested before isspace(), which also accepts a newline and would skip it without
            // counting the line.
            if (c == '\n') {
                ++line;
                ++pos;
            } else if (c == '#' && !(after_equals && starts_colour())) {
                // Stops on the newline rather than past it, so that the next turn of the loop
                // counts it.
                while (pos < text.size() && text[pos] != '\n')
                    ++pos;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos;
            } else {
                break;
            }
        }
    }

    // After "=", a '#' and a hex digit start a colour; anywhere else '#' starts a comment.
    bool starts_colour() const
    {
        return pos + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos + 1]));
    }

    // Reads the next token into current. At the end of the text it leaves a token of type end, and
    // does so again on each further call, so the parser may look past the end freely.
    void advance()
    {
        skip_space();
        current = Token {};
        current.line = line;
        if (pos >= text.size())
            return;
        char c = text[pos];
        if (c == '"') {
            // A '#' gets this far only if skip_space() took it for the start of a colour.
            lex_string();
        } else if (c == '#') {
            lex_colour();
        } else if (c == '-' || c == '+' || std::isdigit(static_cast<unsigned char>(c))) {
            lex_number();
        } else if (std::strchr("{}()=,", c) != nullptr) {
            current.type = TokenType::punct;
            current.text = std::string(1, c);
            ++pos;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = pos;
            while (pos < text.size() && is_word_char(text[pos]))
                ++pos;
            current.type = TokenType::word;
            current.text = text.substr(start, pos - start);
        } else {
            fail(line, std::string("unexpected character '") + c + "'");
        }
        // Set last, because skip_space() at the top of the next call needs to know what this token
        // was.
        after_equals = current.type == TokenType::punct && current.text == "=";
    }

    // A string literal must be UTF-8 as written: a lenient reading would turn different bad
    // names into the same one. Escapes are ASCII, so the raw bytes can be checked whole.
    void check_utf8(std::size_t start, std::size_t end) const
    {
        const auto bad
            = platform::utf8_to_utf16_strict(std::string_view(text).substr(start, end - start)).invalid_at;
        if (!bad)
            return;
        // The column counts bytes from 1. With the newline at offset 9, a string starting at 15
        // and a bad byte 2 further on, it is 15 + 2 - 10 + 1 = 8. On the first line there is no
        // newline to find, and counting starts at offset 0.
        const std::size_t line_start = text.rfind('\n', start);
        const std::size_t column = start + *bad - (line_start == std::string::npos ? 0 : line_start + 1) + 1;
        fail(current.line, "text is not valid UTF-8 at column " + std::to_string(column));
    }

    // These characters may continue a word, but advance() starts one only at a letter or '_'. As
    // '#' is among them, a comment right after a word needs a space before it: "a#b" is one word.
    static bool is_word_char(char c)
    {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#' || c == '.' || c == '-';
    }

    void lex_string()
    {
        const std::size_t start = ++pos;
        std::string out;
        while (true) {
            // A string cannot run over a line end, not even after a backslash, since that falls to
            // the unknown escapes. The line number therefore holds for the whole literal.
            if (pos >= text.size() || text[pos] == '\n')
                fail(current.line, "unterminated string");
            char c = text[pos++];
            if (c == '"') {
                // The range leaves out both quotes: start lies after the opening one, and pos has
                // already passed the closing one.
                check_utf8(start, pos - 1);
                break;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos >= text.size())
                fail(line, "unterminated string");
            char e = text[pos++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'u':
                out += lex_unicode_escape();
                break;
            default:
                fail(line, std::string("unknown escape '\\") + e + "'");
            }
        }
        current.type = TokenType::string;
        current.text = out;
    }

    // \uXXXX, written back as UTF-8 so that the whole string converts in one place.
    std::string lex_unicode_escape()
    {
        if (pos + 4 > text.size())
            fail(line, "\\u needs four hex digits");
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            char h = text[pos++];
            if (!std::isxdigit(static_cast<unsigned char>(h)))
                fail(line, "\\u needs four hex digits");
            value = value * 16
                + static_cast<unsigned>(
                    std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
        }
        const auto unit = static_cast<char16_t>(value);
        // Each escape is converted alone, so two escapes cannot form a surrogate pair. A character
        // above U+FFFF has to be written directly as UTF-8.
        auto utf8 = platform::utf16_to_utf8_strict(std::u16string_view(&unit, 1));
        if (!utf8)
            fail(line, "\\u of a surrogate is not a character");
        return utf8.text;
    }

    void lex_colour()
    {
        std::size_t start = ++pos;
        while (pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos])))
            ++pos;
        // The whole run of hex digits is counted, so seven digits are an error rather than a
        // colour followed by a stray digit.
        if (pos - start != 6)
            fail(line, "a colour is written #RRGGBB");
        current.type = TokenType::colour;
        current.number = std::stoll(text.substr(start, 6), nullptr, 16);
    }

    void lex_number()
    {
        std::size_t start = pos;
        if (text[pos] == '-' || text[pos] == '+')
            ++pos;
        int base = 10;
        if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
            base = 16;
            pos += 2;
        }
        // Marks where the digits begin, after any sign and 0x, so that a bare "-" or "0x" shows up
        // as an empty run.
        std::size_t digits = pos;
        while (pos < text.size()
            && (base == 16 ? std::isxdigit(static_cast<unsigned char>(text[pos]))
                           : std::isdigit(static_cast<unsigned char>(text[pos]))))
            ++pos;
        // A word character right after the digits is an error, so "12px" and "1.5" are refused
        // instead of being split into two tokens. The message quotes the text up to and including
        // that character: '12p'.
        if (digits == pos || (pos < text.size() && is_word_char(text[pos])))
            fail(line, "malformed number '" + text.substr(start, pos - start + 1) + "'");
        // Twelve digits, leading zeros included, fit a long long in either base, so stoll() cannot
        // overflow. The range that an attribute allows is checked later, in take_number().
        if (pos - digits > 12)
            fail(line, "number out of range");
        std::string body = text.substr(digits, pos - digits);
        // The base is given outright, so a leading zero does not mean octal: "010" is 10.
        long long value = std::stoll(body, nullptr, base);
        current.type = TokenType::number;
        current.number = text[start] == '-' ? -value : value;
        current.text = text.substr(start, pos - start);
    }

    const std::string& text;
    std::string file;
    std::size_t pos = 0;
    int line = 1;
    bool after_equals = false;
    Token current;
};

class Parser {
public:
    Parser(const std::string& text, const std::string& file, std::filesystem::path bitmaps)
        : lexer(text, file)
        , bitmap_dir(std::move(bitmaps))
    {
    }

    // Names are compared exactly, as UTF-16, over the whole source. Children have no names and
    // take no part in this check.
    Source parse()
    {
        Source source;
        std::set<std::u16string> names;
        while (lexer.peek().type != TokenType::end) {
            Token word = lexer.take();
            // The type is tested along with the text, so a quoted "node" does not pass for the
            // keyword.
            if (word.type != TokenType::word || word.text != "node")
                lexer.fail(word.line, "expected 'node' at the top level");
            SourceNode node;
            node.line = word.line;
            node.name = take_name("node name");
            if (node.name.empty())
                lexer.fail(word.line, "a top-level node needs a name");
            if (!names.insert(node.name).second)
                lexer.fail(word.line, "node '" + platform::utf16_to_utf8(node.name) + "' is defined twice");
            // The limit on elements applies to each top-level node by itself, so the count starts
            // afresh here.
            elements = 0;
            parse_body(node, 0);
            source.nodes.push_back(std::move(node));
        }
        return source;
    }

private:
    // Accepts a bare word or a quoted string; a name with spaces or a leading digit needs the
    // quotes. An empty result can come only from "", and the callers refuse it.
    std::u16string take_name(const char* what)
    {
        Token t = lexer.take();
        if (t.type != TokenType::word && t.type != TokenType::string)
            lexer.fail(t.line, std::string("expected a ") + what);
        return platform::utf8_to_utf16(t.text);
    }

    void expect(const char* punct)
    {
        Token t = lexer.take();
        if (t.type != TokenType::punct || t.text != punct)
            lexer.fail(t.line, std::string("expected '") + punct + "'");
    }

    bool at_punct(const char* punct) const
    {
        return lexer.peek().type == TokenType::punct && lexer.peek().text == punct;
    }

    // The reader refuses trees deeper, or larger, than these limits, and the parser's own
    // recursion stays within them.
    void parse_body(SourceNode& node, int depth)
    {
        // The top-level node has depth 0, and a node at exactly max_depth is still accepted. The
        // test comes before any recursion, which is what bounds the stack.
        if (depth > gui::skin_format::max_depth)
            lexer.fail(node.line,
                "nodes nest deeper than " + std::to_string(gui::skin_format::max_depth)
                    + " levels below the top");
        if (++elements > gui::skin_format::max_elements)
            lexer.fail(node.line,
                "more than " + std::to_string(gui::skin_format::max_elements)
                    + " nodes in one top-level node");
        expect("{");
        // The key is type and name together, so "int x" and "string x" may stand in one node. Each
        // child starts with a set of its own.
        std::set<std::pair<Kind, std::u16string>> seen;
        while (!at_punct("}")) {
            Token word = lexer.take();
            // The end of the text is not "}", so without this test the loop would not see it as an
            // end. The message points at the line where the node was opened, not at the last line
            // of the file.
            if (word.type == TokenType::end)
                lexer.fail(node.line, "node is not closed with '}'");
            if (word.type != TokenType::word)
                lexer.fail(word.line, "expected an attribute type or 'child'");
            if (word.text == "child") {
                SourceNode child;
                child.line = word.line;
                parse_body(child, depth + 1);
                // Children and attributes may be mixed in the source. Each list keeps its own
                // order, but how the two were interleaved is not kept.
                node.children.push_back(std::move(child));
                continue;
            }
            Attribute attribute = parse_attribute(word);
            if (!seen.insert({attribute.kind, attribute.name}).second)
                lexer.fail(word.line,
                    "attribute '" + platform::utf16_to_utf8(attribute.name) + "' of type '" + word.text
                        + "' is given twice");
            node.attributes.push_back(std::move(attribute));
        }
        lexer.take();
    }

    // Sets the field or fields that belong to the type and leaves the others at their defaults.
    // The name and "=" are read first, so an unknown type is reported only once those are in
    // order.
    Attribute parse_attribute(const Token& type)
    {
        Attribute a;
        a.line = type.line;
        a.name = take_name("attribute name");
        if (a.name.empty())
            lexer.fail(type.line, "an attribute needs a name");
        expect("=");
        if (type.text == "int") {
            a.kind = Kind::integer;
            // The full signed range applies to hex as well: 0xFFFFFFFF is 4294967295 and is
            // refused, so -1 must be written with its sign.
            a.number = static_cast<std::int32_t>(take_number(std::numeric_limits<std::int32_t>::min(),
                std::numeric_limits<std::int32_t>::max(), "an integer"));
        } else if (type.text == "point") {
            a.kind = Kind::point;
            a.point = take_pair(-32768, 32767, "a point coordinate");
        } else if (type.text == "string") {
            a.kind = Kind::string;
            a.text = take_string("a string");
        } else if (type.text == "font") {
            a.kind = Kind::font;
            a.text = take_string("a font description");
        } else if (type.text == "color") {
            a.kind = Kind::color;
            parse_colour(a);
        } else if (type.text == "picture") {
            a.kind = Kind::picture;
            parse_picture(a);
        } else {
            lexer.fail(type.line,
                "unknown attribute type '" + type.text + "' (int, point, string, font, color, picture)");
        }
        return a;
    }

    // Both bounds are inclusive. Callers cast the result to a narrower type, which relies on the
    // bounds they pass fitting that type.
    long long take_number(long long low, long long high, const char* what)
    {
        Token t = lexer.take();
        if (t.type != TokenType::number)
            lexer.fail(t.line, std::string("expected ") + what);
        if (t.number < low || t.number > high)
            lexer.fail(t.line,
                std::string(what) + " " + t.text + " is out of range " + std::to_string(low) + ".."
                    + std::to_string(high));
        return t.number;
    }

    Pair take_pair(int low, int high, const char* what)
    {
        expect("(");
        Pair p;
        p.x = static_cast<int>(take_number(low, high, what));
        expect(",");
        p.y = static_cast<int>(take_number(low, high, what));
        expect(")");
        return p;
    }

    // Unlike take_name(), this wants quotes and lets an empty string through.
    std::u16string take_string(const char* what)
    {
        Token t = lexer.take();
        if (t.type != TokenType::string)
            lexer.fail(t.line, std::string("expected ") + what + " in double quotes");
        return platform::utf8_to_utf16(t.text);
    }

    void parse_colour(Attribute& a)
    {
        if (lexer.peek().type == TokenType::colour) {
            long long v = lexer.take().number;
            // The casts keep the low byte: #FF8000 gives 0xFF, then 0xFF80 cut to 0x80, then 0x00.
            // The form (255, 128, 0) fills the same three bytes.
            a.rgb[0] = static_cast<std::uint8_t>(v >> 16);
            a.rgb[1] = static_cast<std::uint8_t>(v >> 8);
            a.rgb[2] = static_cast<std::uint8_t>(v);
            return;
        }
        expect("(");
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                expect(",");
            a.rgb[i] = static_cast<std::uint8_t>(take_number(0, 255, "a colour component"));
        }
        expect(")");
    }

    void parse_picture(Attribute& a)
    {
        // Noted before the name is taken, because the coordinates may run on to later lines while
        // the faults below belong to the picture itself.
        int line = lexer.peek().line;
        a.text = take_string("a picture name");
        if (at_punct("(")) {
            // The four pairs follow one another with no commas between them, in the order origin,
            // border_min, size, border_max.
            for (auto& pair : a.pairs)
                pair = take_pair(0, 65535, "a picture coordinate");
            for (int axis = 0; axis < 2; ++axis) {
                auto at = [&](int i) { return axis == 0 ? a.pairs[i].x : a.pairs[i].y; };
                // Each axis is checked by itself, and equal values pass. The x values 0, 4, 20, 24
                // are fine; 0, 30, 20, 24 fail because border_min exceeds size.
                if (!(at(0) <= at(1) && at(1) <= at(2) && at(2) <= at(3)))
                    lexer.fail(
                        line, "picture coordinates must rise: origin <= border_min <= size <= border_max");
            }
        } else {
            // The origin and border_min keep their zeros. A 32 by 16 bitmap gives (0,0) (0,0)
            // (32,16) (32,16), which also meets the rising order asked of written coordinates.
            Pair size = bitmap_size(a.text, line);
            a.pairs[2] = size;
            a.pairs[3] = size;
        }
        // The flag is optional after either form and stays 0 when left out.
        if (lexer.peek().type == TokenType::word && lexer.peek().text == "flag") {
            lexer.take();
            a.flag = static_cast<std::uint8_t>(take_number(0, 255, "a picture flag"));
        }
    }

    // Width and height from the information header of a .bmp file.
    Pair bitmap_size(const std::u16string& name, int line)
    {
        std::filesystem::path path = bitmap_dir / (platform::utf16_to_utf8(name) + ".bmp");
        std::ifstream in(path, std::ios::binary);
        std::uint8_t bytes[platform::BmpHeader::headers_size] = {};
        // If the file did not open, nothing is read and gcount() is 0, so the one test below
        // covers both a missing and a short file.
        in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
        // The width and height end 26 bytes into the file.
        if (in.gcount() < 26)
            lexer.fail(line,
                "picture without coordinates needs its bitmap, and " + path.string() + " cannot be read");
        const auto header = platform::BmpHeader::parse(std::span<const std::uint8_t>(bytes, sizeof bytes));
        // Widened first: the height of a hostile file may be the one value whose negation
        // does not fit.
        const std::int64_t w = header.width;
        const std::int64_t h = std::abs(static_cast<std::int64_t>(header.height));
        // A top-down bitmap has a negative height, hence the absolute value above. The ceiling of
        // 65535 is the one that written coordinates have.
        if (w <= 0 || h <= 0 || w > 65535 || h > 65535)
            lexer.fail(line, path.string() + " has no usable size");
        return {static_cast<int>(w), static_cast<int>(h)};
    }

    Lexer lexer;
    std::filesystem::path bitmap_dir;
    // Nodes of the current top-level node, itself included.
    std::uint32_t elements = 0;
};

} // namespace

// The parser lives only for this call and refers to the caller's text, while the returned tree
// owns its strings and does not depend on that text.
Source parse_source(
    const std::string& text, const std::string& file_name, const std::filesystem::path& bitmap_dir)
{
    return Parser(text, file_name, bitmap_dir).parse();
}

} // namespace skinc
