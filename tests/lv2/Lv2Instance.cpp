/*
 * Runs one LV2 plug-in for tests, with lilv doing the loading. A single Host per process holds the
 * loaded bundle and the URID map, and each Lv2Instance keeps its buffers and plug-in instance in
 * an Impl. Between blocks, setParameter, sendMidi and sendPosition append events to an input
 * sequence that stays open. Then run closes it, lets the plug-in process the block, gathers the
 * parameter values it reported and opens an empty sequence for the next block. State travels as
 * properties named by URI text, not by number. Errors are thrown as exceptions.
 */
#include "Lv2Instance.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace lv2host
{
// Property flags pass between callers and the plug-in unconverted, so these constants must equal
// LV2's own. A mismatch stops the build.
static_assert (stateIsPod == LV2_STATE_IS_POD && stateIsPortable == LV2_STATE_IS_PORTABLE);

namespace
{
/** One URID map for the whole process: a state saved from one instance names its keys with the
    same numbers in every other. Plug-ins may map from any of their threads. */
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Numbers start at 1 because LV2 reserves 0 for "no URID". The first URI gets 1 and is
        // stored at uris[0], the second gets 2 and is stored at uris[1]. A known URI keeps its
        // number and adds nothing, so a number minus one is always its index.
        const auto [it, added] = ids.try_emplace (uri, (LV2_URID)(uris.size() + 1));
        if (added)
            uris.push_back (std::make_unique<std::string> (uri));
        return it->second;
    }

    // Gives null for 0 and for numbers never handed out. The returned text stays valid after the
    // lock is released, because entries are never removed and growing the vector moves only the
    // pointers to the strings.
    const char* unmap (LV2_URID id)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return id >= 1 && id <= uris.size() ? uris[id - 1]->c_str() : nullptr;
    }

    // LV2 calls back through plain C function pointers, so the lambdas capture nothing and find
    // the map through the handle. The handle is this object's address, which must therefore stay
    // fixed.
    LV2_URID_Map mapFeature{this, [] (LV2_URID_Map_Handle h, const char* uri)
                            { return static_cast<UridMap*> (h)->map (uri); }};
    LV2_URID_Unmap unmapFeature{this, [] (LV2_URID_Unmap_Handle h, LV2_URID id)
                                { return static_cast<UridMap*> (h)->unmap (id); }};

private:
    std::mutex mutex;
    std::unordered_map<std::string, LV2_URID> ids;
    std::vector<std::unique_ptr<std::string>> uris; // stable addresses for unmap
};

/** The lilv world with the bundle under test, and nothing else, loaded into it. */
class Host
{
public:
    // The first call loads the bundle. If the constructor throws, the static does not count as
    // initialised and the next call tries again.
    static Host& get()
    {
        // Never freed: the plug-in's library stays loaded until the process ends, as it would in
        // a host, rather than being unloaded while its message thread may still be finishing.
        static Host* host = new Host();
        return *host;
    }

    LilvWorld* world = lilv_world_new();
    UridMap urids;
    std::string bundle = bundlePath();
    const LilvPlugin* plugin = nullptr;

    LilvNode* node (const char* uri) { return lilv_new_uri (world, uri); }

private:
    Host()
    {
        // A bundle's URI is a directory's: absolute, ending with a slash.
        bundle = std::filesystem::absolute (bundle).string();
        if (bundle.back() != '/')
            bundle += '/';

        LilvNode* bundleUri = lilv_new_file_uri (world, nullptr, bundle.c_str());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);

        // Nothing but the bundle was loaded into this world, so the count is the bundle's own.
        // Other code relies on there being exactly one plug-in and never chooses between several.
        const LilvPlugins* plugins = lilv_world_get_all_plugins (world);
        if (lilv_plugins_size (plugins) != 1)
            throw std::runtime_error ("expected exactly one plug-in in " + bundle + ", found " +
                                      std::to_string (lilv_plugins_size (plugins)));
        // The world owns the plug-in, so this pointer is not freed separately.
        plugin = lilv_plugins_get (plugins, lilv_plugins_begin (plugins));
    }
};

