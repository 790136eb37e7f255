/*
 * Loads one CLAP plug-in module and drives its single plug-in the way a host would, throwing when
 * a required step fails. The module is opened and initialised on first use and then shared by the
 * free functions and by the instances, which each create their own plug-in from its factory.
 * Parameter changes, notes and MIDI are first collected in a queue; process or flushParameters
 * then hands the queue to the plug-in and empties it. Audio needs activate before process, and
 * activating again stops a running plug-in first. State travels as a byte vector through streams
 * that move it in small pieces.
 */
#include "ClapInstance.h"

#include <clap/clap.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace claphost
{
namespace flags
{
// A const at namespace scope is private to its source file unless an earlier declaration makes it
// extern, so other files can link to these only through such a declaration.
const uint32_t paramIsStepped = CLAP_PARAM_IS_STEPPED, paramIsAutomatable = CLAP_PARAM_IS_AUTOMATABLE,
               paramIsBypass = CLAP_PARAM_IS_BYPASS, paramIsHidden = CLAP_PARAM_IS_HIDDEN,
               paramIsReadonly = CLAP_PARAM_IS_READONLY;
const uint32_t audioPortIsMain = CLAP_AUDIO_PORT_IS_MAIN;
const uint32_t dialectClap = CLAP_NOTE_DIALECT_CLAP, dialectMidi = CLAP_NOTE_DIALECT_MIDI;
const char* const portStereo = CLAP_PORT_STEREO;
} // namespace flags

namespace
{
/** The module, opened and initialised once. Never closed: the plug-in's library stays loaded
    until the process ends, as in a host, rather than being unloaded while a thread of its own
    may still be finishing. */
class Module
{
public:
    // The first call opens the module, later ones return the same object. If the constructor
    // throws, the static stays uninitialised and the next call tries again from the start.
    static Module& get()
    {
        // Held by a pointer that is never deleted, so no destructor runs at exit.
        static Module* module = new Module();
        return *module;
    }

    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;

private:
    // The steps depend on each other: open the library, find the entry, check its version,
    // initialise it, and only then ask for the factory. CLAP does not allow get_factory before a
    // successful init.
    Module()
    {
        const auto path = modulePath();
        // RTLD_NOW resolves the symbols at once, so an unresolved function fails here with a
        // message instead of in the middle of a later call. RTLD_LOCAL keeps the module's symbols
        // from being used to resolve those of libraries loaded later.
        void* handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            throw std::runtime_error ("cannot open " + path + ": " + dlerror());
        // The exported symbol is the entry structure itself, not a function, so its address can be
        // used directly as the pointer.
        entry = static_cast<const clap_plugin_entry*> (dlsym (handle, "clap_entry"));
        if (entry == nullptr)
            throw std::runtime_error (path + " has no clap_entry");
        if (!clap_version_is_compatible (entry->clap_version))
            throw std::runtime_error (path + " speaks an incompatible CLAP version");
        if (!entry->init (path.c_str()))
            throw std::runtime_error (path + " did not initialise");
        factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
        if (factory == nullptr)
            throw std::runtime_error (path + " has no plug-in factory");
    }
};

// Requires the module to hold exactly one plug-in and throws for none or for several. The
// reference points into the module's own memory, which stays valid because the library is never
// unloaded.
const clap_plugin_descriptor& onlyDescriptor()
{
    auto& module = Module::get();
    if (module.factory->get_plugin_count (module.factory) != 1)
        throw std::runtime_error ("expected exactly one plug-in in " + modulePath());
    const auto* d = module.factory->get_plugin_descriptor (module.factory, 0);
    if (d == nullptr)
        throw std::runtime_error ("the factory has no descriptor for its plug-in");
    return *d;
}

// Turns a null C string into an empty one, since building a std::string from a null pointer is
// undefined.
std::string text (const char* s)
{
    return s != nullptr ? s : "";
}

/** One event of any kind this host sends, aligned and sized as its own structure. */
union Event
{
    clap_event_header header;
    clap_event_note note;
    clap_event_midi midi;
    clap_event_param_value param;
};

// The events waiting for the next process or flush, together with the CLAP view the plug-in reads
// them through. The view's context is this object's own address, so a copied or moved queue would
// still lead to the old one; it must stay where it was built.
struct EventQueue
{
    std::vector<Event> events;
    clap_input_events list{this,
                           [] (const clap_input_events* l) -> uint32_t
                           { return (uint32_t) static_cast<const EventQueue*> (l->ctx)->events.size(); },
                           [] (const clap_input_events* l, uint32_t index) -> const clap_event_header*
                           {
                               const auto& e = static_cast<const EventQueue*> (l->ctx)->events;
                               // An index past the end gives null. The address of the header is
                               // also the address of the whole event, as the header is the first
                               // member of each event structure, so the plug-in can cast it after
                               // checking the type.
                               return index < e.size() ? &e[index].header : nullptr;
                           }};

    // Appends a zeroed event with its header filled in and returns it for the caller to complete.
    // The reference lasts only until the next add, which may move the vector's storage. The size
    // is that of the event's own structure, not of the union.
    Event& add (uint32_t frame, uint16_t type, uint32_t size)
    {
        // CLAP wants input events sorted by time. Equal times are accepted: frames 0, 64, 64 pass,
        // but a following 32 throws.
        if (!events.empty() && events.back().header.time > frame)
            throw std::logic_error ("events of a block must come in time order");
        Event e;
        std::memset (&e, 0, sizeof (e));
        e.header = {size, frame, CLAP_CORE_EVENT_SPACE_ID, type, 0};
        return events.emplace_back (e);
    }
};

/** Output events the plug-in sends are accepted and dropped. */
const clap_output_events discardingOutput{nullptr, [] (const clap_output_events*, const clap_event_header*)
                                          { return true; }};
} // namespace

// The environment variable wins when it is set and not empty; otherwise the path compiled in
// through the macro is used. The module is opened once, so changing the variable after that does
// not switch modules.
std::string modulePath()
{
    const char* fromEnvironment = std::getenv ("VELN_CLAP_MODULE");
    return fromEnvironment != nullptr && *fromEnvironment != 0 ? fromEnvironment : VELN_CLAP_MODULE;
}

// Asks the factory directly instead of through onlyDescriptor, so a count other than one is
// reported rather than thrown.
uint32_t pluginCount()
{
    auto& module = Module::get();
    return module.factory->get_plugin_count (module.factory);
}

Descriptor descriptor()
{
    const auto& d = onlyDescriptor();
    Descriptor result{std::to_string (d.clap_version.major) + "." + std::to_string (d.clap_version.minor) +
                          "." + std::to_string (d.clap_version.revision),
                      text (d.id),
                      text (d.name),
                      text (d.vendor),
                      text (d.url),
                      text (d.manual_url),
                      text (d.support_url),
                      text (d.version),
                      text (d.description),
                      {}};
    // The features are an array of C strings ended by a null pointer; a null array gives an empty
    // list.
    for (auto* f = d.features; f != nullptr && *f != nullptr; ++f)
        result.features.push_back (*f);
    return result;
}

// Holds the plug-in, its extensions and the host structure it was given. The host and the queue
// both contain pointers to their place in this object, so it must not move; ClapInstance keeps it
// on the heap.
struct ClapInstance::Impl
{
    clap_host host{CLAP_VERSION,
                   this,
                   "VELN test host",
                   "Orvane Audio",
                   "",
                   "1.0",
                   [] (const clap_host*, const char*) -> const void* { return nullptr; },
                   [] (const clap_host*) {},
                   [] (const clap_host*) {},
                   [] (const clap_host*) {}};
    const clap_plugin* plugin = nullptr;
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
    const clap_plugin_audio_ports* audioPorts = nullptr;
    const clap_plugin_note_ports* notePorts = nullptr;
    const clap_plugin_gui* gui = nullptr;
    bool active = false;
    uint32_t maxBlock = 0;
    // Samples processed since the last activate: with blocks of 512 the plug-in sees 0, 512, 1024.
    int64_t steadyTime = 0;
    EventQueue queue;

    Impl()
    {
        auto& module = Module::get();
        plugin = module.factory->create_plugin (module.factory, &host, onlyDescriptor().id);
        if (plugin == nullptr)
            throw std::runtime_error ("the factory did not create the plug-in");
        if (!plugin->init (plugin))
        {
            // A destructor does not run for an object whose constructor throws, so the plug-in is
            // destroyed by hand.
            plugin->destroy (plugin);
            throw std::runtime_error ("the plug-in did not initialise");
        }
        // Extensions may be queried only after init. The GUI is optional and may stay null; the
        // other four are required, so the methods below use them without checking.
        params = static_cast<const clap_plugin_params*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
        state = static_cast<const clap_plugin_state*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
        audioPorts = static_cast<const clap_plugin_audio_ports*> (
            plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS));
        notePorts =
            static_cast<const clap_plugin_note_ports*> (plugin->get_extension (plugin, CLAP_EXT_NOTE_PORTS));
        gui = static_cast<const clap_plugin_gui*> (plugin->get_extension (plugin, CLAP_EXT_GUI));
        if (params == nullptr || state == nullptr || audioPorts == nullptr || notePorts == nullptr)
            throw std::runtime_error (
                "the plug-in lacks the params, state, audio-ports or note-ports extension");
    }

    // CLAP requires a plug-in to be deactivated before it is destroyed. The host structure is
    // still alive here, as members go only after this body has run.
    ~Impl()
    {
        stop();
        plugin->destroy (plugin);
    }

    // Does nothing when inactive, so activate, deactivate and the destructor can all call it.
    // Processing must stop before deactivation.
    void stop()
    {
        if (active)
        {
            plugin->stop_processing (plugin);
            plugin->deactivate (plugin);
            active = false;
        }
    }
};

