/*
 * Writes the LV2 bundle's Turtle as strings: the manifest names the plug-in and window binaries,
 * and the description writes every port from the lv2_ports layout and the params table. Ports go
 * out in index order: four audio ports, then one input control per parameter, then the output
 * controls from outputPorts, then the atom control port. Each port is joined to the next by "
 * ,\n", and " ." ends the list. The learner's scale points are built in a local that outlives
 * outputPorts' result, which holds c_str pointers into them. The window's block then asks for a
 * float notification of each output port.
 */
#include "Lv2Turtle.h"

#include "Lv2Ports.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace lv2_turtle
{
namespace
{
/** A Turtle decimal, never an integer literal: hosts read ranges as floats. */
std::string decimal (float value)
{
    // One decimal place: -80 becomes "-80.0", and any finer value is rounded to tenths.
    char text[32];
    std::snprintf (text, sizeof (text), "%.1f", static_cast<double> (value));
    return text;
}

// Escapes only double quotes and backslashes: a"b becomes "a\"b", wrapped in quotes.
std::string quoted (const std::string& text)
{
    std::string result = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + "\"";
}

// Matches the unit suffix with its leading space. Any other unit throws, so a table entry with a
// new unit stops the description instead of writing a port without a unit.
const char* unitFor (const ParameterDefinition& parameter)
{
    const std::string unit = parameter.unit;
    if (unit == " dB")
        return "units:db";
    if (unit == " ms")
        return "units:ms";
    throw std::invalid_argument (std::string ("no LV2 unit for the parameter ") + parameter.id);
}

// One output control port's Turtle fields. The pointer fields must stay valid while the vector
// holding them is used.
struct OutputPort
{
    std::uint32_t index;
    const char* symbol;
    const char* name;
    float minimum, maximum, defaultValue;
    const char* unit;        // or nullptr
    const char* properties;  // lv2:portProperty values beside connectionOptional, or nullptr
    const char* scalePoints; // or nullptr
};

// Each verdict becomes one scale point whose value is the learnerState port's float cast to int.
// Suggested comes first with a fixed label and no leading separator; the others take
// NoiseFloorAnalysis's reason text, escaped.
std::string scalePointsForLearner()
{
    std::ostringstream points;
    using Verdict = NoiseFloorAnalysis::Verdict;
    const Verdict verdicts[] = { Verdict::suggested,    Verdict::tooShort,   Verdict::silent,
                                 Verdict::noClearFloor, Verdict::silentGaps, Verdict::shortPauses };
    for (const auto verdict : verdicts)
    {
        const std::string label =
            verdict == Verdict::suggested ? "threshold learnt" : NoiseFloorAnalysis::reasonFor (verdict);
        points << (verdict == Verdict::suggested ? "" : " ,\n\t\t\t") << "[ rdfs:label " << quoted (label)
               << " ; rdf:value " << static_cast<int> (lv2_ports::learnerStateFor (verdict)) << " ]";
    }
    return points.str();
}

// The symbol comes from the side's first letter and the name from the direction and side. True
// with "Left" gives in_l and "Input Left"; false with "Right" gives out_r and "Output Right".
void writeAudioPort (std::ostream& out, std::uint32_t index, bool input, const char* side)
{
    const std::string direction = input ? "Input" : "Output";
    std::string symbol = input ? "in_" : "out_";
    symbol += side[0] == 'L' ? "l" : "r";
    out << "\t\t[\n\t\t\ta lv2:AudioPort , lv2:" << direction << "Port ;\n"
        << "\t\t\tlv2:index " << index << " ;\n"
        << "\t\t\tlv2:symbol \"" << symbol << "\" ;\n"
        << "\t\t\tlv2:name \"" << direction << ' ' << side << "\"\n\t\t]";
}

void writeParameterPort (std::ostream& out, std::uint32_t index, const ParameterDefinition& parameter)
{
    // Counts the values on the params::step grid, both ends included. With a step of 1, a range of
    // -80 to 0 gives 80 + 1 = 81. lround absorbs float error such as 79.9999.
    const auto steps = std::lround ((parameter.maximum - parameter.minimum) / params::step) + 1;
    out << "\t\t[\n\t\t\ta lv2:ControlPort , lv2:InputPort ;\n"
        << "\t\t\tlv2:index " << index << " ;\n"
        << "\t\t\tlv2:symbol \"" << parameter.id << "\" ;\n"
        << "\t\t\tlv2:name \"" << parameter.name << "\" ;\n"
        << "\t\t\tlv2:default " << decimal (parameter.defaultValue) << " ;\n"
        << "\t\t\tlv2:minimum " << decimal (parameter.minimum) << " ;\n"
        << "\t\t\tlv2:maximum " << decimal (parameter.maximum) << " ;\n"
        << "\t\t\tunits:unit " << unitFor (parameter) << " ;\n"
        << "\t\t\tpprop:rangeSteps " << steps << " ;\n"
        << "\t\t\tlv2:portProperty lv2:connectionOptional\n\t\t]";
}

// Unit and scale points are written only when set. connectionOptional is always listed, with any
// extra properties after a comma.
void writeOutputPort (std::ostream& out, const OutputPort& port)
{
    out << "\t\t[\n\t\t\ta lv2:ControlPort , lv2:OutputPort ;\n"
        << "\t\t\tlv2:index " << port.index << " ;\n"
        << "\t\t\tlv2:symbol \"" << port.symbol << "\" ;\n"
        << "\t\t\tlv2:name \"" << port.name << "\" ;\n"
        << "\t\t\tlv2:default " << decimal (port.defaultValue) << " ;\n"
        << "\t\t\tlv2:minimum " << decimal (port.minimum) << " ;\n"
        << "\t\t\tlv2:maximum " << decimal (port.maximum) << " ;\n";
    if (port.unit != nullptr)
        out << "\t\t\tunits:unit " << port.unit << " ;\n";
    if (port.scalePoints != nullptr)
        out << "\t\t\tlv2:scalePoint " << port.scalePoints << " ;\n";
    out << "\t\t\tlv2:portProperty lv2:connectionOptional"
        << (port.properties != nullptr ? std::string (" , ") + port.properties : std::string()) << "\n\t\t]";
}

// Takes its index from lv2_ports::control, which follows the output controls, and carries the
// host's time:Position in an atom sequence.
void writeControlAtomPort (std::ostream& out)
{
    out << "\t\t[\n\t\t\ta lv2:InputPort , atom:AtomPort ;\n"
        << "\t\t\tatom:bufferType atom:Sequence ;\n"
        << "\t\t\tatom:supports time:Position ;\n"
        << "\t\t\tlv2:designation lv2:control ;\n"
        << "\t\t\tlv2:index " << lv2_ports::control << " ;\n"
        << "\t\t\tlv2:symbol \"control\" ;\n"
        << "\t\t\tlv2:name \"Control\" ;\n"
        << "\t\t\tlv2:portProperty lv2:connectionOptional\n\t\t]";
}

// Each entry takes its index from the lv2_ports output enum. learnerPoints is borrowed through
// c_str, so the caller must keep it alive while the vector is used; transportPoints is static for
// the same reason.
std::vector<OutputPort> outputPorts (const std::string& learnerPoints)
{
    using namespace lv2_ports;
    // The learnt threshold shares the threshold parameter's range and default, so a learnt value
    // fits that parameter.
    const auto& threshold = params::threshold;
    static const std::string transportPoints =
        "[ rdfs:label \"none\" ; rdf:value 0 ] ,\n\t\t\t[ rdfs:label \"stopped\" ; rdf:value 1 ] ,\n\t\t\t"
        "[ rdfs:label \"playing\" ; rdf:value 2 ]";
    return {
        { gainReduction, "gain_reduction", "Gain Reduction", 0.0f, 48.0f, 0.0f, "units:db", nullptr,
          nullptr },
        { learntThreshold, "learnt_threshold", "Learnt Threshold", threshold.minimum, threshold.maximum,
          threshold.defaultValue, "units:db", nullptr, nullptr },
        { learnerState, "learner_state", "Learnt Threshold State", 0.0f, 3.0f, 1.0f, nullptr,
          "lv2:integer , lv2:enumeration", learnerPoints.c_str() },
        { outputActive, "output_active", "Output Active", 0.0f, 1.0f, 0.0f, nullptr,
          "lv2:toggled , pprop:notOnGUI", nullptr },
        { transport, "transport", "Host Transport", 0.0f, 2.0f, 0.0f, nullptr,
          "lv2:integer , lv2:enumeration , pprop:notOnGUI", transportPoints.c_str() },
        { blocksRun, "blocks_run", "Blocks Run", 0.0f, static_cast<float> (blocksRunWrap - 1), 0.0f, nullptr,
          "lv2:integer , pprop:notOnGUI", nullptr },
    };
}

// The description's namespace prefixes; the manifest writes its own shorter set.
const char* const prefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                             "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
                             "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";
} // namespace

// The UI entry builds the same string from TORRIX_LV2_URI plus "#ui", so the two must agree.
std::string uiUri (const Identity& identity) { return identity.uri + "#ui"; }

// Points both the plug-in and the window subjects at the same description file, which holds the
// full data.
std::string manifest (const Identity& identity, const BundleFiles& files)
{
    std::ostringstream out;
    out << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
        << "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n"
        << "<" << identity.uri << ">\n\ta lv2:Plugin ;\n"
        << "\tlv2:binary <" << files.pluginBinary << "> ;\n"
        << "\trdfs:seeAlso <" << files.description << "> .\n\n"
        << "<" << uiUri (identity) << ">\n\ta ui:" << files.uiType << " ;\n"
        << "\tui:binary <" << files.uiBinary << "> ;\n"
        << "\trdfs:seeAlso <" << files.description << "> .\n";
    return out.str();
}

// Version 1.3 writes lv2:minorVersion 2 × (1 × 100 + 3) = 206, which is always even, with
// patchVersion as the micro version.
std::string description (const Identity& identity, const BundleFiles& files)
{
    std::ostringstream out;
    out << prefixes;

    // LV2 reads an odd minor version as a development build: ours is doubled.
    out << "<" << identity.uri << ">\n"
        << "\ta lv2:Plugin , lv2:GatePlugin , doap:Project ;\n"
        << "\tdoap:name " << quoted (identity.name) << " ;\n"
        << "\tdoap:license <" << identity.licenceUri << "> ;\n"
        << "\tdoap:maintainer [\n"
        << "\t\tfoaf:name " << quoted (identity.maker) << " ;\n"
        << "\t\tfoaf:homepage <" << identity.homepage << "> ;\n"
        << "\t\tfoaf:mbox <mailto:" << identity.email << ">\n\t] ;\n"
        << "\tlv2:minorVersion " << 2 * (identity.majorVersion * 100 + identity.minorVersion) << " ;\n"
        << "\tlv2:microVersion " << identity.patchVersion << " ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map ;\n"
        << "\tui:ui <" << uiUri (identity) << "> ;\n"
        << "\tlv2:port\n";

    writeAudioPort (out, lv2_ports::inputLeft, true, "Left");
    out << " ,\n";
    writeAudioPort (out, lv2_ports::inputRight, true, "Right");
    out << " ,\n";
    writeAudioPort (out, lv2_ports::outputLeft, false, "Left");
    out << " ,\n";
    writeAudioPort (out, lv2_ports::outputRight, false, "Right");

    // Parameter i takes index firstParameter + i, the mapping that lv2_ports::parameterAt
    // reverses.
    for (std::uint32_t i = 0; i < lv2_ports::numParameters; ++i)
    {
        out << " ,\n";
        writeParameterPort (out, lv2_ports::firstParameter + i, params::all[i]);
    }

    // Kept in a named local so the c_str pointers held in outputs stay valid until the function
    // returns.
    const auto learnerPoints = scalePointsForLearner();
    const auto outputs = outputPorts (learnerPoints);
    for (const auto& port : outputs)
    {
        out << " ,\n";
        writeOutputPort (out, port);
    }
    // The atom port closes the port list, and " ." ends the plug-in's statement.
    out << " ,\n";
    writeControlAtomPort (out);
    out << " .\n\n";

    // The window speaks to the plug-in only through its ports, so it works when
    // the two run in different instances or processes.
    out << "<" << uiUri (identity) << ">\n"
        << "\ta ui:" << files.uiType << " ;\n"
        << "\tlv2:requiredFeature ui:idleInterface , ui:parent ;\n"
        << "\tlv2:optionalFeature ui:resize , ui:noUserResize , ui:touch ;\n"
        << "\tlv2:extensionData ui:idleInterface";
    // Every output control port gets a float notification, which is how the window receives the
    // plug-in's values.
    for (const auto& port : outputs)
        out << " ;\n\tui:portNotification [\n\t\tui:plugin <" << identity.uri << "> ;\n"
            << "\t\tlv2:symbol \"" << port.symbol << "\" ;\n\t\tui:notifyType ui:floatProtocol\n\t]";
    out << " .\n";
    return out.str();
}
} // namespace lv2_turtle
