#pragma once

// The built LV2 bundle driven through its descriptor, as a host's own code drives it, for what
// JUCE's LV2 hosting never sends: hand-made event sequences, any maximum block length, an output
// buffer of any size.

#include <juce_core/juce_core.h>

#include "lv2/atom/atom.h"
#include "lv2/atom/forge.h"
#include "lv2/atom/util.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/patch/patch.h"
#include "lv2/state/state.h"
#include "lv2/urid/urid.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuvoktest
{
// A URID map of the test's own.
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const auto [it, added] = ids.emplace (uri, (LV2_URID) ids.size() + 1);
        if (added)
            uris.push_back (uri);
        return it->second;
    }
    const std::string& uri (LV2_URID id) const { return uris.at (id - 1); }

    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// The plug-in's library, opened once.
class Lv2Library
{
public:
    explicit Lv2Library (const juce::File& bundle)
        : handle (dlopen (bundle.getChildFile ("libZUVOK.so").getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL))
    {
        if (handle != nullptr)
            if (auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (handle, "lv2_descriptor")))
                descriptor = entry (0);
    }
    ~Lv2Library()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle;
    const LV2_Descriptor* descriptor = nullptr;
};

// Port indices as the bundle's description numbers them (audio first, then the event ports).
enum Lv2Port : uint32_t
{
    audioInLeft,
    audioInRight,
    audioOutLeft,
    audioOutRight,
    controlIn,
    notifyOut,
    latencyOut,
    freeWheelIn,
    enabledIn,
};

// One instance, its ports connected to buffers of the test's own.
class RawLv2
{
public:
    // Null when the plug-in refuses these options. maxBlock is given as the atom type named.
    static std::unique_ptr<RawLv2> make (const Lv2Library& library, const juce::File& bundle, double sampleRate,
                                         int64_t maxBlock, bool maxBlockAsLong = false)
    {
        auto raw = std::unique_ptr<RawLv2> (new RawLv2());
        if (! raw->instantiate (library, bundle, sampleRate, maxBlock, maxBlockAsLong))
            return {};
        return raw;
    }

    ~RawLv2()
    {
        if (handle != nullptr)
        {
            descriptor->deactivate (handle);
            descriptor->cleanup (handle);
        }
    }

    // Runs `frames` of the given input (silence when empty) with `events` in the control input
    // (a sequence's whole bytes, atom header first). The notify output has `notifyRoom` bytes.
    void run (uint32_t frames, const std::vector<uint8_t>& events = {}, const std::vector<float>& input = {},
              uint32_t notifyRoom = 8192)
    {
        for (auto* channel : { &inLeft, &inRight, &outLeft, &outRight })
            channel->assign (frames, 0.0f);
        if (! input.empty())
        {
            std::copy (input.begin(), input.begin() + frames, inLeft.begin());
            std::copy (input.begin(), input.begin() + frames, inRight.begin());
        }

        control = events.empty() ? emptySequence() : events;
        // Exactly as large as the host says (the header and the room it gives), so a write past it
        // is a write past the allocation.
        notify.assign (sizeof (LV2_Atom) + notifyRoom, 0xAA);
        auto* out = reinterpret_cast<LV2_Atom*> (notify.data());
        out->size = notifyRoom;
        out->type = map.map (LV2_ATOM__Chunk);

        descriptor->connect_port (handle, audioInLeft, inLeft.data());
        descriptor->connect_port (handle, audioInRight, inRight.data());
        descriptor->connect_port (handle, audioOutLeft, outLeft.data());
        descriptor->connect_port (handle, audioOutRight, outRight.data());
        descriptor->connect_port (handle, controlIn, control.data());
        descriptor->connect_port (handle, notifyOut, notify.data());
        descriptor->run (handle, frames);
    }

    // A parameter's control port (the parameters' ports follow enabledIn, in the table's order).
    void connectParameterPort (int parameterIndex, float* value)
    {
        descriptor->connect_port (handle, (uint32_t) enabledIn + 1 + (uint32_t) parameterIndex, value);
    }

    // The notify output of the last run, as the host reads it.
    const LV2_Atom_Sequence* notified() const { return reinterpret_cast<const LV2_Atom_Sequence*> (notify.data()); }

