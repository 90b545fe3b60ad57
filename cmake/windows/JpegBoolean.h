// Read before JUCE's graphics module in the Windows build. libjpeg on Windows leaves its `boolean`
// to rpcndr.h when that was read first (windows.h reads it), while JUCE 7.0.5's JPEG loader names
// the type inside its own namespace around the library's header; the same typedef as rpcndr.h's,
// made visible there, serves both.
#pragma once
typedef unsigned char boolean;
namespace juce::jpeglibNamespace
{
using ::boolean;
}