/** Nodes lilv hands out that the caller must free. */
struct NodeDeleter
{
    void operator() (LilvNode* n) const { lilv_node_free (n); }
};
// lilv frees a collection with a different function from a single node, hence the two deleters.
struct NodesDeleter
{
    void operator() (LilvNodes* n) const { lilv_nodes_free (n); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;
using Nodes = std::unique_ptr<LilvNodes, NodesDeleter>;

// Looks up one number in the bundle's data and throws if it is missing or not numeric, so a gap in
// a description is not mistaken for zero.
float floatOf (LilvWorld* world, const LilvNode* subject, const char* predicateUri)
{
    Node predicate (lilv_new_uri (world, predicateUri));
    Node value (lilv_world_get (world, subject, predicate.get(), nullptr));
    // Turtle reads 80 as an integer and 6.0 as a decimal. Both are accepted, and lilv converts
    // either to float.
    if (value == nullptr || !(lilv_node_is_float (value.get()) || lilv_node_is_int (value.get())))
        throw std::runtime_error (std::string ("no number for ") + predicateUri + " of " +
                                  lilv_node_as_uri (subject));
    return lilv_node_as_float (value.get());
}

// Sequence buffers hold 64-bit words, so that every atom in them is aligned as LV2 requires.
constexpr size_t sequenceWords = 8192;
} // namespace

// An environment variable that is unset or empty gives the path compiled in.
std::string bundlePath()
{
    const char* fromEnvironment = std::getenv ("VELN_LV2_BUNDLE");
    return fromEnvironment != nullptr && *fromEnvironment != 0 ? fromEnvironment : VELN_LV2_BUNDLE;
}

std::string pluginUri()
{
    auto& host = Host::get();
    return lilv_node_as_uri (lilv_plugin_get_uri (host.plugin));
}

// Follows the plug-in's patch:writable entries, which name its parameters. A missing label becomes
// an empty string, but a missing default, minimum or maximum throws through floatOf.
std::vector<ParameterDescription> describedParameters()
{
    auto& host = Host::get();
    Node writable (host.node (LV2_PATCH__writable));
    Nodes parameters (lilv_plugin_get_value (host.plugin, writable.get()));

    std::vector<ParameterDescription> result;
    LILV_FOREACH (nodes, i, parameters.get())
    {
        // Borrowed from the collection, which frees it on return, so the texts are copied into the
        // description.
        const LilvNode* parameter = lilv_nodes_get (parameters.get(), i);
        ParameterDescription d;
        d.uri = lilv_node_as_uri (parameter);
        Node labelPredicate (host.node (LILV_NS_RDFS "label"));
        Node label (lilv_world_get (host.world, parameter, labelPredicate.get(), nullptr));
        d.label = label != nullptr ? lilv_node_as_string (label.get()) : "";
        d.defaultValue = floatOf (host.world, parameter, LV2_CORE__default);
        d.minimum = floatOf (host.world, parameter, LV2_CORE__minimum);
        d.maximum = floatOf (host.world, parameter, LV2_CORE__maximum);
        result.push_back (d);
    }
    return result;
}

// Members are initialised in the order they are declared: urids needs host, and the features need
// urids and options. The plug-in and the option and feature structs hold addresses of members, so
// an Impl must stay where it was built.
struct Lv2Instance::Impl
{
    Host& host = Host::get();
    UridMap& urids = host.urids;

    struct
    {
        LV2_URID atomChunk, atomSequence, atomFloat, atomObject, midiEvent, patchSet, patchProperty,
            patchValue, timePosition, timeFrame, timeSpeed, timeBar, timeBarBeat, timeBeat, timeBeatUnit,
            timeBeatsPerBar, timeBeatsPerMinute;
    } u;

    // These are members, not constructor locals, because the options point at them for as long as
    // the plug-in may read them.
    int32_t maxBlock, minBlock = 1, nominalBlock;
    float rate;
    std::array<LV2_Options_Option, 5> options{};
    LV2_Feature mapFeature{LV2_URID__map, &urids.mapFeature};
    LV2_Feature unmapFeature{LV2_URID__unmap, &urids.unmapFeature};
    // The array is still empty here. Only its address is taken, and the constructor fills it
    // before the plug-in is instantiated.
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options.data()};
    LV2_Feature boundedBlockFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    // LV2 finds the end of this list by its null entry.
    const LV2_Feature* features[5]{&mapFeature, &unmapFeature, &optionsFeature, &boundedBlockFeature,
                                   nullptr};

