#pragma once

#include <string_view>

/** Decides whether the text of a saved state is safe to hand to the framework's
    XML reader. That reader crashes or never returns on some malformed input
    (malformed UTF-8, character references outside Unicode, processing
    instructions inside elements, unknown entities, very deep nesting), so a
    state is only read when its text is well-formed XML of the plain kind the
    plug-in writes: an optional XML declaration, comments, one root element
    with quoted attributes, text, CDATA and the five standard entities or
    numeric character references. No DOCTYPE and no other processing
    instruction. Anything else is ignored like any other bad state.
*/
class StateXmlValidator
{
public:
    static bool accepts (std::string_view text);

    static constexpr int maxDepth = 16;
};
