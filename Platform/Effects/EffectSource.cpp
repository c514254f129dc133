/*
 * Turns the text of an effect file into an EffectSource holding parameters, shaders and techniques
 * with their passes, or into a single error message that carries a line number. ParseEffectSource
 * builds a Parser, whose Advance reads one token at a time into m_token, and the Parse methods
 * look at that token to choose what to read next. Each of them starts on the first token of its
 * construct and, on success, leaves m_token on the first token after it. The tables at the top
 * translate type, state and value words into numbers. Names of shaders used by passes are checked
 * once the whole text is read, so declarations may come in any order. GlslTypeName separately maps
 * a parsed parameter to the GLSL type that declares it.
 */
#include "Platform/Effects/EffectSource.h"

#include "Platform/GL/DeviceConstants.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

namespace Platform {
namespace {

// Raw is a whole shader body taken as one token, so the parser never looks at shader code. End is
// also the default kind of a fresh Token.
enum class TokenKind { End, Identifier, Number, String, Symbol, Raw };

// For String and Raw tokens, text leaves out the delimiters. line is where the token starts, which
// matters for Raw because a body can span many lines.
struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    int line = 0;
};

// Values a state may take, by the kind of state.
enum class ValueKind { Bool, Number, Blend, BlendOp, Cull, Fill, Compare, Filter, Address };

struct NamedValue {
    const char* name;
    std::uint32_t value;
};

// kind selects the value table that ParseState searches, so the same word can mean different
// things: "None" is a value of both CullMode and MinFilter, and "Point" of both FillMode and
// MinFilter.
struct StateName {
    const char* name;
    std::uint32_t state;
    ValueKind kind;
};

// States marked Number accept digits but no words, because ParseState has no name table for them.
// The names are matched with exact case.
constexpr StateName kRenderStates[] = {
    {"AlphaBlendEnable", RenderState::AlphaBlendEnable, ValueKind::Bool},
    {"SrcBlend", RenderState::SrcBlend, ValueKind::Blend},
    {"DestBlend", RenderState::DestBlend, ValueKind::Blend},
    {"BlendOp", RenderState::BlendOp, ValueKind::BlendOp},
    {"ZEnable", RenderState::ZEnable, ValueKind::Bool},
    {"ZWriteEnable", RenderState::ZWriteEnable, ValueKind::Bool},
    {"ZFunc", RenderState::ZFunc, ValueKind::Compare},
    {"CullMode", RenderState::CullMode, ValueKind::Cull},
    {"FillMode", RenderState::FillMode, ValueKind::Fill},
    {"AlphaTestEnable", RenderState::AlphaTestEnable, ValueKind::Bool},
    {"AlphaRef", RenderState::AlphaRef, ValueKind::Number},
    {"AlphaFunc", RenderState::AlphaFunc, ValueKind::Compare},
    {"ColorWriteEnable", RenderState::ColorWriteEnable, ValueKind::Number},
    {"StencilEnable", RenderState::StencilEnable, ValueKind::Bool},
};

constexpr StateName kSamplerStates[] = {
    {"MinFilter", SamplerState::MinFilter, ValueKind::Filter},
    {"MagFilter", SamplerState::MagFilter, ValueKind::Filter},
    {"MipFilter", SamplerState::MipFilter, ValueKind::Filter},
    {"AddressU", SamplerState::AddressU, ValueKind::Address},
    {"AddressV", SamplerState::AddressV, ValueKind::Address},
    {"MaxAnisotropy", SamplerState::MaxAnisotropy, ValueKind::Number},
};

// Used for states of kind Bool only. Numbers in parameters and annotations go through ParseNumber,
// which knows just the lowercase forms, and "True" is found by neither.
constexpr NamedValue kBoolValues[] = {{"true", 1}, {"false", 0}, {"TRUE", 1}, {"FALSE", 0}};
constexpr NamedValue kBlendValues[] = {
    {"Zero", Blend::Zero},           {"One", Blend::One},
    {"SrcColor", Blend::SrcColor},   {"InvSrcColor", Blend::InvSrcColor},
    {"SrcAlpha", Blend::SrcAlpha},   {"InvSrcAlpha", Blend::InvSrcAlpha},
    {"DestAlpha", Blend::DestAlpha}, {"InvDestAlpha", Blend::InvDestAlpha},
    {"DestColor", Blend::DestColor}, {"InvDestColor", Blend::InvDestColor},
};
constexpr NamedValue kBlendOpValues[] = {{"Add", BlendOp::Add},
                                         {"Subtract", BlendOp::Subtract},
                                         {"RevSubtract", BlendOp::RevSubtract},
                                         {"Min", BlendOp::Min},
                                         {"Max", BlendOp::Max}};
constexpr NamedValue kCullValues[] = {
    {"None", Cull::None}, {"CW", Cull::Clockwise}, {"CCW", Cull::CounterClockwise}};
constexpr NamedValue kFillValues[] = {
    {"Point", Fill::Point}, {"Wireframe", Fill::Wireframe}, {"Solid", Fill::Solid}};
constexpr NamedValue kCompareValues[] = {
    {"Never", CompareFunc::Never},
    {"Less", CompareFunc::Less},
    {"Equal", CompareFunc::Equal},
    {"LessEqual", CompareFunc::LessEqual},
    {"Greater", CompareFunc::Greater},
    {"NotEqual", CompareFunc::NotEqual},
    {"GreaterEqual", CompareFunc::GreaterEqual},
    {"Always", CompareFunc::Always},
};
constexpr NamedValue kFilterValues[] = {{"None", TextureFilter::None},
                                        {"Point", TextureFilter::Point},
                                        {"Linear", TextureFilter::Linear},
                                        {"Anisotropic", TextureFilter::Anisotropic}};
constexpr NamedValue kAddressValues[] = {{"Wrap", TextureAddress::Wrap},
                                         {"Mirror", TextureAddress::Mirror},
                                         {"Clamp", TextureAddress::Clamp},
                                         {"Border", TextureAddress::Border}};

// Table is deduced as the array type with its length, so the loop covers exactly the entries of
// whichever table is passed. The result points into that table, or is null when the word is not in
// it; the comparison is case-sensitive.
template <typename Table>
const NamedValue* FindValue(const Table& table, const std::string& name) {
    for (const NamedValue& entry : table) {
        if (name == entry.name) {
            return &entry;
        }
    }
    return nullptr;
}

// rows times columns is the number of values one element takes: 1 for float, 3 for float3, 16 for
// float4x4.
struct TypeName {
    const char* name;
    EffectValueType type;
    std::uint32_t rows;
    std::uint32_t columns;
};

// A new entry here is accepted at once as a parameter type, so GlslTypeName has to be able to name
// it too. That function looks at columns only for Float and takes 4 rows to mean a matrix; an Int
// entry with 2 columns would still come out as "int".
constexpr TypeName kTypes[] = {
    {"bool", EffectValueType::Bool, 1, 1},      {"int", EffectValueType::Int, 1, 1},
    {"float", EffectValueType::Float, 1, 1},    {"float2", EffectValueType::Float, 1, 2},
    {"float3", EffectValueType::Float, 1, 3},   {"float4", EffectValueType::Float, 1, 4},
    {"float4x4", EffectValueType::Float, 4, 4}, {"texture", EffectValueType::Texture, 1, 1},
    {"string", EffectValueType::String, 1, 1},
};

// Returns null for an unknown word. Parse relies on this to decide whether an identifier at the
// top level begins a parameter.
const TypeName* FindType(const std::string& name) {
    for (const TypeName& entry : kTypes) {
        if (name == entry.name) {
            return &entry;
        }
    }
    return nullptr;
}

// Arrays larger than this are refused: no post-processing kernel needs more, and a typo in a
// count must not make the loader allocate without bound.
constexpr std::uint32_t kMaxElements = 256;

// A recursive descent parser with one token of lookahead. Its methods return false as soon as
// something fails, and callers pass that straight up, so the message set by Fail is the one
// reported.
class Parser {
public:
    // Both strings are kept by reference, so they must outlive the parser.
    Parser(const std::string& text, const std::string& sourceName)
        : m_text(text), m_sourceName(sourceName) {}