    LilvInstance* instance = nullptr;
    uint32_t audioIn[2]{}, audioOut[2]{}, controlIn = 0, controlOut = 0;

    // 8192 words of 8 bytes make 65536 bytes for each direction. The event ports are connected
    // once to these addresses, so the vectors must not be resized.
    std::vector<uint64_t> inputBuffer = std::vector<uint64_t> (sequenceWords);
    std::vector<uint64_t> outputBuffer = std::vector<uint64_t> (sequenceWords);
    LV2_Atom_Forge forge{};
    LV2_Atom_Forge_Frame sequenceFrame{};
    // Frame of the latest event in the open block, and 0 while there is none.
    int64_t lastEventFrame = 0;

    const std::string parameterPrefix = pluginUri() + ":";
    // The control ports point at these. The plug-in writes latency, and the host's values say that
    // it is not free-wheeling and that the plug-in is enabled.
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    std::map<std::string, float> reported;

    Impl (double sampleRate, int maxBlockLength)
        : maxBlock (maxBlockLength)
        , nominalBlock (maxBlockLength)
        , rate ((float)sampleRate)
    {
        // The entries are matched by position to the fields of u. They all have the same type, so
        // a swapped pair would still compile and would mislabel messages.
        u = {map (LV2_ATOM__Chunk),       map (LV2_ATOM__Sequence),      map (LV2_ATOM__Float),
             map (LV2_ATOM__Object),      map (LV2_MIDI__MidiEvent),     map (LV2_PATCH__Set),
             map (LV2_PATCH__property),   map (LV2_PATCH__value),        map (LV2_TIME__Position),
             map (LV2_TIME__frame),       map (LV2_TIME__speed),         map (LV2_TIME__bar),
             map (LV2_TIME__barBeat),     map (LV2_TIME__beat),          map (LV2_TIME__beatUnit),
             map (LV2_TIME__beatsPerBar), map (LV2_TIME__beatsPerMinute)};

        const LV2_URID atomInt = map (LV2_ATOM__Int);
        // Tells the plug-in its block limits and sample rate. The minimum is 1, so it must not
        // count on full-sized blocks.
        options[0] = {LV2_OPTIONS_INSTANCE, 0,       map (LV2_BUF_SIZE__maxBlockLength),
                      sizeof (int32_t),     atomInt, &maxBlock};
        options[1] = {LV2_OPTIONS_INSTANCE, 0,       map (LV2_BUF_SIZE__minBlockLength),
                      sizeof (int32_t),     atomInt, &minBlock};
        options[2] = {LV2_OPTIONS_INSTANCE, 0,       map (LV2_BUF_SIZE__nominalBlockLength),
                      sizeof (int32_t),     atomInt, &nominalBlock};
        options[3] = {LV2_OPTIONS_INSTANCE, 0,           map (LV2_PARAMETERS__sampleRate),
                      sizeof (float),       u.atomFloat, &rate};
        // An entry with key 0 and no value ends the option list.
        options[4] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};

        // Done before instantiation so that the error can name the missing feature.
        checkRequiredFeatures();

        instance = lilv_plugin_instantiate (host.plugin, sampleRate, features);
        if (instance == nullptr)
            throw std::runtime_error ("the plug-in in " + host.bundle + " did not instantiate");

