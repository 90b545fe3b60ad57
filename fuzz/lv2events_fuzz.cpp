// The events of an LV2 host's control input and the room in its notify output, as the adjusted LV2
// client reads and writes them: whatever the bytes, nothing is read past the sequence, a value that
// is not a finite number changes nothing, every value stays finite and in range, and the notify
// output holds only whole events within the room the host gave.
//
// Input: two bytes of notify room (little-endian), then the control sequence's body. URIDs are
// small fixed numbers (see uris below), so the fuzzer can reach every message.

#include "FuzzEntry.h"
#include "FuzzRig.h"

#include "lv2/atom/atom.h"
#include "lv2/atom/forge.h"
#include "lv2/atom/util.h"
#include "lv2/patch/patch.h"
#include "lv2/state/state.h"
#include "lv2/urid/urid.h"

#include "plugin/Lv2Messages.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace
{
// URID n is uris[n - 1]; the ten parameters follow.
const char* const uris[] = {
    LV2_ATOM__Object, LV2_ATOM__Blank, LV2_ATOM__Sequence, LV2_ATOM__Chunk, LV2_ATOM__URID, LV2_ATOM__Bool,
    LV2_ATOM__Int, LV2_ATOM__Long, LV2_ATOM__Float, LV2_ATOM__Double, LV2_PATCH__Set, LV2_PATCH__Get,
    LV2_PATCH__subject, LV2_PATCH__property, LV2_PATCH__value, LV2_STATE__StateChanged, "urn:zuvok:plugin",
};
constexpr LV2_URID firstParameter = (LV2_URID) std::size (uris) + 1;

LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
    for (size_t i = 0; i < std::size (uris); ++i)
        if (std::strcmp (uris[i], uri) == 0)
            return (LV2_URID) i + 1;
    for (int i = 0; i < zuvok::numParameters; ++i)
        if (std::string ("urn:zuvok:plugin:") + zuvok::parameterTable[i].id == uri)
            return firstParameter + (LV2_URID) i;
    return 1000; // forge types no message here uses
}

LV2_URID_Map map { nullptr, mapUri };

[[noreturn]] void failure (const char* what)
{
    std::fprintf (stderr, "%s\n", what);
    std::abort();
}

// The notify output as a host reads it: an empty chunk, or a sequence of whole events within the room.
void checkNotify (const std::uint8_t* buffer, std::uint32_t room, const zuvok::lv2::Urids& ids)
{
    const auto* out = reinterpret_cast<const LV2_Atom_Sequence*> (buffer);
    if (out->atom.type != ids.sequence)
    {
        if (out->atom.type != ids.chunk || out->atom.size != 0 || room >= sizeof (LV2_Atom_Sequence))
            failure ("the notify output is neither a sequence nor an empty chunk for want of room");
        return;
    }
    const std::uint64_t size = out->atom.size;
    if (sizeof (LV2_Atom) + size > room || size < sizeof (LV2_Atom_Sequence_Body))
        failure ("the notify sequence is larger than its room or smaller than its header");

    std::uint64_t walked = sizeof (LV2_Atom_Sequence_Body);
    zuvok::lv2::forEachWholeEvent (out, ids.object, ids.blank, [&] (const LV2_Atom_Event* event)
    {
        if (event->body.type != ids.object || ! zuvok::lv2::isWholeObject (reinterpret_cast<const LV2_Atom_Object*> (&event->body)))
            failure ("the notify output holds an event that is not a whole object");
        walked += sizeof (LV2_Atom_Event) + zuvok::lv2::padded (event->body.size);
    });
    if (walked != size)
        failure ("the notify sequence holds bytes that are not whole events");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static FuzzRig rig;
    static const zuvok::lv2::Urids ids { map, "urn:zuvok:plugin" };
    static zuvok::lv2::EventWriter writer { map, ids.sequence, ids.chunk };
    if (size < 2 || size > 65536)
        return 0;

    rig.reset();
    const auto before = rig.values();

    // The control sequence, in storage exactly as large as its header says.
    const auto bodyBytes = size - 2;
    std::unique_ptr<std::uint8_t[]> input (new std::uint8_t[sizeof (LV2_Atom) + bodyBytes]);
    const LV2_Atom header { (std::uint32_t) bodyBytes, ids.sequence };
    std::memcpy (input.get(), &header, sizeof (header));
    std::memcpy (input.get() + sizeof (header), data + 2, bodyBytes);

    bool anySet = false;
    zuvok::lv2::forEachWholeEvent (reinterpret_cast<const LV2_Atom_Sequence*> (input.get()), ids.object, ids.blank,
                                   [&] (const LV2_Atom_Event* event)
    {
        zuvok::lv2::readPatchSet (event, ids, [&] (LV2_URID property, float value)
        {
            if (! std::isfinite (value))
                failure ("a value that is not a finite number got through");
            if (property < firstParameter || property >= firstParameter + zuvok::numParameters)
                return;
            // As the client's parameter storage applies a host's plain value.
            auto* param = dynamic_cast<juce::RangedAudioParameter*> (rig.processor->getParameters()[(int) (property - firstParameter)]);
            param->setValueNotifyingHost (param->convertTo0to1 (value));
            anySet = true;
        });
        (void) zuvok::lv2::isPatchGet (event, ids);
    });
    rig.check (anySet, before);

    // The notify output, with the room the input gives: every value and a state change.
    const std::uint32_t room = (std::uint32_t) data[0] | ((std::uint32_t) data[1] << 8);
    std::unique_ptr<std::uint8_t[]> notify (new std::uint8_t[sizeof (LV2_Atom) + room]);
    const LV2_Atom chunk { room, ids.chunk };
    std::memcpy (notify.get(), &chunk, sizeof (chunk));
    writer.begin (reinterpret_cast<LV2_Atom_Sequence*> (notify.get()));
    for (int i = 0; i < zuvok::numParameters; ++i)
        (void) zuvok::lv2::writePatchSet (writer, ids, firstParameter + (LV2_URID) i, *rig.processor->getParameters()[i]);
    (void) zuvok::lv2::writeEmptyObject (writer, mapUri (nullptr, LV2_STATE__StateChanged));
    checkNotify (notify.get(), room, ids);
    return 0;
}
