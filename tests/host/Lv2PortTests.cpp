// The parameters' LV2 control ports as a host drives them, through the bundle's own descriptor:
// values a host should never send, and what a restored state does to the ports' values.

#include "RawLv2.h"
#include "ZuvokHost.h"

#include <gtest/gtest.h>

#include <array>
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

// An instance whose parameter ports hold the table's defaults, as a host starts them.
struct PortedInstance
{
    PortedInstance() : p (RawLv2::make (library(), bundle (HostFormat::lv2), 48000.0, 512))
    {
        if (p == nullptr)
            return;
        for (int i = 0; i < zuvok::numParameters; ++i)
        {
            ports[(size_t) i] = zuvok::parameterTable[i].defaultValue;
            p->connectParameterPort (i, &ports[(size_t) i]);
        }
        p->run (64);
    }

    // What the plug-in holds, as it answers a host that asks.
    std::map<std::string, double> values()
    {
        p->run (64, p->sequenceOf ([&] (LV2_Atom_Forge* f) { p->forgeGet (f); }));
        return p->toldValues();
    }

    std::unique_ptr<RawLv2> p;
    std::array<float, zuvok::numParameters> ports {};
};
} // namespace

// A port value that is not a finite number changes nothing, on every parameter; a finite one
// beyond the range is taken at the range's end (as the plug-in keeps any value), and the next sound
// value is taken as usual.
TEST (Lv2Ports, valuesThatAreNotFiniteNumbersChangeNothingAndOthersAreKeptInRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        float value;
        bool changes;
    } cases[] = {
        { "NaN", nan, false },
        { "negative NaN", -nan, false },
        { "+infinity", inf, false },
        { "-infinity", -inf, false },
        { "far above the range", 1.0e30f, true },
        { "far below the range", -1.0e30f, true },
        { "the largest float", std::numeric_limits<float>::max(), true },
        { "a denormal", std::numeric_limits<float>::denorm_min(), true },
    };

    for (int i = 0; i < zuvok::numParameters; ++i)
    {
        const auto& info = zuvok::parameterTable[i];
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (info.id) + ", " + c.name);
            PortedInstance host;
            ASSERT_NE (host.p, nullptr);
            const auto before = host.values();
            ASSERT_EQ (before.size(), (size_t) zuvok::numParameters);

            host.ports[(size_t) i] = c.value;
            host.p->run (64);
            const auto after = host.values();
            ASSERT_EQ (after.size(), (size_t) zuvok::numParameters);
            for (const auto& [id, value] : after)
            {
                EXPECT_TRUE (std::isfinite (value)) << id;
                if (id != info.id || ! c.changes)
                    EXPECT_EQ (value, before.at (id)) << id;
            }
            if (c.changes)
            {
                const auto expected = std::clamp ((double) c.value, (double) info.min, (double) info.max);
                EXPECT_NEAR (after.at (info.id), info.kind == zuvok::ParameterKind::continuous ? expected : std::round (expected),
                             1.0e-3 * (info.max - info.min));
            }

            // The port then set to a sound value: taken.
            host.ports[(size_t) i] = info.max;
            host.p->run (64);
            EXPECT_NEAR (host.values().at (info.id), info.max, 1.0e-3 * (info.max - info.min));
        }
    }
}