        // The audio ports are only looked up here and are connected anew in each run. The forge
        // must be initialised before startSequence, which writes with the URIDs it maps.
        connectPorts();
        lv2_atom_forge_init (&forge, &urids.mapFeature);
        startSequence();
        lilv_instance_activate (instance);
    }

    // LV2 requires deactivation before cleanup. The buffers connected to the ports are members, so
    // they still exist while the plug-in shuts down.
    ~Impl()
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    LV2_URID map (const char* uri) { return urids.map (uri); }

    void checkRequiredFeatures()
    {
        Nodes required (lilv_plugin_get_required_features (host.plugin));
        LILV_FOREACH (nodes, i, required.get())
        {
            const char* uri = lilv_node_as_uri (lilv_nodes_get (required.get(), i));
            // The search stops one short of the end, because the last entry is the null that
            // closes the list and has no URI to compare.
            const bool offered =
                std::any_of (std::begin (features), std::end (features) - 1,
                             [uri] (const LV2_Feature* f) { return std::strcmp (f->URI, uri) == 0; });
            if (!offered)
                throw std::runtime_error (std::string ("the plug-in requires a feature this host lacks: ") +
                                          uri);
        }
    }

    // Ports are found by symbol, so a change in their numbering does not break the host. An
    // unknown symbol throws.
    uint32_t portIndex (const char* symbol)
    {
        Node symbolNode (lilv_new_string (host.world, symbol));
        const LilvPort* port = lilv_plugin_get_port_by_symbol (host.plugin, symbolNode.get());
        if (port == nullptr)
            throw std::runtime_error (std::string ("the plug-in has no port ") + symbol);
        return lilv_port_get_index (host.plugin, port);
    }

    void connectPorts()
    {
        audioIn[0] = portIndex ("audio_in_1");
        audioIn[1] = portIndex ("audio_in_2");
        audioOut[0] = portIndex ("audio_out_1");
        audioOut[1] = portIndex ("audio_out_2");
        controlIn = portIndex ("in");
        controlOut = portIndex ("out");
        lilv_instance_connect_port (instance, controlIn, inputBuffer.data());
        lilv_instance_connect_port (instance, controlOut, outputBuffer.data());
        lilv_instance_connect_port (instance, portIndex ("latency"), &latency);
        lilv_instance_connect_port (instance, portIndex ("freeWheeling"), &freeWheeling);
        lilv_instance_connect_port (instance, portIndex ("enabled"), &enabled);
    }

    // Rewinds the forge to the start of the input buffer and opens a sequence there. Its frame is
    // a member because the sequence stays open across calls until run pops it.
    void startSequence()
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (inputBuffer.data()),
                                   inputBuffer.size() * sizeof (uint64_t));
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
        lastEventFrame = 0;
    }

    // Writes only the time stamp. The caller must write exactly one atom straight after it, or the
    // sequence cannot be read.
    void beginEvent (uint32_t frame)
    {
        // LV2 wants events sorted by time. After one at frame 100, another at 100 is accepted and
        // keeps call order, while one at 50 throws.
        if ((int64_t)frame < lastEventFrame)
            throw std::logic_error ("events of a block must come in time order");
        // Every event this host writes is far smaller; the forge would silently drop a part of one
        // that did not fit.
        if (forge.size - forge.offset < 1024)
            throw std::length_error ("too many events for one block");
        lastEventFrame = frame;
        lv2_atom_forge_frame_time (&forge, frame);
    }

    // Keeps the float values the plug-in set with patch:Set messages in the last block and skips
    // other events. If a parameter is reported twice, the later value stays.
    void collectReportedParameters()
    {
        reported.clear();
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (outputBuffer.data());
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            if (event->body.type != u.atomObject)
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != u.patchSet)
                continue;

            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            // The trailing 0 ends the list of keys. A key the object lacks leaves its pointer
            // untouched, which is why both start as null.
            lv2_atom_object_get (object, u.patchProperty, &property, u.patchValue, &value, 0);
            if (property == nullptr || value == nullptr || value->type != u.atomFloat)
                continue;
            // The results are keyed by full URI, not by the short id that setParameter takes. A
            // number the map never gave out is skipped.
            if (const char* uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body))
                reported[uri] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
    }
};

Lv2Instance::Lv2Instance (double sampleRate, int maxBlockLength)
    : impl (std::make_unique<Impl> (sampleRate, maxBlockLength))
{
}

// Defined here because destroying the unique_ptr needs the complete Impl.
Lv2Instance::~Lv2Instance() = default;