    // Dispatches on the first word of each declaration. Parameters consume their own closing ';',
    // while shaders and techniques end at their bodies, so a stray ';' after a technique's '}'
    // lands in the last branch and is an error.
    bool Parse(EffectSource& out) {
        // Loads the first token; the methods below all assume that m_token is already filled.
        if (!Advance()) {
            return false;
        }
        while (m_token.kind != TokenKind::End) {
            if (IsWord("technique")) {
                if (!ParseTechnique(out)) {
                    return false;
                }
            } else if (IsWord("vertexshader") || IsWord("pixelshader")) {
                if (!ParseShader(out)) {
                    return false;
                }
            } else if (m_token.kind == TokenKind::Identifier && FindType(m_token.text)) {
                if (!ParseParameter(out)) {
                    return false;
                }
            } else {
                return Fail("expected a parameter, a shader or a technique, found '" +
                            m_token.text + "'");
            }
        }
        // A file cut short can end cleanly between two declarations.
        if (out.techniques.empty()) {
            return Fail("no technique: the file holds no complete technique (is it cut short?)");
        }
        // Has to wait until the end, since a technique may stand above the shaders that its passes
        // name.
        return CheckReferences(out);
    }

    const std::string& GetError() const { return m_error; }

private:
    // Always returns false, so callers can write "return Fail(...)". The result reads like
    // name(12): error: cause. Without a line argument the current token's line is used; callers
    // pass one when the parser has already moved beyond the place at fault.
    bool Fail(const std::string& cause, int line = -1) {
        m_error = m_sourceName + "(" + std::to_string(line < 0 ? m_token.line : line) +
                  "): error: " + cause;
        return false;
    }

