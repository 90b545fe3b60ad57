// What the adjusted LV2 client says and hears beyond JUCE 7.0.5's own: values in the type the
// bundle's description gives each parameter, patch messages written as objects or blanks, and
// only values that are finite numbers.
#pragma once

// Included after LV2's atom and patch headers (by the adjusted JUCE LV2 client, after JUCE's own).
#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/Lv2Sequences.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace zuvok::lv2
{
// The URIDs the messages use, mapped once when an instance is made (mapping may lock).
struct Urids
{
    Urids (const LV2_URID_Map& map, const char* pluginUri)
    {
        const auto id = [&map] (const char* uri) { return map.map (map.handle, uri); };
        plugin = id (pluginUri);
        object = id (LV2_ATOM__Object);
        blank = id (LV2_ATOM__Blank);
        sequence = id (LV2_ATOM__Sequence);
        chunk = id (LV2_ATOM__Chunk);
        urid = id (LV2_ATOM__URID);
        boolean = id (LV2_ATOM__Bool);
        int32 = id (LV2_ATOM__Int);
        int64 = id (LV2_ATOM__Long);
        float32 = id (LV2_ATOM__Float);
        float64 = id (LV2_ATOM__Double);
        set = id (LV2_PATCH__Set);
        get = id (LV2_PATCH__Get);
        subject = id (LV2_PATCH__subject);
        property = id (LV2_PATCH__property);
        value = id (LV2_PATCH__value);
    }

    LV2_URID plugin, object, blank, sequence, chunk, urid, boolean, int32, int64, float32, float64,
        set, get, subject, property, value;
};

namespace detail
{
template <typename T>
T bodyAs (const LV2_Atom* atom) noexcept
{
    T result;
    std::memcpy (&result, atom + 1, sizeof (T));
    return result;
}

// The number a numeric atom of exactly its type's size holds, if it is a finite one.
inline std::optional<double> finiteNumber (const LV2_Atom* atom, const Urids& ids) noexcept
{
    double number = 0.0;
    if ((atom->type == ids.boolean || atom->type == ids.int32) && atom->size == sizeof (int32_t))
        number = bodyAs<int32_t> (atom);
    else if (atom->type == ids.int64 && atom->size == sizeof (int64_t))
        number = (double) bodyAs<int64_t> (atom);
    else if (atom->type == ids.float32 && atom->size == sizeof (float))
        number = bodyAs<float> (atom);
    else if (atom->type == ids.float64 && atom->size == sizeof (double))
        number = bodyAs<double> (atom);
    else
        return std::nullopt;

    if (! std::isfinite (number))
        return std::nullopt;
    return number;
}

// The event as an object of the given type (written as atom:Object or, in older hosts'
// code, atom:Blank), or nothing.
inline const LV2_Atom_Object* objectOfType (const LV2_Atom_Event* event, const Urids& ids, LV2_URID wanted) noexcept
{
    if (event->body.type != ids.object && event->body.type != ids.blank)
        return nullptr;
    const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
    return object->body.otype == wanted ? object : nullptr;
}
} // namespace detail

// A patch:Set addressed to the plug-in, from an event forEachWholeEvent passed (so every property
// lies within the object): calls
// set (property, value) with the plain value. A value that is not a finite number, or not a
// number at all, changes nothing; a finite one beyond float's range is held at its ends.
template <typename Set>
void readPatchSet (const LV2_Atom_Event* event, const Urids& ids, Set&& set)
{
    const auto* object = detail::objectOfType (event, ids, ids.set);
    if (object == nullptr)
        return;

    const LV2_Atom* subject = nullptr;
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    const std::uint64_t size = object->atom.size;
    const auto* body = reinterpret_cast<const std::uint8_t*> (&object->body);
    for (std::uint64_t at = sizeof (LV2_Atom_Object_Body); at + sizeof (LV2_Atom_Property_Body) <= size;)
    {
        const auto* p = reinterpret_cast<const LV2_Atom_Property_Body*> (body + at);
        if (p->key == ids.subject)
            subject = &p->value;
        else if (p->key == ids.property)
            property = &p->value;
        else if (p->key == ids.value)
            value = &p->value;
        at += sizeof (LV2_Atom_Property_Body) + padded (p->value.size);
    }

    const auto isUrid = [&ids] (const LV2_Atom* atom) { return atom->type == ids.urid && atom->size == sizeof (LV2_URID); };
    if (subject != nullptr && ! (isUrid (subject) && detail::bodyAs<LV2_URID> (subject) == ids.plugin))
        return;
    if (property == nullptr || value == nullptr || ! isUrid (property))
        return;

    if (const auto number = detail::finiteNumber (value, ids))
        set (detail::bodyAs<LV2_URID> (property), (float) std::clamp (*number, (double) -FLT_MAX, (double) FLT_MAX));
}

// Whether the event asks for the plug-in's values (patch:Get).
inline bool isPatchGet (const LV2_Atom_Event* event, const Urids& ids) noexcept
{
    return detail::objectOfType (event, ids, ids.get) != nullptr;
}

// A parameter's value as the description types it (cmake/FixLv2Ttl.cmake): a switch as atom:Bool,
// a choice or whole number as atom:Int, anything else as atom:Float. JUCE sent every value as a
// float, which hosts that read the declared type show wrongly.
inline void forgeValue (LV2_Atom_Forge* forge, const juce::AudioProcessorParameter& param)
{
    const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&param);
    const float plain = ranged != nullptr ? ranged->convertFrom0to1 (ranged->getValue()) : param.getValue();

    if (dynamic_cast<const juce::AudioParameterBool*> (&param) != nullptr)
        lv2_atom_forge_bool (forge, plain >= 0.5f);
    else if (dynamic_cast<const juce::AudioParameterInt*> (&param) != nullptr
             || dynamic_cast<const juce::AudioParameterChoice*> (&param) != nullptr)
        lv2_atom_forge_int (forge, (int32_t) std::lround (plain));
    else
        lv2_atom_forge_float (forge, plain);
}

// Tells the host a parameter's value: a patch:Set event at the start of the block. False when
// the host's buffer had no room for it.
inline bool writePatchSet (EventWriter& writer, const Urids& ids, LV2_URID property, const juce::AudioProcessorParameter& param)
{
    return writer.append ([&] (LV2_Atom_Forge* forge)
    {
        lv2_atom_forge_frame_time (forge, 0);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object (forge, &frame, 0, ids.set);
        lv2_atom_forge_key (forge, ids.property);
        lv2_atom_forge_urid (forge, property);
        lv2_atom_forge_key (forge, ids.value);
        forgeValue (forge, param);
        lv2_atom_forge_pop (forge, &frame);
    });
}

// An object of the given type with no properties (state:StateChanged), at the start of the block.
inline bool writeEmptyObject (EventWriter& writer, LV2_URID type)
{
    return writer.append ([&] (LV2_Atom_Forge* forge)
    {
        lv2_atom_forge_frame_time (forge, 0);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object (forge, &frame, 0, type);
        lv2_atom_forge_pop (forge, &frame);
    });
}
} // namespace zuvok::lv2
