// LV2 event sequences where they cross between host and plug-in: every size a host wrote is
// checked against what holds it before anything is read, and only whole events that fit are
// written back.
#pragma once

// After LV2's atom headers (lv2/atom/atom.h, lv2/atom/forge.h), as JUCE's LV2 code includes them.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zuvok::lv2
{
constexpr std::uint64_t padded (std::uint64_t size) noexcept { return (size + 7u) & ~std::uint64_t { 7u }; }

// Whether every property of an object lies within the object: its key and value header, then
// the value itself. JUCE's readers only check where a property starts.
inline bool isWholeObject (const LV2_Atom_Object* object) noexcept
{
    const std::uint64_t size = object->atom.size;
    if (size < sizeof (LV2_Atom_Object_Body))
        return false;

    const auto* body = reinterpret_cast<const std::uint8_t*> (&object->body);
    for (std::uint64_t at = sizeof (LV2_Atom_Object_Body); at < size;)
    {
        if (size - at < sizeof (LV2_Atom_Property_Body))
            return false;
        const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*> (body + at);
        if (size - at - sizeof (LV2_Atom_Property_Body) < property->value.size)
            return false;
        at += sizeof (LV2_Atom_Property_Body) + padded (property->value.size);
    }
    return true;
}

// Calls back with each event of a host's sequence that lies wholly within it and, when it is an
// object (or a blank, its older name), whose every property lies within it. A malformed object is
// skipped; an event that runs past the sequence ends the walk, since nothing after it can be found.
template <typename Callback>
void forEachWholeEvent (const LV2_Atom_Sequence* sequence, LV2_URID objectType, LV2_URID blankType, Callback&& callback)
{
    const std::uint64_t size = sequence->atom.size;
    const auto* body = reinterpret_cast<const std::uint8_t*> (&sequence->body);

    for (std::uint64_t at = sizeof (LV2_Atom_Sequence_Body); at <= size && size - at >= sizeof (LV2_Atom_Event);)
    {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*> (body + at);
        if (size - at - sizeof (LV2_Atom_Event) < event->body.size)
            return;

        const bool isObject = event->body.type == objectType || event->body.type == blankType;
        if (! isObject || isWholeObject (reinterpret_cast<const LV2_Atom_Object*> (&event->body)))
            callback (event);
        at += sizeof (LV2_Atom_Event) + padded (event->body.size);
    }
}

// Writes a sequence into a host's output buffer, whatever room the host gave: an event is built
// aside and copied in only when all of it fits, so the host never reads half an event. The forge
// is set up once, off the audio thread (setting it up maps URIs).
class EventWriter
{
public:
    EventWriter (const LV2_URID_Map& map, LV2_URID sequenceTypeIn, LV2_URID chunkTypeIn)
        : sequenceType (sequenceTypeIn), chunkType (chunkTypeIn)
    {
        // The forge only maps its URIs here; it keeps nothing of the map.
        lv2_atom_forge_init (&forge, const_cast<LV2_URID_Map*> (&map));
    }

    // Starts the block's sequence in the host's buffer. The room is what the host set as the
    // buffer's size, counted, as JUCE counts it, from the start of the buffer.
    void begin (LV2_Atom_Sequence* buffer) noexcept
    {
        out = buffer;
        if (out == nullptr)
            return;
        room = out->atom.size;
        if (room < sizeof (LV2_Atom_Sequence))
        {
            // Not even an empty sequence fits: the host finds an empty chunk.
            out->atom = { 0, chunkType };
            out = nullptr;
            return;
        }
        out->atom = { sizeof (LV2_Atom_Sequence_Body), sequenceType };
        out->body = { 0, 0 };
    }

    // Builds one event (frame time and body) with build (LV2_Atom_Forge*) and appends it when it
    // is whole and fits. False when it was not written.
    template <typename Build>
    bool append (Build&& build) noexcept
    {
        alignas (8) std::uint8_t event[256];
        lv2_atom_forge_set_buffer (&forge, event, sizeof (event));
        build (&forge);

        const auto* built = reinterpret_cast<const LV2_Atom_Event*> (event);
        const std::uint64_t bytes = forge.offset;
        if (out == nullptr || bytes < sizeof (LV2_Atom_Event) || bytes != sizeof (LV2_Atom_Event) + padded (built->body.size))
            return false;

        const std::uint64_t used = sizeof (LV2_Atom) + out->atom.size;
        if (room < used || room - used < bytes)
            return false;
        std::memcpy (reinterpret_cast<std::uint8_t*> (out) + used, event, (size_t) bytes);
        out->atom.size += (std::uint32_t) bytes;
        return true;
    }

private:
    LV2_Atom_Forge forge;
    LV2_Atom_Sequence* out = nullptr;
    std::uint64_t room = 0;
    LV2_URID sequenceType, chunkType;
};
} // namespace zuvok::lv2
