// The parameters as JUCE's value tree state holds them, made from the parameter table.
#include "plugin/ParameterLayout.h"

namespace zuvok
{
namespace
{
// One parameter per table row, its JUCE type picked by the row's kind; a continuous row leaves the
// switch and becomes a TypedParameter.
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const zuvok::ParameterInfo& info)
{
    const juce::ParameterID id { info.id, 1 };

    switch (info.kind)
    {
        case zuvok::ParameterKind::choice:
            // Every choice parameter takes its entries from rangeChoices, and its default is cast
            // to an entry index.
            return std::make_unique<juce::AudioParameterChoice> (id, info.name, juce::StringArray (zuvok::rangeChoices, (int) std::size (zuvok::rangeChoices)),
                                                                 (int) info.defaultValue);
        case zuvok::ParameterKind::integer:
            return std::make_unique<juce::AudioParameterInt> (id, info.name, (int) info.min, (int) info.max,
                                                              (int) info.defaultValue);
        case zuvok::ParameterKind::toggle:
            // A toggle starts on only when its default is above 0.5, so 1 starts on and 0.5 starts
            // off.
            return std::make_unique<juce::AudioParameterBool> (id, info.name, info.defaultValue > 0.5f);
        case zuvok::ParameterKind::continuous:
            break;
    }

    return std::make_unique<TypedParameter> (info);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Parameters go in table order, and the processor binds its first ten table rows by index, so
    // reordering the table changes which parameter each control reads.
    for (const auto& info : zuvok::parameterTable)
        layout.add (makeParameter (info));
    return layout;
}

TypedParameter::TypedParameter (const ParameterInfo& info)
    : juce::AudioParameterFloat (juce::ParameterID { info.id, 1 }, info.name,
                                 juce::NormalisableRange<float> (info.min, info.max, info.step, info.skew, false),
                                 info.defaultValue,
                                 juce::AudioParameterFloatAttributes()
                                     .withStringFromValueFunction (text::textFunctionFor (info.id))),
      read (text::valueFunctionFor (info.id))
{
}

// A number beyond the ends is refused like nonsense: clamped, "250 %" would set +100 % with no
// sign that it was not what was typed.
std::optional<float> TypedParameter::normalisedForText (const juce::String& text) const
{
    const auto& r = getNormalisableRange();
    // With a range of -100 to 100, a text read as 250 falls past the end and gives nothing rather
    // than 100.
    if (const auto plain = read (text); plain && *plain >= r.start && *plain <= r.end)
        return convertTo0to1 (*plain);
    return {};
}

float TypedParameter::getValueForText (const juce::String& text) const
{
    // Text that gives no value returns the current normalised value, so the parameter stays where
    // it is.
    return normalisedForText (text).value_or (convertTo0to1 (get()));
}
} // namespace zuvok