ClapInstance::ClapInstance()
    : impl (std::make_unique<Impl>())
{
}

ClapInstance::~ClapInstance() = default;

std::vector<ParameterInfo> ClapInstance::parameters() const
{
    auto& d = *impl;
    std::vector<ParameterInfo> result;
    const auto count = d.params->count (d.plugin);
    for (uint32_t i = 0; i < count; ++i)
    {
        clap_param_info info{};
        if (!d.params->get_info (d.plugin, i, &info))
            throw std::runtime_error ("no information for parameter " + std::to_string (i));
        result.push_back ({info.id, info.name, info.module, info.min_value, info.max_value,
                           info.default_value, info.flags});
    }
    return result;
}

// Reads the whole parameter list on each call. With duplicate names the first in the plug-in's
// order wins.
std::optional<ParameterInfo> ClapInstance::parameter (const std::string& name) const
{
    for (const auto& p : parameters())
        if (p.name == name)
            return p;
    return std::nullopt;
}

// Asks the plug-in for its current value. A change queued by setParameter has not reached it until
// process or flushParameters runs.
double ClapInstance::value (uint32_t id) const
{
    double v = 0.0;
    if (!impl->params->get_value (impl->plugin, id, &v))
        throw std::runtime_error ("no value for parameter " + std::to_string (id));
    return v;
}