// Queues a patch:Set message for the next run. The value is sent as given, without clamping to the
// parameter's range.
void Lv2Instance::setParameter (const std::string& parameterId, float value, uint32_t frame)
{
    auto& d = *impl;
    const std::string uri = d.parameterPrefix + parameterId;
    d.beginEvent (frame);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object (&d.forge, &object, 0, d.u.patchSet);
    lv2_atom_forge_key (&d.forge, d.u.patchProperty);
    lv2_atom_forge_urid (&d.forge, d.map (uri.c_str()));
    lv2_atom_forge_key (&d.forge, d.u.patchValue);
    lv2_atom_forge_float (&d.forge, value);
    // Closing the object is required: the forge keeps a pointer to the local frame until it is
    // popped.
    lv2_atom_forge_pop (&d.forge, &object);
}

// Writes an atom header and then the raw bytes, which the forge pads to 8. A 3-byte note-on takes
// 8 bytes of time stamp, 8 of header and 8 of padded data, 24 in all. The message must fit the
// room that beginEvent checked.
void Lv2Instance::sendMidi (uint32_t frame, const std::vector<uint8_t>& bytes)
{
    auto& d = *impl;
    d.beginEvent (frame);
    lv2_atom_forge_atom (&d.forge, (uint32_t)bytes.size(), d.u.midiEvent);
    lv2_atom_forge_write (&d.forge, bytes.data(), (uint32_t)bytes.size());
}

void Lv2Instance::sendPosition (uint32_t frame, const TimePosition& p)
{
    auto& d = *impl;
    auto* f = &d.forge;
    d.beginEvent (frame);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object (f, &object, 0, d.u.timePosition);
    // Only what the host knows goes into the message, each field with its own atom type.
    const auto put = [f] (LV2_URID key, const auto& field, auto write)
    {
        if (field)
        {
            lv2_atom_forge_key (f, key);
            write (f, *field);
        }
    };
    // The writer decides the stored type: long is 64 bits, int is 32. A position with only speed
    // and tempo set yields an object with two properties.
    put (d.u.timeFrame, p.frame, lv2_atom_forge_long);
    put (d.u.timeSpeed, p.speed, lv2_atom_forge_float);
    put (d.u.timeBarBeat, p.barBeat, lv2_atom_forge_float);
    put (d.u.timeBar, p.bar, lv2_atom_forge_long);
    put (d.u.timeBeat, p.beat, lv2_atom_forge_double);
    put (d.u.timeBeatUnit, p.beatUnit, lv2_atom_forge_int);
    put (d.u.timeBeatsPerBar, p.beatsPerBar, lv2_atom_forge_float);
    put (d.u.timeBeatsPerMinute, p.beatsPerMinute, lv2_atom_forge_float);
    lv2_atom_forge_pop (f, &object);
}

void Lv2Instance::run (const float* const* input, float* const* output, uint32_t numSamples)
{
    auto& d = *impl;
    if (numSamples == 0 || numSamples > (uint32_t)d.maxBlock)
        throw std::logic_error ("a block must hold 1 to maxBlockLength samples");
    // Events are in time order, so checking the last one covers them all. In a block of 64, frame
    // 63 is accepted and 64 throws. Both checks come before the sequence is closed, so a refused
    // block keeps its queued events.
    if (d.lastEventFrame >= (int64_t)numSamples)
        throw std::logic_error ("an event lies beyond the end of the block");

    lv2_atom_forge_pop (&d.forge, &d.sequenceFrame);

    // The output sequence's size tells the plug-in how much room it has.
    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (d.outputBuffer.data());
    out->atom.type = d.u.atomChunk;
    // An atom's size leaves out its own 8-byte header, so the plug-in is offered 65536 - 8 = 65528
    // bytes.
    out->atom.size = (uint32_t)(d.outputBuffer.size() * sizeof (uint64_t) - sizeof (LV2_Atom));

    for (int ch = 0; ch < 2; ++ch)
    {
        // Connected for each block because the caller may pass different buffers every time. The
        // cast is needed because ports take non-const pointers, even for input.
        lilv_instance_connect_port (d.instance, d.audioIn[ch], const_cast<float*> (input[ch]));
        lilv_instance_connect_port (d.instance, d.audioOut[ch], output[ch]);
    }

    lilv_instance_run (d.instance, numSamples);

    // The type was set to Chunk before the run, so Sequence here means the plug-in wrote its
    // output. Otherwise the buffer may still hold an earlier block's events, which must not be
    // read as new.
    if (out->atom.type == d.u.atomSequence)
        d.collectReportedParameters();
    else
        d.reported.clear();
    // Reuses the input buffer, so it must come after the plug-in has read its events.
    d.startSequence();
}