    // The state text the plug-in stores for a session.
    juce::String stateText()
    {
        const auto* iface = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        juce::String text;
        if (iface == nullptr)
            return text;
        iface->save (handle, [] (LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t, uint32_t)
        {
            *static_cast<juce::String*> (h) = juce::String::fromUTF8 (static_cast<const char*> (value), (int) size).trimCharactersAtEnd (juce::String::charToString (0));
            return LV2_STATE_SUCCESS;
        }, &text, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        return text;
    }

    // A sequence of one object event built by `body` (which forges the object itself).
    template <typename Body>
    std::vector<uint8_t> sequenceOf (Body&& body)
    {
        std::vector<uint8_t> buffer (4096);
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &map.feature);
        lv2_atom_forge_set_buffer (&forge, buffer.data(), buffer.size());
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        body (&forge);
        lv2_atom_forge_pop (&forge, &sequence);
        buffer.resize (sizeof (LV2_Atom) + reinterpret_cast<LV2_Atom*> (buffer.data())->size);
        return buffer;
    }

    // patch:Set of a parameter (by its ID) to the atom `value` forges, as one event.
    template <typename Value>
    void forgeSet (LV2_Atom_Forge* forge, const char* id, Value&& value)
    {
        lv2_atom_forge_frame_time (forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (forge, &object, 0, map.map (LV2_PATCH__Set));
        lv2_atom_forge_key (forge, map.map (LV2_PATCH__property));
        lv2_atom_forge_urid (forge, map.map ((std::string (ZUVOK_LV2_URI) + ":" + id).c_str()));
        lv2_atom_forge_key (forge, map.map (LV2_PATCH__value));
        value (forge);
        lv2_atom_forge_pop (forge, &object);
    }

    void forgeGet (LV2_Atom_Forge* forge)
    {
        lv2_atom_forge_frame_time (forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (forge, &object, 0, map.map (LV2_PATCH__Get));
        lv2_atom_forge_pop (forge, &object);
    }

    // The values the plug-in tells the host (patch:Set in the notify output), by parameter ID.
    // Expects a well-formed output (see Lv2MessageTests).
    std::map<std::string, double> toldValues()
    {
        std::map<std::string, double> values;
        const auto* seq = notified();
        if (seq->atom.type != map.map (LV2_ATOM__Sequence))
            return values;
        const auto prefix = std::string (ZUVOK_LV2_URI) + ":";
        LV2_ATOM_SEQUENCE_FOREACH (seq, event)
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != map.map (LV2_PATCH__Set))
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, map.map (LV2_PATCH__property), &property, map.map (LV2_PATCH__value), &value, 0);
            if (property == nullptr || value == nullptr)
                continue;
            const auto name = map.uri (reinterpret_cast<const LV2_Atom_URID*> (property)->body).substr (prefix.size());
            if (value->type == map.map (LV2_ATOM__Float))
                values[name] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
            else
                values[name] = reinterpret_cast<const LV2_Atom_Int*> (value)->body;
        }
        return values;
    }

    UridMap map;
    std::vector<float> inLeft, inRight, outLeft, outRight;

private:
    RawLv2() = default;

    bool instantiate (const Lv2Library& library, const juce::File& bundle, double sampleRate, int64_t maxBlock, bool asLong)
    {
        descriptor = library.descriptor;
        if (descriptor == nullptr)
            return false;

        maxBlock32 = (int32_t) maxBlock;
        maxBlock64 = maxBlock;
        options[0] = { LV2_OPTIONS_INSTANCE, 0, map.map (LV2_BUF_SIZE__maxBlockLength), asLong ? 8u : 4u,
                       map.map (asLong ? LV2_ATOM__Long : LV2_ATOM__Int), asLong ? (const void*) &maxBlock64 : (const void*) &maxBlock32 };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        mapFeature = { LV2_URID__map, &map.feature };
        optionsFeature = { LV2_OPTIONS__options, options };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

        const auto path = bundle.getFullPathName() + "/";
        handle = descriptor->instantiate (descriptor, sampleRate, path.toRawUTF8(), features);
        if (handle == nullptr)
            return false;

        descriptor->connect_port (handle, latencyOut, &latency);
        descriptor->connect_port (handle, freeWheelIn, &freeWheeling);
        descriptor->connect_port (handle, enabledIn, &enabled);
        descriptor->activate (handle);
        return true;
    }

    std::vector<uint8_t> emptySequence()
    {
        return sequenceOf ([] (LV2_Atom_Forge*) {});
    }

    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    int32_t maxBlock32 = 0;
    int64_t maxBlock64 = 0;
    LV2_Options_Option options[2] {};
    LV2_Feature mapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<uint8_t> control, notify;
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
};
} // namespace zuvoktest