std::string ClapInstance::valueText (uint32_t id, double v) const
{
    char buffer[256]{};
    if (!impl->params->value_to_text (impl->plugin, id, v, buffer, sizeof (buffer)))
        throw std::runtime_error ("no text for parameter " + std::to_string (id));
    return buffer;
}

// Text the plug-in cannot parse is an ordinary result here and gives nullopt, whereas the other
// parameter queries throw on failure.
std::optional<double> ClapInstance::textValue (uint32_t id, const std::string& t) const
{
    double v = 0.0;
    if (!impl->params->text_to_value (impl->plugin, id, t.c_str(), &v))
        return std::nullopt;
    return v;
}

std::vector<AudioPortInfo> ClapInstance::audioPorts (bool input) const
{
    auto& d = *impl;
    std::vector<AudioPortInfo> result;
    for (uint32_t i = 0; i < d.audioPorts->count (d.plugin, input); ++i)
    {
        clap_audio_port_info info{};
        if (!d.audioPorts->get (d.plugin, i, input, &info))
            throw std::runtime_error ("no information for audio port " + std::to_string (i));
        result.push_back (
            {info.id, info.name, text (info.port_type), info.flags, info.channel_count, info.in_place_pair});
    }
    return result;
}

std::vector<NotePortInfo> ClapInstance::notePorts (bool input) const
{
    auto& d = *impl;
    std::vector<NotePortInfo> result;
    for (uint32_t i = 0; i < d.notePorts->count (d.plugin, input); ++i)
    {
        clap_note_port_info info{};
        if (!d.notePorts->get (d.plugin, i, input, &info))
            throw std::runtime_error ("no information for note port " + std::to_string (i));
        result.push_back ({info.id, info.name, info.supported_dialects, info.preferred_dialect});
    }
    return result;
}