    // The kind test keeps a quoted "technique" from being taken for the keyword. Case counts:
    // "vertexshader" begins a shader definition, while "VertexShader" is an entry in a pass.
    bool IsWord(const char* word) const {
        return m_token.kind == TokenKind::Identifier && m_token.text == word;
    }
    // The kind test matters here as well, because a quoted "}" has the same text as the closing
    // brace.
    bool IsSymbol(char symbol) const {
        return m_token.kind == TokenKind::Symbol && m_token.text.size() == 1 &&
               m_token.text[0] == symbol;
    }

    // Checks the current token and then moves past it, so false can mean either the wrong symbol
    // or malformed text right after the right one.
    bool Expect(char symbol) {
        if (!IsSymbol(symbol)) {
            return Fail(std::string("expected '") + symbol + "', found '" + Describe() + "'");
        }
        return Advance();
    }

    // name is written before advancing, because Advance replaces m_token. The what argument only
    // fills in the message.
    bool ExpectIdentifier(std::string& name, const char* what) {
        if (m_token.kind != TokenKind::Identifier) {
            return Fail(std::string("expected ") + what + ", found '" + Describe() + "'");
        }
        name = m_token.text;
        return Advance();
    }

    // The end token has empty text, so it needs words of its own to make a readable message.
    std::string Describe() const {
        return m_token.kind == TokenKind::End ? std::string("end of file") : m_token.text;
    }

