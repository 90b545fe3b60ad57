#pragma once

// The one table of plug-in formats the host tests run over: a suite derived from HostFormats and
// instantiated with ZUVOK_FOR_EACH_FORMAT runs each of its tests once per format.

#include "ZuvokHost.h"

#include <gtest/gtest.h>

#include <string>

namespace zuvoktest
{
inline const HostFormat allFormats[] = { HostFormat::vst3, HostFormat::lv2 };

class HostFormats : public ::testing::TestWithParam<HostFormat>
{
protected:
    HostFormat format() const { return GetParam(); }

    std::unique_ptr<juce::AudioPluginInstance> load (int in = 2, int out = 2, double sampleRate = 48000.0,
                                                     int blockSize = 512) const
    {
        return loadZuvok (format(), sampleRate, blockSize, in, out);
    }
};
} // namespace zuvoktest

#define ZUVOK_FOR_EACH_FORMAT(suite)                                                       \
    INSTANTIATE_TEST_SUITE_P (Formats, suite, ::testing::ValuesIn (zuvoktest::allFormats), \
                              [] (const auto& info) { return std::string (zuvoktest::nameOf (info.param)); })