// The false asks for an embedded window rather than a floating one, as guiSize does too.
bool ClapInstance::hasGui (const char* api) const
{
    return impl->gui != nullptr && impl->gui->is_api_supported (impl->plugin, api, false);
}

std::optional<std::pair<uint32_t, uint32_t>> ClapInstance::guiSize (const char* api)
{
    auto& d = *impl;
    if (d.gui == nullptr || !d.gui->create (d.plugin, api, false))
        return std::nullopt;
    uint32_t width = 0, height = 0;
    const bool sized = d.gui->get_size (d.plugin, &width, &height);
    // The GUI is destroyed before the result is looked at, so a failed get_size does not leave it
    // open.
    d.gui->destroy (d.plugin);
    if (!sized)
        return std::nullopt;
    return std::pair (width, height);
}

// Stops a running plug-in first, since CLAP activates only an inactive one. Blocks may then hold
// from 1 to maxBlock samples, and the sample count starts again at 0. Queued events are kept.
void ClapInstance::activate (double sampleRate, uint32_t maxBlock)
{
    auto& d = *impl;
    d.stop();
    if (!d.plugin->activate (d.plugin, sampleRate, 1, maxBlock))
        throw std::runtime_error ("the plug-in did not activate at " + std::to_string (sampleRate) + " Hz");
    if (!d.plugin->start_processing (d.plugin))
        throw std::runtime_error ("the plug-in did not start processing");
    d.active = true;
    d.maxBlock = maxBlock;
    d.steadyTime = 0;
}

void ClapInstance::deactivate()
{
    impl->stop();
}

void ClapInstance::setParameter (uint32_t id, double v, uint32_t frame)
{
    auto& e = impl->queue.add (frame, CLAP_EVENT_PARAM_VALUE, sizeof (clap_event_param_value));
    e.param.param_id = id;
    e.param.cookie = nullptr;
    // Minus one is CLAP's wildcard: the change applies to the parameter as a whole, not to one
    // note, port, channel or key. With a null cookie the plug-in finds the parameter by its id.
    e.param.note_id = -1;
    e.param.port_index = -1;
    e.param.channel = -1;
    e.param.key = -1;
    e.param.value = v;
}

void ClapInstance::noteOn (uint32_t frame, int16_t key, double velocity, int16_t channel)
{
    auto& e = impl->queue.add (frame, CLAP_EVENT_NOTE_ON, sizeof (clap_event_note));
    // The note has no id (-1), so a note-off is matched to it by port 0, channel and key. The
    // header that add filled in is carried over.
    e.note = {e.header, -1, 0, channel, key, velocity};
}

void ClapInstance::noteOff (uint32_t frame, int16_t key, int16_t channel)
{
    auto& e = impl->queue.add (frame, CLAP_EVENT_NOTE_OFF, sizeof (clap_event_note));
    e.note = {e.header, -1, 0, channel, key, 0.0};
}

// The bytes go out unchecked. For example 0x90, 60, 100 is a note-on for key 60 at velocity 100 on
// the first MIDI channel.
void ClapInstance::sendMidi (uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2)
{
    auto& e = impl->queue.add (frame, CLAP_EVENT_MIDI, sizeof (clap_event_midi));
    e.midi.port_index = 0;
    e.midi.data[0] = status;
    e.midi.data[1] = data1;
    e.midi.data[2] = data2;
}

