/*
 * Screens a saved-state blob before the framework parses it, then cleans the parsed tree before it
 * replaces the parameters. isReadableBlob checks the eight-byte header and passes the text, cut at
 * its first zero byte, to isPlainXml, which checks the UTF-8 and then runs Checker. Checker is a
 * single-pass recursive-descent recogniser: it only advances a position through the text and
 * builds nothing. Only after that does read call the framework's XML reader. It then rewrites each
 * matching child's value through leadingNumberOf and appends a child holding the current value for
 * each parameter the state leaves out.
 */
#include "SavedStateReader.h"

#include "Parameters.h"

#include <cstring>

namespace
{
bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Only ASCII letters can start a name, so a tag or attribute name with any other letter fails the
// check.
bool isNameStart (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }

bool isNameChar (char c) { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

/** A recursive-descent check over the text, one pass, nesting bounded. */
class Checker
{
public:
    explicit Checker (std::string_view textToCheck)
        : text (textToCheck)
    {}

    bool document()
    {
        skipSpace();

        // A declaration is only accepted at the very start, after optional space.
        if (startsWith ("<?xml"))
        {
            const auto end = text.find ("?>", position);
            // The declaration must end with ?> and contain no '<' after its own opening, so an
            // unclosed declaration cannot swallow the root.
            if (end == std::string_view::npos ||
                text.substr (position, end - position).find ('<', 1) != std::string_view::npos)
                return false;
            position = end + 2;
        }

        // Exactly one root element, optionally preceded by comments.
        if (! skipSpaceAndComments() || atEnd() || text[position] != '<' || ! element (0))
            return false;

        // Only space and comments may follow the root; trailing text or a second element fails.
        return skipSpaceAndComments() && atEnd();
    }

private:
    bool atEnd() const { return position >= text.size(); }
    bool startsWith (std::string_view prefix) const
    {
        return text.substr (position, prefix.size()) == prefix;
    }

    bool skipSpace()
    {
        const auto start = position;
        while (! atEnd() && isSpace (text[position]))
            ++position;
        // Reports whether anything was skipped, so element() can require a space before each
        // attribute.
        return position != start;
    }

    bool skipSpaceAndComments()
    {
        for (;;)
        {
            skipSpace();
            if (! startsWith ("<!--"))
                return true;
            // A comment that never closes fails instead of consuming the rest of the text.
            if (! skipPast ("-->"))
                return false;
        }
    }

    bool skipPast (std::string_view terminator)
    {
        const auto end = text.find (terminator, position);
        if (end == std::string_view::npos)
            return false;
        position = end + terminator.size();
        return true;
    }

    std::string_view name()
    {
        const auto start = position;
        // An empty view means no name, and every caller treats it as failure.
        if (atEnd() || ! isNameStart (text[position]))
            return {};
        while (! atEnd() && isNameChar (text[position]))
            ++position;
        return text.substr (start, position - start);
    }

    /** At '&': one of the five standard entities or a character reference to a Unicode character. */
    bool reference()
    {
        ++position;

        if (startsWith ("#"))
        {
            ++position;
            const bool hex = startsWith ("x");
            position += hex ? 1 : 0;

            long code = 0;
            int digits = 0;
            for (; ! atEnd() && text[position] != ';'; ++position, ++digits)
            {
                const int value =
                    juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) text[position]);
                // Hex digits are refused in decimal references, and a ninth digit fails; for
                // example, "&#65;" reads 6 and then 5 and gives 65.
                if (value < 0 || (! hex && value > 9) || digits >= 8)
                    return false;
                code = code * (hex ? 16 : 10) + value;
            }

            const bool surrogate = code >= 0xd800 && code <= 0xdfff;
            // Rejects an empty reference, zero, codes above the Unicode range, surrogates, and a
            // reference with no ';' before the end.
            if (atEnd() || digits == 0 || code == 0 || code > 0x10ffff || surrogate)
                return false;
            ++position;
            return true;
        }

        // Entity names are matched case-sensitively, so "&AMP;" fails.
        for (const std::string_view entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (startsWith (entity))
            {
                position += entity.size();
                return true;
            }

        return false;
    }

    bool attributeValue()
    {
        if (atEnd() || (text[position] != '"' && text[position] != '\''))
            return false;

        const char quote = text[position++];
        while (! atEnd() && text[position] != quote)
        {
            // A raw '<' inside an attribute value is not well-formed.
            if (text[position] == '<')
                return false;
            if (text[position] == '&')
            {
                if (! reference())
                    return false;
                continue;
            }
            ++position;
        }

        if (atEnd())
            return false;
        ++position;
        return true;
    }

    /** At '<' of a start tag. */
    bool element (int depth)
    {
        // The root has depth 0, so nesting deeper than maxDepth levels fails before recursion can
        // grow further.
        if (depth >= SavedStateReader::maxDepth)
            return false;

        ++position;
        const auto tag = name();
        if (tag.empty())
            return false;

        for (;;)
        {
            // Remembering whether space came first makes '<a b="1"c="2">' fail: each attribute
            // must follow whitespace.
            const bool spaced = skipSpace();
            if (atEnd())
                return false;
            if (startsWith ("/>"))
            {
                position += 2;
                return true;
            }
            if (text[position] == '>')
            {
                ++position;
                break;
            }
            if (! spaced || name().empty())
                return false;
            skipSpace();
            if (atEnd() || text[position] != '=')
                return false;
            ++position;
            skipSpace();
            if (! attributeValue())
                return false;
        }

        // Element content: text, references, the closing tag, comments, CDATA, or child elements
        // checked one level deeper.
        while (! atEnd())
        {
            const char c = text[position];

            if (c == '&')
            {
                if (! reference())
                    return false;
            }
            else if (c != '<')
            {
                ++position;
            }
            else if (startsWith ("</"))
            {
                position += 2;
                // The end tag must repeat the start tag's name exactly.
                if (name() != tag)
                    return false;
                skipSpace();
                if (atEnd() || text[position] != '>')
                    return false;
                ++position;
                return true;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast ("]]>"))
                    return false;
            }
            else if (! element (depth + 1))
            {
                return false;
            }
        }

        // The text ran out before the end tag.
        return false;
    }

