// A small LV2 host built on lilv, as jalv and Ardour are: it loads the built
// bundle and checks that the plug-in tells the host every parameter's value
// (patch:Set on its notify port) when it starts and after a state restore.
//
//   torrix-lv2-parameter-report BUNDLE_PARENT_DIR PLUGIN_URI
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Used as the length of every audio buffer, as the length of every run, and as the maxBlockLength
// option the plug-in is given.
constexpr uint32_t blockSize = 256;
constexpr double sampleRate = 48000.0;
// The capacity of each atom port buffer: the forge may fill controlIn up to this size, and the
// notify output is offered this much space less its header.
constexpr size_t atomBufferBytes = 8192;

// Ids are handed out from 1 in the order URIs are first asked for, and id N unmaps to uris[N - 1],
// so 0 is never a valid id.
struct UridMap
{
    LV2_URID map (const char* uri)
    {
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        uris.emplace_back (uri);
        // The URI is pushed before the size is read, so the first URI gets id 1 and the second
        // gets id 2.
        return ids[uri] = (LV2_URID) uris.size();
    }

    const char* unmap (LV2_URID id) const
    {
        // Returns null for 0 and for any id above the number of URIs mapped so far.
        return id > 0 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// One map serves both the plug-in, through the features, and this host's own forging and parsing,
// so the URIDs it sends and reads agree with the plug-in's.
UridMap urids;
// Captureless lambdas convert to the C function pointers the feature structs hold; the handle
// passed back is the UridMap.
LV2_URID_Map mapFeatureData { &urids, [] (LV2_URID_Map_Handle h, const char* uri) {
                                 return static_cast<UridMap*> (h)->map (uri);
                             } };
LV2_URID_Unmap unmapFeatureData { &urids, [] (LV2_URID_Unmap_Handle h, LV2_URID id) {
                                     return static_cast<UridMap*> (h)->unmap (id);
                                 } };

// The option below points at this variable, so it must stay alive as long as the options are in
// use.
int32_t maxBlock = (int32_t) blockSize;
// The only option given is maxBlockLength as an Int. The list ends with an entry whose key is 0
// and whose value is null.
LV2_Options_Option options[] = {
    { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
      urids.map (LV2_ATOM__Int), &maxBlock },
    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
};

const LV2_Feature mapFeature { LV2_URID__map, &mapFeatureData };
const LV2_Feature unmapFeature { LV2_URID__unmap, &unmapFeatureData };
// This feature declares that runs never exceed maxBlockLength, which holds because run always
// passes blockSize.
const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
const LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
// The null-terminated list is passed to instantiation, to state saving and to state restoring
// alike.
const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &boundedFeature, &optionsFeature, nullptr };

/** One running instance with every port connected. */
struct Host
{
    // If instantiation fails, instance stays null, no port is connected and activate is not
    // called; the caller must check instance before running.
    Host (LilvWorld* world, const LilvPlugin* p)
        : plugin (p)
    {
        instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        if (instance == nullptr)
            return;

        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);

        const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
        // controls is sized to the full port count before any port is connected, so the
        // &controls[i] pointers given to the plug-in stay valid because the vector never grows
        // afterwards.
        controls.resize (numPorts, 0.0f);
        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool input = lilv_port_is_a (plugin, port, inputClass);

            if (lilv_port_is_a (plugin, port, audioClass))
            {
                // When the outer vector grows, each inner buffer is moved, and a moved vector
                // keeps its heap storage, so the pointer already connected stays valid.
                audio.emplace_back (blockSize, 0.0f);
                lilv_instance_connect_port (instance, i, audio.back().data());
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                // Atom inputs receive the forged patch:Set sequence, and atom outputs are read
                // after each run as the notify port.
                auto* buffer = input ? &controlIn : &notifyOut;
                lilv_instance_connect_port (instance, i, buffer->data());
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                // "enabled" must be on; the rest (free-wheeling) off.
                LilvNode* defaultValue = nullptr;
                // Only the default is requested; a control port without one starts at 0.
                lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
                controls[i] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
                lilv_node_free (defaultValue);
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
        }

        for (auto* node : { audioClass, atomClass, inputClass, controlClass })
            lilv_node_free (node);

        // The instance is activated once here, before the first run, and deactivated in the
        // destructor.
        lilv_instance_activate (instance);
    }

