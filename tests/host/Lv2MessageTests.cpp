// What an LV2 host hands the plug-in beyond what JUCE's LV2 hosting sends, through the built
// bundle's descriptor: patch messages with values that are not finite numbers, event sequences
// whose sizes do not fit what holds them, maximum block lengths of any size and notify outputs of
// any room. Under the sanitizer run the buffers are exactly as large as their sizes say, so a read
// or write past one is caught.

#include "MemoryUse.h"
#include "plugin/BlockLength.h"
#include "RawLv2.h"
#include "StateBlocks.h"
#include "ZuvokHost.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <functional>
#include <cmath>
#include <limits>


using namespace zuvoktest;

namespace
{
const Lv2Library& library()
{
    static Lv2Library lib (bundle (HostFormat::lv2));
    return lib;
}

std::unique_ptr<RawLv2> instance (int64_t maxBlock = 512, bool asLong = false)
{
    return RawLv2::make (library(), bundle (HostFormat::lv2), 48000.0, maxBlock, asLong);
}

// What the plug-in tells a host that asks for its values.
std::map<std::string, double> askValues (RawLv2& p)
{
    p.run (64, p.sequenceOf ([&] (LV2_Atom_Forge* f) { p.forgeGet (f); }));
    return p.toldValues();
}

// A 220 Hz sine at half scale.
std::vector<float> sine (size_t frames)
{
    std::vector<float> s (frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = 0.5f * (float) std::sin (2.0 * M_PI * 220.0 * (double) i / 48000.0);
    return s;
}
} // namespace

// A patch:Set whose value is NaN or infinite, as float or double, for every parameter: JUCE 7.0.5's
// client put NaN into INPUT, FEEDBACK, FACTOR, WIDTH, SPEED and MIX (the saved state then held
// "nan", and MIX NaN silenced the output) and 0 into the others. Now nothing changes.
TEST (Lv2Messages, valuesThatAreNotFiniteNumbersChangeNothing)
{
    const struct
    {
        const char* name;
        bool asDouble;
        double value;
    } cases[] = {
        { "float NaN", false, std::numeric_limits<double>::quiet_NaN() },
        { "double NaN", true, std::numeric_limits<double>::quiet_NaN() },
        { "float +infinity", false, std::numeric_limits<double>::infinity() },
        { "double -infinity", true, -std::numeric_limits<double>::infinity() },
    };

    for (const auto& c : cases)
    {
        auto p = instance();
        ASSERT_NE (p, nullptr);
        const auto before = askValues (*p);
        ASSERT_EQ (before.size(), (size_t) zuvok::numParameters);

        p->run (512, p->sequenceOf ([&] (LV2_Atom_Forge* f)
        {
            for (const auto& info : zuvok::parameterTable)
                p->forgeSet (f, info.id, [&] (LV2_Atom_Forge* g)
                {
                    if (c.asDouble)
                        lv2_atom_forge_double (g, c.value);
                    else
                        lv2_atom_forge_float (g, (float) c.value);
                });
        }), sine (512));

        EXPECT_EQ (askValues (*p), before) << c.name;
        const auto saved = parametersInStateText (p->stateText());
        ASSERT_EQ (saved.size(), (size_t) zuvok::numParameters) << c.name;
        // The state holds each parameter's own float, the host hears it through its normalised
        // value: the two may be a unit in the last place apart.
        for (const auto& [id, value] : saved)
            EXPECT_NEAR (value, before.at (id.toStdString()), 1e-6 * (1.0 + std::abs (value))) << c.name << ": " << id;

        // DEFAULT passes the input through, so the output is the input, not silence.
        const auto input = sine (512);
        p->run (512, {}, input);
        EXPECT_EQ (p->outLeft, input) << c.name;
    }

    // The same messages with finite values do reach the plug-in, double or float, and a finite
    // double beyond float's range is held at the parameter's end.
    auto p = instance();
    ASSERT_NE (p, nullptr);
    p->run (64, p->sequenceOf ([&] (LV2_Atom_Forge* f)
    {
        p->forgeSet (f, "feedback", [] (LV2_Atom_Forge* g) { lv2_atom_forge_double (g, 0.5); });
        p->forgeSet (f, "width", [] (LV2_Atom_Forge* g) { lv2_atom_forge_float (g, 0.25f); });
        p->forgeSet (f, "mix", [] (LV2_Atom_Forge* g) { lv2_atom_forge_double (g, 1e300); });
    }));
    const auto after = askValues (*p);
    EXPECT_NEAR (after.at ("feedback"), 0.5, 1e-6);
    EXPECT_NEAR (after.at ("width"), 0.25, 1e-6);
    EXPECT_EQ (after.at ("mix"), 1.0);
}

// Events in the control input whose sizes do not fit what holds them: an event running past its
// sequence crashed run() (SIGSEGV), and an object claiming more than its event was read past its
// end and applied. Each message below sets MIX to +100 %, and is followed by a sound one setting
// FEEDBACK to 0.5: what does not fit is skipped whole, and what follows is read where it can still
// be found (not after an event that runs past the sequence, whose end is unknown).
TEST (Lv2Messages, eventsThatDoNotFitWhatHoldsThemAreSkippedWhole)
{
    auto p = instance();
    ASSERT_NE (p, nullptr);
    const auto sound = p->sequenceOf ([&] (LV2_Atom_Forge* f)
    {
        p->forgeSet (f, "mix", [] (LV2_Atom_Forge* g) { lv2_atom_forge_float (g, 1.0f); });
        p->forgeSet (f, "feedback", [] (LV2_Atom_Forge* g) { lv2_atom_forge_float (g, 0.5f); });
    });

    // Offsets into `sound`: the sequence's header, the first event and its object, the first
    // property after the object's header (patch:property), then patch:value.
    constexpr size_t first = sizeof (LV2_Atom_Sequence);
    constexpr size_t firstObject = first + offsetof (LV2_Atom_Event, body);
    constexpr size_t propertyValue = first + sizeof (LV2_Atom_Event) + sizeof (LV2_Atom_Object_Body) + 24;
    const auto u32 = [] (std::vector<uint8_t>& bytes, size_t at) -> uint32_t& { return *reinterpret_cast<uint32_t*> (bytes.data() + at); };
    const uint32_t objectSize = *reinterpret_cast<const uint32_t*> (sound.data() + firstObject);

    const struct
    {
        const char* name;
        std::function<void (std::vector<uint8_t>&)> damage;
        bool mixSet, feedbackSet;
    } cases[] = {
        { "nothing damaged", [] (std::vector<uint8_t>&) {}, true, true },
        { "an object claiming 4096 bytes more than the sequence holds", [&] (std::vector<uint8_t>& b) { u32 (b, firstObject) += 4096; }, false, false },
        { "an event whose size runs to 4 GiB", [&] (std::vector<uint8_t>& b) { u32 (b, firstObject) = 0xfffffff0u; }, false, false },
        { "a value that runs past its object", [&] (std::vector<uint8_t>& b) { u32 (b, propertyValue + 8) += 64; }, false, true },
        { "a value of 4 GiB inside a small object", [&] (std::vector<uint8_t>& b) { u32 (b, propertyValue + 8) = 0xfffffff8u; }, false, true },
        { "an object whose last value lies partly outside it",
          [&] (std::vector<uint8_t>& b)
          {
              // The object says it ends 8 bytes early; the next event follows where it says.
              u32 (b, firstObject) -= 8;
              const auto end = first + sizeof (LV2_Atom_Event) + objectSize;
              b.erase (b.begin() + (long) end - 8, b.begin() + (long) end);
              u32 (b, 0) -= 8;
          },
          false, true },
        { "an object too small for its own header",
          [&] (std::vector<uint8_t>& b)
          {
              u32 (b, firstObject) = 4;
              const auto end = first + sizeof (LV2_Atom_Event) + objectSize;
              b.erase (b.begin() + (long) first + (long) sizeof (LV2_Atom_Event) + 8, b.begin() + (long) end);
              u32 (b, 0) -= objectSize - 8;
          },
          false, true },
        { "a float value of 8 bytes", [&] (std::vector<uint8_t>& b) { u32 (b, propertyValue + 8) = 8; }, false, true },
        { "a sequence shorter than its own header", [&] (std::vector<uint8_t>& b) { u32 (b, 0) = 4; }, false, false },
        { "a sequence that ends inside an event's header", [&] (std::vector<uint8_t>& b) { u32 (b, 0) = 8 + 12; b.resize (sizeof (LV2_Atom) + 20); }, false, false },
    };

    for (const auto& c : cases)
    {
        auto q = instance();
        ASSERT_NE (q, nullptr);
        const auto before = askValues (*q);
        auto bytes = sound;
        c.damage (bytes);
        // Exactly as long as the sequence says it is, where that is no longer than what was built.
        bytes.resize (std::min<size_t> (bytes.size(), sizeof (LV2_Atom) + u32 (bytes, 0)));
        q->run (512, bytes);

        const auto after = askValues (*q);
        EXPECT_EQ (after.at ("mix"), c.mixSet ? 1.0 : before.at ("mix")) << c.name;
        EXPECT_NEAR (after.at ("feedback"), c.feedbackSet ? 0.5 : before.at ("feedback"), 1e-6) << c.name;
    }
}

// A negative or zero bufsz:maxBlockLength crashed the client's constructor in a memset (-1, -2,
// INT_MIN); it is refused as a missing one is. Any positive one is taken, whatever its atom type.
TEST (Lv2Messages, aMaximumBlockLengthBelowOneRefusesTheInstance)
{
    const struct
    {
        int64_t maxBlock;
        bool asLong, taken;
    } cases[] = {
        { -1, false, false }, { -2, false, false }, { INT_MIN, false, false }, { -65536, false, false },
        { 0, false, false },  { -1, true, false },  { 1, false, true },        { 512, false, true },
        { 4096, true, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (instance (c.maxBlock, c.asLong) != nullptr, c.taken) << c.maxBlock << (c.asLong ? " as atom:Long" : "");
}

// The storage an instance takes no longer grows with the maximum block length a host announces
// (10^8 took 3.1 GB, 2^31-1 took 16.8 GB and 18 s), and a block longer than the storage runs in
// pieces that sound exactly like the same audio sent in blocks of that length.
TEST (Lv2Messages, memoryStaysBoundedWhateverBlockLengthIsAnnouncedAndTheSoundIsTheSame)
{
    constexpr uint32_t piece = zuvok::blocks::maxPrepared;
    constexpr uint32_t length = 3 * piece + 100;
    const auto input = sine (length);
    const auto settings = [] (RawLv2& p)
    {
        return p.sequenceOf ([&] (LV2_Atom_Forge* f)
        {
            p.forgeSet (f, "mix", [] (LV2_Atom_Forge* g) { lv2_atom_forge_float (g, 0.5f); });
            p.forgeSet (f, "feedback", [] (LV2_Atom_Forge* g) { lv2_atom_forge_float (g, 0.6f); });
            p.forgeSet (f, "range", [] (LV2_Atom_Forge* g) { lv2_atom_forge_int (g, 4); });
        });
    };

    auto reference = instance (piece);
    ASSERT_NE (reference, nullptr);
    std::vector<float> expected;
    reference->run (0, settings (*reference));
    for (uint32_t start = 0; start < length; start += piece)
    {
        const auto n = std::min<uint32_t> (piece, length - start);
        reference->run (n, {}, std::vector<float> (input.begin() + start, input.begin() + start + n));
        expected.insert (expected.end(), reference->outLeft.begin(), reference->outLeft.end());
    }

    const struct
    {
        int64_t maxBlock;
        bool asLong;
    } cases[] = { { 100000000, false }, { INT_MAX, false }, { int64_t { 1 } << 40, true } };

    for (const auto& c : cases)
    {
        const auto residentBefore = residentBytes();
        auto p = instance (c.maxBlock, c.asLong);
        ASSERT_NE (p, nullptr) << c.maxBlock;
        const auto grown = residentBytes() - residentBefore;
        EXPECT_LT (grown, instanceBytesBound) << "announcing " << c.maxBlock << " took " << (grown >> 20) << " MB";

        p->run (0, settings (*p));
        p->run (length, {}, input);
        EXPECT_EQ (p->outLeft, expected) << "announcing " << c.maxBlock;
    }
}

// The notify output, whatever room the host gives it (the description asks for 8912 bytes):
// with 40 bytes the sequence ended in an event of atom type 0 whose body ran past the sequence,
// with 64 or 200 it held a patch:Set with no value. Now it holds only whole, well-formed events,
// within the room; a value that did not fit goes out with a later block, so with room for one
// event at least every value reaches the host.
TEST (Lv2Messages, theNotifyOutputHoldsOnlyWholeEventsThatFit)
{
    constexpr uint32_t setBytes = 72; // a patch:Set event with one 4-byte value
    for (uint32_t room : { 0u, 7u, 8u, 15u, 16u, 23u, 24u, 40u, 64u, 80u, 87u, 88u, 200u, 8912u })
    {
        auto p = instance();
        ASSERT_NE (p, nullptr);
        std::map<std::string, double> told;

        for (int block = 0; block < 12; ++block)
        {
            p->run (64, block == 0 ? p->sequenceOf ([&] (LV2_Atom_Forge* f) { p->forgeGet (f); }) : std::vector<uint8_t> {},
                    {}, room);
            const auto* out = p->notified();
            if (out->atom.type != p->map.map (LV2_ATOM__Sequence))
            {
                EXPECT_EQ (out->atom.size, 0u) << room << " bytes";
                EXPECT_LT (room, sizeof (LV2_Atom_Sequence)) << room << " bytes";
                continue;
            }

            const uint64_t size = out->atom.size;
            ASSERT_LE (sizeof (LV2_Atom) + size, room) << room << " bytes";
            ASSERT_GE (size, sizeof (LV2_Atom_Sequence_Body)) << room << " bytes";
            const auto* body = reinterpret_cast<const uint8_t*> (&out->body);
            for (uint64_t at = sizeof (LV2_Atom_Sequence_Body); at < size;)
            {
                ASSERT_LE (at + sizeof (LV2_Atom_Event), size) << room << " bytes: an event header past the end";
                const auto* event = reinterpret_cast<const LV2_Atom_Event*> (body + at);
                ASSERT_LE (at + sizeof (LV2_Atom_Event) + event->body.size, size) << room << " bytes: an event body past the end";
                ASSERT_EQ (event->body.type, p->map.map (LV2_ATOM__Object)) << room << " bytes";
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
                if (object->body.otype == p->map.map (LV2_PATCH__Set))
                {
                    EXPECT_EQ (event->body.size, setBytes - sizeof (LV2_Atom_Event)) << room << " bytes: a patch:Set without its value";
                    const LV2_Atom* value = nullptr;
                    lv2_atom_object_get (object, p->map.map (LV2_PATCH__value), &value, 0);
                    EXPECT_NE (value, nullptr) << room << " bytes";
                }
                at += sizeof (LV2_Atom_Event) + ((event->body.size + 7u) & ~7u);
            }
            for (const auto& [id, value] : p->toldValues())
                told[id] = value;
        }

        const bool roomForOne = room >= sizeof (LV2_Atom_Sequence) + setBytes;
        EXPECT_EQ (told.size(), roomForOne ? (size_t) zuvok::numParameters : 0u) << room << " bytes";
    }
}