    std::string_view text;
    size_t position = 0;
};
} // namespace

//==============================================================================
juce::ValueTree SavedStateReader::read (const void* data, int sizeInBytes,
                                        const juce::AudioProcessorValueTreeState& parameters)
{
    if (! isReadableBlob (data, sizeInBytes))
        return {};

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    // The root must carry the tree's type, so a state saved by anything else is ignored.
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return {};

    auto newState = juce::ValueTree::fromXml (*xml);
    static const juce::Identifier idProperty ("id"), valueProperty ("value"), parameterType ("PARAM");

    for (const auto& definition : params::all)
    {
        // The current value serves both as the fallback for an unreadable stored number and as the
        // value of a child the state leaves out.
        const float currentValue = parameters.getRawParameterValue (definition.id)->load();
        bool found = false;

        // Every child with this id is rewritten, duplicates included.
        for (auto child : newState)
        {
            if (child[idProperty].toString() != definition.id)
                continue;

            found = true;

            // Stored values reach the parameter as numbers read here; the framework's
            // own reading overflows on long exponents, and "nan" or "inf" would make
            // the parameter a non-number, which keeps the current value instead.
            if (child.hasProperty (valueProperty))
            {
                // For example, "12.34 ms" stores 12.34, "abc" stores 0, and "nan" or "inf" store
                // the current value.
                const double stored = leadingNumberOf (child[valueProperty].toString());
                child.setProperty (valueProperty, std::isfinite (stored) ? stored : (double) currentValue,
                                   nullptr);
            }
        }

        // Given no child for a parameter, the framework appends one without a value
        // and so resets the parameter to its default; an older or partial state
        // should leave it as the user had it.
        if (! found)
            newState.appendChild (juce::ValueTree (parameterType, { { idProperty, definition.id },
                                                                    { valueProperty, currentValue } }),
                                  nullptr);
    }

    return newState;
}

bool SavedStateReader::isReadableBlob (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    constexpr int headerBytes = 8;

    // A blob must be longer than its header; the declared length must also be positive.
    if (data == nullptr || sizeInBytes <= headerBytes)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    // Bytes 4 to 7 hold the text length, little-endian.
    const auto declaredLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (juce::ByteOrder::littleEndianInt (bytes) != magic || declaredLength <= 0)
        return false;

    // The text ends at the first zero byte, as the framework reads it.
    const int textLength = std::min (declaredLength, sizeInBytes - headerBytes);
    // strnlen never scans past the smaller of the declared and the actual size; for example, 20
    // bytes declaring 100 scan only 12.
    return isPlainXml (
        std::string_view (bytes + headerBytes, strnlen (bytes + headerBytes, (size_t) textLength)));
}

bool SavedStateReader::isPlainXml (std::string_view text)
{
    // The UTF-8 is checked first because Checker works on single bytes.
    if (! juce::CharPointer_UTF8::isValidString (text.data(), static_cast<int> (text.size())))
        return false;

    return Checker (text).document();
}

double SavedStateReader::leadingNumberOf (const juce::String& storedText)
{
    const auto text = storedText.trimStart().toStdString();
    auto isDigit = [&] (size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };

    size_t i = 0;
    std::string number;
    // At most one leading sign.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        number += text[i++];

    size_t digits = 0;
    for (; isDigit (i); ++i, ++digits)
        number += text[i];
    if (i < text.size() && text[i] == '.')
        for (number += text[i++]; isDigit (i); ++i, ++digits)
            number += text[i];

    // Without digits, "." or "-" give 0, while "nan" or "-inf" (the sign is already consumed) give
    // NaN.
    if (digits == 0)
    {
        const auto rest = juce::String (text.substr (i)).toLowerCase();
        return rest.startsWith ("nan") || rest.startsWith ("inf") ? std::numeric_limits<double>::quiet_NaN()
                                                                  : 0.0;
    }

    // The exponent is appended only if it ends in a digit, so "1e" and "1e+" read as 1.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        std::string exponent = "e";
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];

        // Leading zeros carry no size: "e0000002" is "e2".
        while (isDigit (j) && text[j] == '0' && isDigit (j + 1))
            ++j;

        // Digits past maxExponentDigits are consumed but dropped; "1e1234567" becomes "1e12345",
        // which strtod returns as infinity, and read then keeps the current value.
        for (int exponentDigits = 0; isDigit (j); ++j, ++exponentDigits)
            if (exponentDigits < maxExponentDigits)
                exponent += text[j];
        if (exponent.back() >= '0' && exponent.back() <= '9')
            number += exponent;
    }

    // The rebuilt string holds only a sign, digits, a point and a capped exponent.
    return std::strtod (number.c_str(), nullptr);
}