    ~Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    /** Runs one block, sending patch:Set for the given parameters, and returns
        the patch:Set messages the plug-in sent back: parameter URI to value. */
    std::map<std::string, float> run (const std::map<std::string, float>& toSend = {})
    {
        // The input sequence is rebuilt in controlIn on every call, overwriting the previous
        // block's events. With the default empty map, the plug-in receives an empty sequence.
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &mapFeatureData);
        lv2_atom_forge_set_buffer (&forge, controlIn.data(), atomBufferBytes);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& [uri, value] : toSend)
        {
            LV2_Atom_Forge_Frame object;
            // Each message is a patch:Set object at frame 0 whose property is the parameter's URID
            // and whose value is a Float.
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids.map (uri.c_str()));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }
        // Popping the sequence frame finishes its header size; the plug-in reads only this many
        // bytes of events.
        lv2_atom_forge_pop (&forge, &sequence);

        // An output sequence starts as an empty chunk of the buffer's capacity.
        auto* out = reinterpret_cast<LV2_Atom*> (notifyOut.data());
        // The header must be reset before every run, because the plug-in overwrites it with the
        // sequence it wrote in the previous block.
        out->size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
        out->type = urids.map (LV2_ATOM__Chunk);

        lilv_instance_run (instance, blockSize);

        std::map<std::string, float> reported;
        const auto* notify = reinterpret_cast<const LV2_Atom_Sequence*> (notifyOut.data());
        // Events that are not patch:Set objects, and Sets whose property is not a URID or whose
        // value is not a Float, are skipped. If one block sets the same property twice, the later
        // value wins.
        LV2_ATOM_SEQUENCE_FOREACH (notify, event)
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (! lv2_atom_forge_is_object_type (&forge, event->body.type) ||
                object->body.otype != urids.map (LV2_PATCH__Set))
                continue;

            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property,
                                 urids.map (LV2_PATCH__value), &value, 0);
            if (property != nullptr && value != nullptr && property->type == urids.map (LV2_ATOM__URID) &&
                value->type == urids.map (LV2_ATOM__Float))
                reported[urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body)] =
                    reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
        return reported;
    }

    const LilvPlugin* plugin;
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    alignas (8) std::array<uint8_t, atomBufferBytes> controlIn {};
    alignas (8) std::array<uint8_t, atomBufferBytes> notifyOut {};
};

// Counts every failed check across the whole run and decides the exit status.
int failures = 0;

// Only the expected URIs are checked; any extra parameters the plug-in reports are ignored. Values
// may differ by up to 1e-4.
void expectReported (const char* when, const std::map<std::string, float>& reported,
                     const std::map<std::string, float>& expected)
{
    for (const auto& [uri, value] : expected)
    {
        const auto found = reported.find (uri);
        if (found == reported.end())
        {
            std::printf ("FAIL %s: no patch:Set for %s\n", when, uri.c_str());
            ++failures;
        }
        else if (std::abs (found->second - value) > 1.0e-4f)
        {
            std::printf ("FAIL %s: %s reported as %g, expected %g\n", when, uri.c_str(), found->second,
                         value);
            ++failures;
        }
        else
        {
            std::printf ("ok   %s: %s = %g\n", when, uri.c_str(), found->second);
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    // Exits with 2 on wrong usage, 1 when the bundle cannot be set up or any check failed, and 0
    // otherwise.
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s BUNDLE_PARENT_DIR PLUGIN_URI\n", argv[0]);
        return 2;
    }

    // lilv takes bundle paths as file URIs: the folder must be absolute.
    const std::unique_ptr<char, decltype (&std::free)> bundleParent (realpath (argv[1], nullptr), &std::free);
    if (bundleParent == nullptr)
    {
        std::printf ("FAIL: no folder %s\n", argv[1]);
        return 1;
    }
    // lilv_world_load_all searches LV2_PATH, so pointing it at the bundle's parent finds the
    // bundle there. The last argument 1 replaces any LV2_PATH already set.
    setenv ("LV2_PATH", bundleParent.get(), 1);
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);

    LilvNode* uri = lilv_new_uri (world, argv[2]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    if (plugin == nullptr)
    {
        std::printf ("FAIL: %s not found in %s\n", argv[2], argv[1]);
        return 1;
    }

    // Each parameter's URI is the plug-in URI, a colon, and the parameter's symbol.
    const std::string prefix = std::string (argv[2]) + ":";
    auto parameters = [&] (float threshold, float attack, float release) {
        return std::map<std::string, float> { { prefix + "threshold", threshold },
                                              { prefix + "attack", attack },
                                              { prefix + "release", release } };
    };

    {
        // Both hosts live in this block so that they are deactivated and freed before the world
        // they came from is freed below.
        Host host (world, plugin);
        if (host.instance == nullptr)
        {
            std::printf ("FAIL: the plug-in did not instantiate\n");
            return 1;
        }

        // Nothing is sent, so this first block should report the three defaults.
        expectReported ("first block", host.run(), parameters (-68.0f, 26.0f, 200.0f));

        // A second instance set to other values (release as it was) saves the state
        // that the first restores: all three are told again, the unchanged one too.
        Host other (world, plugin);
        other.run (parameters (-40.0f, 5.0f, 200.0f));
        // The state is saved without a port-value getter and without any directories, asking for
        // POD and portable data only.
        LilvState* state = lilv_state_new_from_instance (plugin, other.instance, &mapFeatureData, nullptr,
                                                         nullptr, nullptr, nullptr, nullptr, nullptr,
                                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        if (state == nullptr)
        {
            std::printf ("FAIL: no state saved\n");
            return 1;
        }

        // The restore happens between runs; the next run must send a patch:Set for each of the
        // three parameters.
        lilv_state_restore (state, host.instance, nullptr, nullptr, 0, features);
        expectReported ("after a state restore", host.run(), parameters (-40.0f, 5.0f, 200.0f));
        lilv_state_free (state);
    }

    lilv_node_free (uri);
    lilv_world_free (world);

    std::printf (failures == 0 ? "The host learned every value\n" : "%d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