    // Reads the next token into m_token; false (with the error set) on malformed text.
    bool Advance() {
        SkipSpaceAndComments();
        // Clears the text and kind of the previous token, so anything still needed from it must be
        // copied before Advance is called.
        m_token = Token{};
        // Taken after the skipping, so it is the line the token starts on and not the line where
        // the previous token ended.
        m_token.line = m_line;
        if (m_pos >= m_text.size()) {
            // An open comment swallows the rest of the text, so it shows up here as an early end.
            // Without this test the file would seem to stop cleanly at the comment; the message
            // points at the comment's opening line.
            if (m_unterminatedComment) {
                return Fail("unterminated comment", m_commentLine);
            }
            m_token.kind = TokenKind::End;
            return true;
        }
        const char c = m_text[m_pos];
        // Must be tested before the symbols below, or "{%" would be read as a plain '{' followed
        // by an unexpected '%'.
        if (c == '{' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '%') {
            return ReadRaw();
        }
        // The cast to unsigned char is needed because the cctype functions are undefined for
        // negative values, which a plain char can hold for bytes above 127.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const std::size_t start = m_pos;
            while (
                m_pos < m_text.size() &&
                (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_')) {
                ++m_pos;
            }
            m_token.kind = TokenKind::Identifier;
            m_token.text = m_text.substr(start, m_pos - start);
            return true;
        }
        // A sign belongs to the number when a digit or a point follows it. There are no arithmetic
        // operators, so a sign in front of anything else falls through to the unexpected character
        // error.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' ||
            ((c == '-' || c == '+') && m_pos + 1 < m_text.size() &&
             (std::isdigit(static_cast<unsigned char>(m_text[m_pos + 1])) ||
              m_text[m_pos + 1] == '.'))) {
            const std::size_t start = m_pos;
            // Steps over the first character, which may be a sign that the loop would not accept.
            // It also means m_pos - 1 is a valid index inside the loop.
            ++m_pos;
            // Takes letters along on purpose: 1.5e-3f stays in one piece, the '-' being allowed
            // because an 'e' precedes it. Something like 3abc also becomes one token, which
            // ParseNumber then rejects as malformed instead of it splitting into 3 and abc.
            while (m_pos < m_text.size() &&
                   (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) ||
                    m_text[m_pos] == '.' ||
                    ((m_text[m_pos] == '-' || m_text[m_pos] == '+') &&
                     (m_text[m_pos - 1] == 'e' || m_text[m_pos - 1] == 'E')))) {
                ++m_pos;
            }
            m_token.kind = TokenKind::Number;
            m_token.text = m_text.substr(start, m_pos - start);
            return true;
        }
        if (c == '"') {
            const std::size_t start = ++m_pos;
            // A string ends on its own line, which keeps a forgotten quote from swallowing the
            // text below it and means m_line needs no update here. There are no escapes: a
            // backslash is an ordinary character.
            while (m_pos < m_text.size() && m_text[m_pos] != '"' && m_text[m_pos] != '\n') {
                ++m_pos;
            }
            if (m_pos >= m_text.size() || m_text[m_pos] != '"') {
                return Fail("unterminated string");
            }
            m_token.kind = TokenKind::String;
            m_token.text = m_text.substr(start, m_pos - start);
            ++m_pos;
            return true;
        }
        if (std::strchr("{}<>[]=;,()", c)) {
            m_token.kind = TokenKind::Symbol;
            m_token.text = std::string(1, c);
            ++m_pos;
            return true;
        }
        m_token.text = std::string(1, c);
        return Fail(std::string("unexpected character '") + c + "'");
    }

    // Leaves m_pos on the first character that belongs to a token, or at the end of the text. It
    // cannot report failure itself, so an open comment is recorded in m_unterminatedComment for
    // Advance to find.
    void SkipSpaceAndComments() {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++m_pos;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
                // Stops in front of the newline, so that the next round counts it in m_line.
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') {
                    ++m_pos;
                }
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '*') {
                m_commentLine = m_line;
                m_pos += 2;
                bool closed = false;
                while (m_pos < m_text.size()) {
                    if (m_text[m_pos] == '*' && m_pos + 1 < m_text.size() &&
                        m_text[m_pos + 1] == '/') {
                        m_pos += 2;
                        closed = true;
                        break;
                    }
                    // Newlines inside the comment must be counted here, or later errors would name
                    // lines that are too low.
                    if (m_text[m_pos] == '\n') {
                        ++m_line;
                    }
                    ++m_pos;
                }
                if (!closed) {
                    m_unterminatedComment = true;
                }
            } else {
                break;
            }
        }
    }

    // A shader body between "{%" and "%}", kept verbatim.
    bool ReadRaw() {
        const int startLine = m_line;
        m_pos += 2;
        // The first "%}" ends the body, even inside a comment or string of the shader code, so a
        // body cannot contain that pair.
        const std::size_t end = m_text.find("%}", m_pos);
        if (end == std::string::npos) {
            return Fail("shader body not closed with '%}'", startLine);
        }
        m_token.kind = TokenKind::Raw;
        m_token.text = m_text.substr(m_pos, end - m_pos);
        m_token.line = startLine;
        for (char c : m_token.text) {
            if (c == '\n') {
                ++m_line;
            }
        }
        m_pos = end + 2;
        return true;
    }

    // Reads one number, or true or false as 1 or 0, in both float and int form, and moves past it.
    // exact, when given, receives the double before any narrowing, which lets CheckValue detect
    // what the narrower forms would hide.
    bool ParseNumber(float& value, std::int32_t& intValue, double* exact = nullptr) {
        if (IsWord("true") || IsWord("false")) {
            value = IsWord("true") ? 1.0f : 0.0f;
            intValue = IsWord("true") ? 1 : 0;
            if (exact) {
                *exact = value;
            }
            return Advance();
        }
        if (m_token.kind != TokenKind::Number) {
            return Fail("expected a number, found '" + Describe() + "'");
        }
        const char* text = m_token.text.c_str();
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old value
        // would make a good number look bad.
        errno = 0;
        std::string digits = m_token.text;
        // strtod does not know the 'f' suffix and would stop in front of it. Only one is removed,
        // so 1.0ff still fails.
        if (!digits.empty() && (digits.back() == 'f' || digits.back() == 'F')) {
            digits.pop_back();
        }
        const double parsed = std::strtod(digits.c_str(), &end);
        // The number has to use up the entire token: for 3abc, end stops at 'a' and the token is
        // refused. ERANGE catches values too large even for a double, such as 1e999.
        if (end == digits.c_str() || *end != 0 || errno == ERANGE) {
            return Fail(std::string("malformed number '") + text + "'");
        }
        value = static_cast<float>(parsed);
        if (exact) {
            *exact = parsed;
        }
        // Converting a double outside the int range is undefined, hence the test first. Out of
        // range gives 0, and fractions are cut off, so 2.9 gives 2; callers that care must check
        // for themselves.
        intValue = parsed >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
                           parsed <= static_cast<double>(std::numeric_limits<std::int32_t>::max())
                       ? static_cast<std::int32_t>(parsed)
                       : 0;
        return Advance();
    }

    // The block is optional: without a '<' nothing is consumed and the list stays as it was. An
    // entry is a type, a name, '=', a value and ';', as in float3 tint = {1, 0.5, 0};.
    bool ParseAnnotations(std::vector<EffectAnnotation>& annotations) {
        if (!IsSymbol('<')) {
            return true;
        }
        if (!Advance()) {
            return false;
        }
        while (!IsSymbol('>')) {
            // Gives a clearer message than the type check below, which would otherwise trip over
            // the end of the file.
            if (m_token.kind == TokenKind::End) {
                return Fail("annotation block not closed with '>'");
            }
            EffectAnnotation annotation;
            annotation.line = m_token.line;
            const TypeName* type =
                m_token.kind == TokenKind::Identifier ? FindType(m_token.text) : nullptr;
            // rows != 1 shuts out float4x4, so an annotation holds at most 4 numbers.
            if (!type || type->type == EffectValueType::Texture || type->rows != 1) {
                return Fail("expected an annotation type (bool, int, float..float4, string), "
                            "found '" +
                            Describe() + "'");
            }
            annotation.type = type->type;
            if (!Advance() || !ExpectIdentifier(annotation.name, "an annotation name") ||
                !Expect('=')) {
                return false;
            }
            if (annotation.type == EffectValueType::String) {
                if (m_token.kind != TokenKind::String) {
                    return Fail("annotation '" + annotation.name + "' needs a quoted string");
                }
                annotation.text = m_token.text;
                if (!Advance()) {
                    return false;
                }
            } else if (!ParseValues(type->type, type->columns, annotation.floats, annotation.ints,
                                    annotation.name)) {
                return false;
            }
            if (!Expect(';')) {
                return false;
            }
            // Names must be unique within one block only; the same name may appear on another
            // parameter, technique or pass.
            for (const EffectAnnotation& other : annotations) {
                if (other.name == annotation.name) {
                    return Fail("annotation '" + annotation.name + "' given twice",
                                annotation.line);
                }
            }
            annotations.push_back(std::move(annotation));
        }
        return Advance();
    }

    // A number the declared type cannot hold would become something else without a word: a
    // float infinity, an int 0 or truncated, a bool that is neither.
    bool CheckValue(EffectValueType type, double parsed, const std::string& text,
                    const std::string& name, int line) {
        // Works on the double, so 3.5 is seen as not whole before the int form cuts it to 3. A
        // value written as 2.0 counts as whole.
        const bool whole = parsed == std::floor(parsed);
        const bool intRange =
            parsed >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
            parsed <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
        switch (type) {
            case EffectValueType::Float:
                // strtod accepts numbers such as 1e39, which fit a double but lie beyond the float
                // maximum of about 3.4e38.
                if (!std::isfinite(static_cast<float>(parsed))) {
                    return Fail("'" + text + "' is out of the range of a float ('" + name + "')",
                                line);
                }
                break;
            case EffectValueType::Int:
                if (!whole || !intRange) {
                    return Fail("'" + text + "' is not a whole number in the range of an int ('" +
                                    name + "')",
                                line);
                }
                break;
            case EffectValueType::Bool:
                if (parsed != 0.0 && parsed != 1.0) {
                    return Fail("'" + text + "' is not a bool (true, false, 1 or 0) ('" + name +
                                    "')",
                                line);
                }
                break;
            default:
                break;
        }
        return true;
    }

    bool ParseTypedNumber(EffectValueType type, const std::string& name, float& value,
                          std::int32_t& intValue) {
        // Line and text are saved first, because ParseNumber moves on to the next token before
        // CheckValue may need them for its message.
        const int line = m_token.line;
        const std::string text = m_token.text;
        double parsed = 0.0;
        return ParseNumber(value, intValue, &parsed) && CheckValue(type, parsed, text, name, line);
    }

    // A single number or a brace list of exactly count numbers (count 1: either form), each one
    // that the type can hold.
    bool ParseValues(EffectValueType type, std::uint32_t count, std::vector<float>& floats,
                     std::vector<std::int32_t>& ints, const std::string& name) {
        // The two lists are refilled in step, so that floats[i] and ints[i] are the same written
        // value.
        floats.clear();
        ints.clear();
        const int line = m_token.line;
        if (IsSymbol('{')) {
            if (!Advance()) {
                return false;
            }
            // The list is flat, so a nested '{' fails as "expected a number", and so does the end
            // of the file, which is why no separate end check is needed. A comma before the
            // closing '}' is accepted.
            while (!IsSymbol('}')) {
                float value = 0;
                std::int32_t intValue = 0;
                if (!ParseTypedNumber(type, name, value, intValue)) {
                    return false;
                }
                // Checked before storing, so a long list stops at the first surplus value and the
                // vectors never grow past count.
                if (floats.size() >= count) {
                    return Fail("too many values for '" + name + "' (it holds " +
                                    std::to_string(count) + ")",
                                line);
                }
                floats.push_back(value);
                ints.push_back(intValue);
                if (IsSymbol(',')) {
                    if (!Advance()) {
                        return false;
                    }
                } else if (!IsSymbol('}')) {
                    return Fail("expected ',' or '}' in the values of '" + name + "'");
                }
            }
            if (!Advance()) {
                return false;
            }
        } else {
            float value = 0;
            std::int32_t intValue = 0;
            if (!ParseTypedNumber(type, name, value, intValue)) {
                return false;
            }
            floats.push_back(value);
            ints.push_back(intValue);
        }
        // For a type of several values, neither a short list nor a bare number will do: float3
        // with {1, 2} reports that it needs 3 values and 2 were given.
        if (count > 1 && floats.size() != count) {
            return Fail("'" + name + "' needs " + std::to_string(count) + " values, " +
                            std::to_string(floats.size()) + " given",
                        line);
        }
        return true;
    }

    // Reads one entry of the form name = value; for both sampler blocks and passes; the table
    // passed in decides which names are known, and blockKind only words the error. Entries are
    // appended in file order, with repeats kept.
    bool ParseState(const StateName* table, std::size_t tableSize, const char* blockKind,
                    std::vector<EffectState>& states) {
        const StateName* found = nullptr;
        for (std::size_t i = 0; i < tableSize; ++i) {
            if (m_token.kind == TokenKind::Identifier && m_token.text == table[i].name) {
                found = &table[i];
            }
        }
        if (!found) {
            return Fail("unknown " + std::string(blockKind) + " state '" + Describe() + "'");
        }
        EffectState state;
        state.state = found->state;
        state.line = m_token.line;
        if (!Advance() || !Expect('=')) {
            return false;
        }
        const NamedValue* named = nullptr;
        // A word is looked up in the table for the state's kind. Anything else is read as a whole
        // number and stored as the raw value, without being compared with that table.
        if (m_token.kind == TokenKind::Identifier) {
            switch (found->kind) {
                case ValueKind::Bool:
                    named = FindValue(kBoolValues, m_token.text);
                    break;
                case ValueKind::Blend:
                    named = FindValue(kBlendValues, m_token.text);
                    break;
                case ValueKind::BlendOp:
                    named = FindValue(kBlendOpValues, m_token.text);
                    break;
                case ValueKind::Cull:
                    named = FindValue(kCullValues, m_token.text);
                    break;
                case ValueKind::Fill:
                    named = FindValue(kFillValues, m_token.text);
                    break;
                case ValueKind::Compare:
                    named = FindValue(kCompareValues, m_token.text);
                    break;
                case ValueKind::Filter:
                    named = FindValue(kFilterValues, m_token.text);
                    break;
                case ValueKind::Address:
                    named = FindValue(kAddressValues, m_token.text);
                    break;
                // No words exist for these states, so named stays null and the check below reports
                // the identifier.
                case ValueKind::Number:
                    break;
            }
            if (!named) {
                return Fail("'" + m_token.text + "' is not a value of " + found->name);
            }
            state.value = named->value;
            if (!Advance()) {
                return false;
            }
        } else {
            float value = 0;
            std::int32_t intValue = 0;
            if (!ParseTypedNumber(EffectValueType::Int, found->name, value, intValue)) {
                return false;
            }
            // Converted to unsigned, -1 would turn into 4294967295.
            if (intValue < 0) {
                return Fail(std::string("negative value for ") + found->name, state.line);
            }
            state.value = static_cast<std::uint32_t>(intValue);
        }
        states.push_back(state);
        return Expect(';');
    }

    // Reads type, name, then optionally an array size, annotations, a default and a sampler block,
    // in that order, and a final ';'. The parameter joins out.parameters only when all of it has
    // been accepted.
    bool ParseParameter(EffectSource& out) {
        EffectParameterSource parameter;
        parameter.line = m_token.line;
        // Not tested for null, because Parse calls this method only after FindType has recognised
        // the same token.
        const TypeName* type = FindType(m_token.text);
        if (type->type == EffectValueType::String) {
            return Fail("string parameters are not supported; use an annotation");
        }
        parameter.type = type->type;
        parameter.rows = type->rows;
        parameter.columns = type->columns;
        if (!Advance() || !ExpectIdentifier(parameter.name, "a parameter name")) {
            return false;
        }
        // GLSL reserves names that begin with "gl_". Names shorter than the prefix simply compare
        // as different.
        if (parameter.name.compare(0, 3, "kvt") == 0 || parameter.name.compare(0, 3, "gl_") == 0) {
            return Fail("parameter names may not start with 'kvt' or 'gl_'", parameter.line);
        }
        if (IsSymbol('[')) {
            if (!Advance()) {
                return false;
            }
            float count = 0;
            std::int32_t intCount = 0;
            const int line = m_token.line;
            if (!ParseNumber(count, intCount)) {
                return false;
            }
            // Comparing the int form with the float form rejects fractions: 2.5 gives 2, which
            // differs. A huge count such as 1e10 has become 0 in ParseNumber and fails the lower
            // bound.
            if (intCount < 1 || static_cast<float>(intCount) != count ||
                static_cast<std::uint32_t>(intCount) > kMaxElements) {
                return Fail("array size of '" + parameter.name + "' must be 1 to " +
                                std::to_string(kMaxElements),
                            line);
            }
            if (parameter.type == EffectValueType::Texture) {
                return Fail("texture arrays are not supported", line);
            }
            parameter.elements = static_cast<std::uint32_t>(intCount);
            if (!Expect(']')) {
                return false;
            }
        }
        if (!ParseAnnotations(parameter.annotations)) {
            return false;
        }
        // Zero elements means the parameter is not an array and counts as one. float4x4 m[3] gives
        // 4 * 4 * 3 = 48 values; the largest possible count is 4 * 4 * 256 = 4096, so the product
        // cannot overflow.
        const std::uint32_t count =
            parameter.rows * parameter.columns * (parameter.elements ? parameter.elements : 1);
        // Without a '=' the parameter keeps these zeros, so defaults has count entries either way.
        parameter.defaults.assign(count, 0.0f);
        if (IsSymbol('=')) {
            if (parameter.type == EffectValueType::Texture) {
                return Fail("a texture has no default value");
            }
            if (!Advance()) {
                return false;
            }
            std::vector<float> floats;
            std::vector<std::int32_t> ints;
            if (!ParseValues(parameter.type, count, floats, ints, parameter.name)) {
                return false;
            }
            if (count > 1 && floats.size() == 1) {
                floats.assign(count, floats[0]);
            }
            // Defaults are kept as floats for all types. Int and Bool take the int form, so true
            // is stored as 1.
            for (std::size_t i = 0; i < floats.size(); ++i) {
                parameter.defaults[i] = parameter.type == EffectValueType::Float
                                            ? floats[i]
                                            : static_cast<float>(ints[i]);
            }
        }
        if (IsSymbol('{')) {
            if (parameter.type != EffectValueType::Texture) {
                return Fail("only textures have a sampler block");
            }
            if (!Advance()) {
                return false;
            }
            while (!IsSymbol('}')) {
                if (m_token.kind == TokenKind::End) {
                    return Fail("sampler block not closed with '}'");
                }
                if (!ParseState(kSamplerStates, std::size(kSamplerStates), "sampler",
                                parameter.samplerStates)) {
                    return false;
                }
            }
            if (!Advance()) {
                return false;
            }
        }
        if (!Expect(';')) {
            return false;
        }
        // Reports the line of the second declaration and mentions the first one in the text.
        for (const EffectParameterSource& other : out.parameters) {
            if (other.name == parameter.name) {
                return Fail("parameter '" + parameter.name + "' declared twice (first on line " +
                                std::to_string(other.line) + ")",
                            parameter.line);
            }
        }
        out.parameters.push_back(std::move(parameter));
        return true;
    }

    // The form is the stage word, a name and a raw body. The name and the body may stand on
    // different lines, so line and bodyLine are kept apart.
    bool ParseShader(EffectSource& out) {
        EffectShaderSource shader;
        shader.line = m_token.line;
        shader.stage = IsWord("vertexshader") ? EffectShaderSource::Stage::Vertex
                                              : EffectShaderSource::Stage::Pixel;
        if (!Advance() || !ExpectIdentifier(shader.name, "a shader name")) {
            return false;
        }
        if (m_token.kind != TokenKind::Raw) {
            return Fail("expected the shader body in '{%' ... '%}'");
        }
        shader.body = m_token.text;
        // The body begins right after "{%", so its first line is this line of the file, which
        // allows a position inside the body to be mapped back to the file.
        shader.bodyLine = m_token.line;
        if (!Advance()) {
            return false;
        }
        // Both stages share one set of names, so a vertex and a pixel shader cannot be called the
        // same. CheckReferences therefore finds at most one match for a name.
        for (const EffectShaderSource& other : out.shaders) {
            if (other.name == shader.name) {
                return Fail("shader '" + shader.name + "' defined twice", shader.line);
            }
        }
        out.shaders.push_back(std::move(shader));
        return true;
    }

    // Called with m_token on the word "pass". Shader names are only stored here; whether they
    // exist is settled by CheckReferences.
    bool ParsePass(EffectTechniqueSource& technique) {
        EffectPassSource pass;
        pass.line = m_token.line;
        if (!Advance() || !ExpectIdentifier(pass.name, "a pass name") ||
            !ParseAnnotations(pass.annotations) || !Expect('{')) {
            return false;
        }
        while (!IsSymbol('}')) {
            if (m_token.kind == TokenKind::End) {
                return Fail("pass '" + pass.name + "' not closed with '}'");
            }
            if (IsWord("VertexShader") || IsWord("PixelShader")) {
                // The target is chosen before Advance, since the word that decides it is gone
                // afterwards.
                std::string& target = IsWord("VertexShader") ? pass.vertexShader : pass.pixelShader;
                if (!Advance() || !Expect('=') || !ExpectIdentifier(target, "a shader name") ||
                    !Expect(';')) {
                    return false;
                }
            } else if (!ParseState(kRenderStates, std::size(kRenderStates), "render",
                                   pass.renderStates)) {
                return false;
            }
        }
        // Identifiers are never empty, so an empty string here means that the entry was not given.
        // Both stages are required in each pass.
        if (pass.vertexShader.empty() || pass.pixelShader.empty()) {
            return Fail("pass '" + pass.name + "' needs a VertexShader and a PixelShader",
                        pass.line);
        }
        technique.passes.push_back(std::move(pass));
        return Advance();
    }

    bool ParseTechnique(EffectSource& out) {
        EffectTechniqueSource technique;
        technique.line = m_token.line;
        if (!Advance() || !ExpectIdentifier(technique.name, "a technique name") ||
            !ParseAnnotations(technique.annotations) || !Expect('{')) {
            return false;
        }
        // The end of the file is neither '}' nor "pass", so an unclosed technique stops here with
        // an error and the loop cannot run on.
        while (!IsSymbol('}')) {
            if (!IsWord("pass")) {
                return Fail("expected 'pass' or '}' in technique '" + technique.name +
                            "', found '" + Describe() + "'");
            }
            if (!ParsePass(technique)) {
                return false;
            }
        }
        if (technique.passes.empty()) {
            return Fail("technique '" + technique.name + "' has no pass", technique.line);
        }
        for (const EffectTechniqueSource& other : out.techniques) {
            if (other.name == technique.name) {
                return Fail("technique '" + technique.name + "' defined twice", technique.line);
            }
        }
        out.techniques.push_back(std::move(technique));
        return Advance();
    }

    // Checks both shader names of each pass against the shaders found: the name must exist and its
    // stage must fit the entry that uses it. Errors point at the pass, where the name was written,
    // and not at the shader.
    bool CheckReferences(const EffectSource& out) {
        for (const EffectTechniqueSource& technique : out.techniques) {
            for (const EffectPassSource& pass : technique.passes) {
                for (int which = 0; which < 2; ++which) {
                    const std::string& name = which == 0 ? pass.vertexShader : pass.pixelShader;
                    const auto stage = which == 0 ? EffectShaderSource::Stage::Vertex
                                                  : EffectShaderSource::Stage::Pixel;
                    bool found = false;
                    for (const EffectShaderSource& shader : out.shaders) {
                        if (shader.name == name) {
                            if (shader.stage != stage) {
                                return Fail("shader '" + name + "' is not a " +
                                                (which == 0 ? "vertex" : "pixel") + " shader",
                                            pass.line);
                            }
                            found = true;
                        }
                    }
                    if (!found) {
                        return Fail("pass '" + pass.name + "' names the unknown shader '" + name +
                                        "'",
                                    pass.line);
                    }
                }
            }
        }
        return true;
    }

    const std::string& m_text;
    const std::string& m_sourceName;
    // Index of the first character not yet read; the current token lies before it.
    std::size_t m_pos = 0;
    int m_line = 1;
    // Line where the latest block comment opened. It is used only when m_unterminatedComment is
    // set.
    int m_commentLine = 0;
    bool m_unterminatedComment = false;
    Token m_token;
    std::string m_error;
};

} // namespace