// The reference shows the latest block only: the next run clears and refills the map, so copy it
// to keep the values.
const std::map<std::string, float>& Lv2Instance::reportedParameters() const
{
    return impl->reported;
}

// The plug-in calls store once for each property, and the callback collects them in saving.
std::vector<StateProperty> Lv2Instance::saveState()
{
    auto& d = *impl;
    const auto* state = static_cast<const LV2_State_Interface*> (
        lilv_instance_get_extension_data (d.instance, LV2_STATE__interface));
    if (state == nullptr)
        throw std::runtime_error ("the plug-in has no state interface");

    struct Saving
    {
        UridMap& urids;
        std::vector<StateProperty> properties;
    } saving{d.urids, {}};

    // A C callback cannot capture, so it gets the collection through its handle.
    const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                           uint32_t type, uint32_t flags) -> LV2_State_Status
    {
        auto& s = *static_cast<Saving*> (handle);
        const char* keyUri = s.urids.unmap (key);
        const char* typeUri = s.urids.unmap (type);
        // A number without a URI could not be named in another session, so the plug-in is told
        // that the property was not stored.
        if (keyUri == nullptr || typeUri == nullptr)
            return LV2_STATE_ERR_UNKNOWN;
        const auto* bytes = static_cast<const uint8_t*> (value);
        // Copies the bytes, because the plug-in's pointer need not stay valid after the callback
        // returns.
        s.properties.push_back ({keyUri, typeUri, flags, std::vector<uint8_t> (bytes, bytes + size)});
        return LV2_STATE_SUCCESS;
    };

    const auto status = state->save (lilv_instance_get_handle (d.instance), store, &saving,
                                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, d.features);
    if (status != LV2_STATE_SUCCESS)
        throw std::runtime_error ("the plug-in could not save its state: " + std::to_string (status));
    return saving.properties;
}

// The reverse of saveState: the plug-in asks for the keys it wants, and retrieve looks each one
// up. Properties it never asks for are ignored.
void Lv2Instance::restoreState (const std::vector<StateProperty>& properties)
{
    auto& d = *impl;
    const auto* state = static_cast<const LV2_State_Interface*> (
        lilv_instance_get_extension_data (d.instance, LV2_STATE__interface));
    if (state == nullptr)
        throw std::runtime_error ("the plug-in has no state interface");

    struct Restoring
    {
        UridMap& urids;
        const std::vector<StateProperty>& properties;
    } restoring{d.urids, properties};

    const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                              uint32_t* flags) -> const void*
    {
        auto& r = *static_cast<Restoring*> (handle);
        const char* keyUri = r.urids.unmap (key);
        for (const auto& p : r.properties)
        {
            // Compares URI text, so the saved properties do not depend on the numbers of this
            // process. If a key occurs twice, the first one is used.
            if (keyUri != nullptr && p.key == keyUri)
            {
                *size = p.value.size();
                *type = r.urids.map (p.type.c_str());
                *flags = p.flags;
                // Points into the caller's vector, which outlives the restore call, so no copy is
                // needed.
                return p.value.data();
            }
        }
        // Null tells the plug-in that the state has no such property. What it does then is up to
        // the plug-in, and only a failing status from restore throws.
        return nullptr;
    };

    const auto status = state->restore (lilv_instance_get_handle (d.instance), retrieve, &restoring,
                                        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, d.features);
    if (status != LV2_STATE_SUCCESS)
        throw std::runtime_error ("the plug-in could not restore its state: " + std::to_string (status));
}
} // namespace lv2host
