// The texts of the parameters' values, as hosts and the panel show them.
#include "params/ParameterTexts.h"
#include "params/ZuvokParameters.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace zuvok::text
{
namespace
{
    // Nearest integer with halves away from zero; the product is formed in single precision.
    int nearPercent (float v)
    {
        const float scaled = v * 100.0f;
        return (int) std::round (scaled);
    }

    // A signed decimal number and nothing else; a comma may stand for the point. Anything else
    // strtod would take (hex, exponents, "nan", "inf") is refused. Huge numbers are kept within
    // what a float holds; the parameter refuses what lies beyond its ends.
    std::optional<float> number (const juce::String& text)
    {
        const auto t = text.trim().replaceCharacter (',', '.');
        auto digits = t.startsWithChar ('+') || t.startsWithChar ('-') ? t.substring (1) : t;
        if (digits.isEmpty() || ! digits.containsOnly ("0123456789.") || digits.indexOfChar ('.') != digits.lastIndexOfChar ('.')
            || ! digits.containsAnyOf ("0123456789"))
            return {};

        const double v = t.getDoubleValue();
        if (! std::isfinite (v))
            return {};
        return (float) juce::jlimit (-1.0e30, 1.0e30, v);
    }

    // The text without a unit at its end (ignoring case), and whether the unit was there.
    std::pair<juce::String, bool> withoutUnit (const juce::String& text, const char* unit)
    {
        const auto t = text.trim();
        if (t.endsWithIgnoreCase (unit))
            return { t.dropLastCharacters ((int) std::strlen (unit)), true };
        return { t, false };
    }
} // namespace

juce::String inputText (float v, int)
{
    if (v <= -39.9f)
        return "OFF";
    return juce::String (v, 1) + " dB";
}

juce::String pct100 (float v, int)
{
    const int n = nearPercent (v);
    return (n > 0 ? "+" : "") + juce::String (n) + " %";
}

juce::String factorText (float v, int) { return "x " + juce::String (v, 2); }

juce::String widthText (float v, int) { return juce::String (nearPercent (v)) + " %"; }

juce::String speedText (float v, int) { return juce::String (v, 2) + " Hz"; }

juce::String mixText (float v, int)
{
    if (std::abs (v) < 0.005f)
        return "SOURCE";
    return pct100 (v, 0);
}

TextFunction textFunctionFor (const juce::String& id)
{
    if (id == "input") return inputText;
    if (id == "factor") return factorText;
    if (id == "width") return widthText;
    if (id == "speed") return speedText;
    if (id == "mix") return mixText;
    return pct100;
}

std::optional<float> inputValue (const juce::String& text)
{
    if (text.trim().equalsIgnoreCase ("OFF"))
        return findParameterInfo ("input")->min;
    return number (withoutUnit (text, "dB").first);
}

// A bare number is read in percent too, as the knob shows it: "30" is +30 %.
std::optional<float> pct100Value (const juce::String& text)
{
    if (const auto v = number (withoutUnit (text, "%").first))
        return *v / 100.0f;
    return {};
}

std::optional<float> factorValue (const juce::String& text)
{
    auto t = text.trim();
    if (t.startsWithIgnoreCase ("x"))
        t = t.substring (1);
    return number (t);
}

std::optional<float> speedValue (const juce::String& text) { return number (withoutUnit (text, "Hz").first); }

std::optional<float> mixValue (const juce::String& text)
{
    if (text.trim().equalsIgnoreCase ("SOURCE"))
        return 0.0f;
    return pct100Value (text);
}

ValueFunction valueFunctionFor (const juce::String& id)
{
    if (id == "input") return inputValue;
    if (id == "factor") return factorValue;
    if (id == "speed") return speedValue;
    if (id == "mix") return mixValue;
    return pct100Value;
}
} // namespace zuvok::text