// Whatever out held before is discarded. On failure it is emptied again, so callers never see half
// an effect, and error says why; on success error is cleared.
bool ParseEffectSource(const std::string& text, const std::string& sourceName, EffectSource& out,
                       std::string& error) {
    out = EffectSource{};
    Parser parser(text, sourceName);
    if (!parser.Parse(out)) {
        error = parser.GetError();
        out = EffectSource{};
        return false;
    }
    error.clear();
    return true;
}

// Gives the type of a single element, so for an array the caller has to add the size itself. The
// result is a string literal and must not be freed.
const char* GlslTypeName(const EffectParameterSource& parameter) {
    switch (parameter.type) {
        case EffectValueType::Bool:
            return "bool";
        case EffectValueType::Int:
            return "int";
        case EffectValueType::Texture:
            return "sampler2D";
        case EffectValueType::String:
            return "int";
        case EffectValueType::Float:
            break;
    }
    // float4x4 is the one entry in kTypes with 4 rows, and it also has 4 columns, so this test
    // must come before the switch or it would be named "vec4".
    if (parameter.rows == 4) {
        return "mat4";
    }
    switch (parameter.columns) {
        case 2:
            return "vec2";
        case 3:
            return "vec3";
        case 4:
            return "vec4";
        default:
            return "float";
    }
}

} // namespace Platform
