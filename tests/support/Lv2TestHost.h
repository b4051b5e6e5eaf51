/*
 * Loads the plug-in through lilv from the bundles under one directory and instantiates it with one
 * of five feature sets. It keeps one float per port, found by symbol, and one atom sequence buffer
 * shared by every atom port. Call order: construct, check isLoaded, then connectControlPorts,
 * which activates, then set, run and report. A transport position written by sendTransportPosition
 * lasts for exactly one run. saveState and restoreState move values in and out of the same port
 * floats through lilv's callbacks. A single URID table built by map serves the plug-in's features,
 * the atom forge and the state code.
 */
#pragma once

// TORRIX.lv2 loaded through lilv, as jalv, Ardour and Carla load it: ports found by
// symbol, features offered as a host chooses, optional ports connected or not.
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Lv2TestHost
{
public:
    /** What the host offers at instantiation. */
    enum class Features
    {
        none,                    // no features at all
        uridMapOnly,             // a URID map, no options
        optionsWithoutBlockSize, // options that name only the sample rate
        blockSizeAs8ByteInt,     // Audacity's: a 32-bit Int type with an 8-byte size
        full                     // map, bounded block length, options as jalv gives them
    };

    // If the URI names no plug-in in the loaded bundles, or instantiation fails, the constructor
    // returns early. instance then stays null, isLoaded reports false, and no other method may be
    // called.
    Lv2TestHost (const std::string& bundleParent, const std::string& uri, double sampleRate,
                 Features features = Features::full)
        : world (lilv_world_new(), &lilv_world_free)
    {
        auto* path = lilv_new_string (world.get(), bundleParent.c_str());
        // LV2_PATH is set to this one directory, so lilv searches only there for bundles.
        lilv_world_set_option (world.get(), LILV_OPTION_LV2_PATH, path);
        lilv_node_free (path);
        lilv_world_load_all (world.get());

        auto* uriNode = lilv_new_uri (world.get(), uri.c_str());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), uriNode);
        lilv_node_free (uriNode);
        if (plugin == nullptr)
            return;

        offer (features, sampleRate);
        // featureList.data() is a null-terminated array because offer pushes nullptr last.
        instance = lilv_plugin_instantiate (plugin, sampleRate, featureList.data());
        if (instance == nullptr)
            return;

        // There is a slot for every port, audio included. A port without a default in its range
        // starts at 0.
        controls.assign (lilv_plugin_get_num_ports (plugin), 0.0f);
        for (uint32_t i = 0; i < controls.size(); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            symbols[lilv_node_as_string (lilv_port_get_symbol (plugin, port))] = i;
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
            if (defaultValue != nullptr)
                controls[i] = lilv_node_as_float (defaultValue);
            lilv_node_free (defaultValue);
        }
        // symbols.at throws std::out_of_range if the bundle lacks any of these four symbols.
        audioPorts = { portIndex ("in_l"), portIndex ("in_r"), portIndex ("out_l"), portIndex ("out_r") };
        sequenceType = map (LV2_ATOM__Sequence);
        // The shared atom buffer starts as a valid empty sequence, so an atom port connected
        // before any transport message reads no events.
        clearControlSequence();
    }

    ~Lv2TestHost()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool isLoaded() const { return instance != nullptr; }

    // An unknown symbol throws std::out_of_range instead of returning an index.
    uint32_t portIndex (const std::string& symbol) const { return symbols.at (symbol); }

    /** Connects every control and atom port (as jalv does), or none of them (as a
        host that knows only audio ports, like PipeWire's filter-chain with no
        controls set). Then activates. */
    void connectControlPorts (bool connect)
    {
        // Ports that are neither control nor atom ports, such as the audio ports, are left for run
        // to connect. Activation comes last, so this must be called once before the first run.
        auto* control = lilv_new_uri (world.get(), LV2_CORE__ControlPort);
        auto* atom = lilv_new_uri (world.get(), LV2_ATOM__AtomPort);
        for (uint32_t i = 0; i < controls.size(); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            if (lilv_port_is_a (plugin, port, control))
                lilv_instance_connect_port (instance, i, connect ? &controls[i] : nullptr);
            else if (lilv_port_is_a (plugin, port, atom))
                lilv_instance_connect_port (instance, i, connect ? sequence.data() : nullptr);
        }
        lilv_node_free (control);
        lilv_node_free (atom);
        lilv_instance_activate (instance);
    }

    // A write reaches the plug-in at its next run, and only if control ports were connected.
    // report reads what the last run left there, which is how output ports are heard.
    void set (const std::string& symbol, float value) { controls[portIndex (symbol)] = value; }
    float report (const std::string& symbol) const { return controls[portIndex (symbol)]; }

    /** Runs one block: inputs and outputs may be the same buffers. */
    void run (const std::array<const float*, 2>& in, const std::array<float*, 2>& out, uint32_t numSamples)
    {
        // The audio ports are connected again on every run, so the caller may pass different
        // buffers from block to block.
        for (size_t c = 0; c < 2; ++c)
        {
            lilv_instance_connect_port (instance, audioPorts[c], const_cast<float*> (in[c]));
            lilv_instance_connect_port (instance, audioPorts[2 + c], out[c]);
        }
        lilv_instance_run (instance, numSamples);
        // Emptying the sequence after each run means a transport position is seen in one block
        // only.
        clearControlSequence();
    }

    /** A time:Position for the next run, as a host sends one when its transport moves. */
    void sendTransportPosition (float speed, bool withTempo)
    {
        // The forge writes into the 8192-byte sequence buffer, replacing its header. It writes one
        // event at frame 0: a time:Position object with a speed and, optionally, a tempo of 120
        // beats per minute. Each pop closes a frame and fixes the sizes of the sequence and the
        // object.
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &mapFeature);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (sequence.data()),
                                   sequence.size() * sizeof (sequence[0]));
        LV2_Atom_Forge_Frame sequenceFrame, objectFrame;
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &objectFrame, 0, map (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, map (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, speed);
        if (withTempo)
        {
            lv2_atom_forge_key (&forge, map (LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float (&forge, 120.0f);
        }
        lv2_atom_forge_pop (&forge, &objectFrame);
        lv2_atom_forge_pop (&forge, &sequenceFrame);
    }

    /** The plug-in's state as the host saves it in a session: its input control ports. */
    std::string saveState()
    {
        // lilv reads each port value through portValue, so the saved values come from controls,
        // not from the plug-in.
        auto* state = lilv_state_new_from_instance (plugin, instance, &mapFeature, nullptr, nullptr, nullptr,
                                                    nullptr, &Lv2TestHost::portValue, this, 0, nullptr);
        char* text = lilv_state_to_string (world.get(), &mapFeature, &unmapFeature, state,
                                           "urn:torrix:session", nullptr);
        // A null result from serialisation becomes an empty string.
        std::string saved = text != nullptr ? text : "";
        lilv_free (text);
        lilv_state_free (state);
        return saved;
    }

    /** Sets the ports from a saved state, as a host does when it opens a session. */
    bool restoreState (const std::string& saved)
    {
        // This returns false when the text cannot be parsed. Restored values go through
        // setPortValue into controls and reach the plug-in at the next run.
        auto* state = lilv_state_new_from_string (world.get(), &mapFeature, saved.c_str());
        if (state == nullptr)
            return false;
        lilv_state_restore (state, instance, &Lv2TestHost::setPortValue, this, 0, nullptr);
        lilv_state_free (state);
        return true;
    }

    LV2_URID map (const char* uri)
    {
        const auto found = uridsByUri.find (uri);
        if (found != uridsByUri.end())
            return found->second;
        // In C++17 the right side is evaluated before operator[] inserts the key. The first URI
        // mapped therefore gets 1 and the second gets 2, and 0 is never handed out.
        return uridsByUri[uri] = static_cast<LV2_URID> (uridsByUri.size() + 1);
    }

private:
    static const void* portValue (const char* symbol, void* host, uint32_t* size, uint32_t* type)
    {
        auto& self = *static_cast<Lv2TestHost*> (host);
        *size = sizeof (float);
        *type = self.map (LV2_ATOM__Float);
        // The returned pointer points into controls and stays valid as long as the vector is not
        // resized.
        return &self.controls[self.portIndex (symbol)];
    }

    static void setPortValue (const char* symbol, void* host, const void* value, uint32_t size, uint32_t type)
    {
        auto& self = *static_cast<Lv2TestHost*> (host);
        // A value that is not a 4-byte atom:Float, a double for example, is skipped, and that port
        // keeps its current value.
        if (size == sizeof (float) && type == self.map (LV2_ATOM__Float))
            self.set (symbol, *static_cast<const float*> (value));
    }

    const char* unmap (LV2_URID urid) const
    {
        // This is a linear search. An ID that was never handed out yields nullptr. Keys in a
        // std::map do not move, so the returned text stays valid.
        for (const auto& [uri, id] : uridsByUri)
            if (id == urid)
                return uri.c_str();
        return nullptr;
    }

    void offer (Features features, double sampleRate)
    {
        rate = static_cast<float> (sampleRate);
        // These URIs are mapped before anything is offered, so the Int and Float types take the
        // smallest IDs.
        const auto atomInt = map (LV2_ATOM__Int);
        const auto atomFloat = map (LV2_ATOM__Float);
        const auto maxBlock = map (LV2_BUF_SIZE__maxBlockLength);
        const auto minBlock = map (LV2_BUF_SIZE__minBlockLength);
        const auto sampleRateKey = map ("http://lv2plug.in/ns/ext/parameters#sampleRate");

        switch (features)
        {
        case Features::none:
            break;
        case Features::uridMapOnly:
            featureList.push_back (&mapFeatureEntry);
            break;
        case Features::optionsWithoutBlockSize:
            options = { { { LV2_OPTIONS_INSTANCE, 0, sampleRateKey, sizeof (float), atomFloat, &rate } } };
            break;
        case Features::blockSizeAs8ByteInt:
            // The lengths are stored as 64-bit integers but typed atom:Int, which a plug-in has to
            // handle by checking the size.
            options = { { { LV2_OPTIONS_INSTANCE, 0, maxBlock, sizeof (int64_t), atomInt, &wideBlockLength },
                          { LV2_OPTIONS_INSTANCE, 0, minBlock, sizeof (int64_t), atomInt, &wideZero } } };
            break;
        case Features::full:
            options = { { { LV2_OPTIONS_INSTANCE, 0, maxBlock, sizeof (int32_t), atomInt, &blockLength },
                          { LV2_OPTIONS_INSTANCE, 0, sampleRateKey, sizeof (float), atomFloat, &rate } } };
            featureList.push_back (&boundedFeature);
            break;
        }

        // The URID map always comes with the options feature, because option keys and types are
        // URIDs.
        if (features != Features::none && features != Features::uridMapOnly)
        {
            featureList.push_back (&mapFeatureEntry);
            // This all-zero entry ends the options list.
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
            // The pointer is taken after the last push_back, so no later reallocation can leave it
            // dangling.
            optionsFeature.data = options.data();
            featureList.push_back (&optionsFeature);
        }
        featureList.push_back (nullptr);
    }

    // An empty sequence is one whose atom size covers only the body header, so it holds no events.
    void clearControlSequence()
    {
        auto* head = reinterpret_cast<LV2_Atom_Sequence*> (sequence.data());
        head->atom.type = sequenceType;
        head->atom.size = sizeof (LV2_Atom_Sequence_Body);
        head->body.unit = 0;
        head->body.pad = 0;
    }

    // The world is freed through lilv_world_free. The instance is freed first, in the destructor
    // body, because members are destroyed only after it.
    std::unique_ptr<LilvWorld, decltype (&lilv_world_free)> world;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;

    std::map<std::string, LV2_URID> uridsByUri;
    // Both handles hold this, so the feature structs are tied to this object's address.
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle host, const char* uri) {
                                 return static_cast<Lv2TestHost*> (host)->map (uri);
                             } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle host, LV2_URID urid) {
                                     return static_cast<Lv2TestHost*> (host)->unmap (urid);
                                 } };
    LV2_Feature mapFeatureEntry { LV2_URID__map, &mapFeature };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    std::vector<LV2_Options_Option> options;
    std::vector<const LV2_Feature*> featureList;
    float rate = 0.0f;
    int32_t blockLength = 4096;
    int64_t wideBlockLength = 4096, wideZero = 0;

    std::vector<float> controls;
    std::map<std::string, uint32_t> symbols;
    // 1024 uint64_t values give 8192 bytes, aligned to 8 bytes as atoms need.
    std::array<uint64_t, 1024> sequence {};
    LV2_URID sequenceType = 0;
    std::array<uint32_t, 4> audioPorts {}; // in_l, in_r, out_l, out_r
};