// Runs one block with one stereo input and one stereo output, so both pointer arrays need two
// channels of numSamples. The checks come before anything changes: when one throws, the queue and
// the sample count are as before.
int ClapInstance::process (const float* const* input, float* const* output, uint32_t numSamples,
                           const std::optional<Transport>& transport)
{
    auto& d = *impl;
    if (!d.active)
        throw std::logic_error ("process before activate");
    if (numSamples == 0 || numSamples > d.maxBlock)
        throw std::logic_error ("a block must hold 1 to the activated largest block of samples");
    // Testing the last event is enough because the queue is in time order. In a block of 512,
    // frame 511 passes and 512 throws.
    if (!d.queue.events.empty() && d.queue.events.back().header.time >= numSamples)
        throw std::logic_error ("an event lies beyond the end of the block");

    clap_event_transport t{};
    if (transport)
    {
        t.header = {sizeof (t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
        t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                  CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
                  (transport->playing ? (uint32_t)CLAP_TRANSPORT_IS_PLAYING : 0u);
        // Copied without scaling, so beat positions must already be in CLAP's fixed-point units,
        // where one beat is 2 to the power 31.
        t.song_pos_beats = transport->songPosBeats;
        t.song_pos_seconds = transport->songPosSeconds;
        t.tempo = transport->tempo;
        t.bar_start = transport->barStart;
        t.bar_number = transport->barNumber;
        t.tsig_num = transport->numerator;
        t.tsig_denom = transport->denominator;
    }

    // CLAP uses the same buffer type for input and output, with non-const samples, hence the cast.
    float* in[2]{const_cast<float*> (input[0]), const_cast<float*> (input[1])};
    float* out[2]{output[0], output[1]};
    clap_audio_buffer inputs{in, nullptr, 2, 0, 0};
    clap_audio_buffer outputs{out, nullptr, 2, 0, 0};

    // Without a transport the pointer is null, which tells the plug-in that the host is
    // free-running.
    const clap_process p{d.steadyTime,  numSamples,       transport ? &t : nullptr, &inputs, &outputs, 1, 1,
                         &d.queue.list, &discardingOutput};
    const auto status = d.plugin->process (d.plugin, &p);
    d.steadyTime += numSamples;
    // Event times count from the start of their block, so events left here would be played again
    // in the next one. The queue is emptied whatever the status, which is passed on to the caller
    // unexamined.
    d.queue.events.clear();
    return status;
}

// Delivers queued changes without processing audio. The queue goes over unfiltered, notes and MIDI
// included, and is then empty.
void ClapInstance::flushParameters()
{
    auto& d = *impl;
    d.params->flush (d.plugin, &d.queue.list, &discardingOutput);
    d.queue.events.clear();
}

std::vector<uint8_t> ClapInstance::saveState() const
{
    std::vector<uint8_t> bytes;
    // A host's stream takes what it is given in pieces; this one at most 256 bytes a call, so
    // a plug-in that ignored short writes would lose the rest.
    const clap_ostream stream{&bytes,
                              [] (const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t
                              {
                                  auto& b = *static_cast<std::vector<uint8_t>*> (s->ctx);
                                  // A state of 600 bytes written in one go is taken as 256, 256
                                  // and 88; the returned count tells the plug-in where to
                                  // continue.
                                  const auto n = std::min<uint64_t> (size, 256);
                                  const auto* p = static_cast<const uint8_t*> (buffer);
                                  b.insert (b.end(), p, p + n);
                                  return (int64_t)n;
                              }};
    if (!impl->state->save (impl->plugin, &stream))
        throw std::runtime_error ("the plug-in could not save its state");
    return bytes;
}

// Returns the plug-in's own verdict instead of throwing, so a caller can test how it handles
// damaged or empty data.
bool ClapInstance::loadState (const std::vector<uint8_t>& bytes)
{
    struct Reading
    {
        const std::vector<uint8_t>& bytes;
        size_t position = 0;
    } reading{bytes};
    // Likewise in pieces of at most 256 bytes.
    const clap_istream stream{
        &reading,
        [] (const clap_istream* s, void* buffer, uint64_t size) -> int64_t
        {
            auto& r = *static_cast<Reading*> (s->ctx);
            // The position never passes the size, so the subtraction cannot wrap. For 600 bytes,
            // large reads give 256, 256, 88 and then 0, which CLAP defines as the end of the
            // stream.
            const auto n = std::min<uint64_t> ({size, 256, r.bytes.size() - r.position});
            std::memcpy (buffer, r.bytes.data() + r.position, n);
            r.position += n;
            return (int64_t)n;
        }};
    return impl->state->load (impl->plugin, &stream);
}
} // namespace claphost
