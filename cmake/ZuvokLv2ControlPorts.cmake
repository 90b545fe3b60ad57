# The LV2 client's side of the parameters as control ports (the description's side is
# cmake/Lv2ControlPorts.cmake); edits of the copy that cmake/ZuvokLv2Client.cmake compiles:
# - each parameter's port, after the ports JUCE declares and in parameter order, is connected;
# - a port value the host changed (its generic control, its automation, a preset, a reopened
#   session) sets the parameter before the block runs; a value that is not a finite number
#   changes nothing; a port the host left alone leaves the parameter as the plug-in has it;
# - a restored state wins over the values the ports held when it came, so a session saved before
#   the parameters were ports keeps the values of its state;
# - the panel hands each value the plug-in changed itself (a knob, its preset box) to the host
#   through the port, so the host's controls and automation lanes show it; a value the host set is
#   not sent back.

zuvok_juce_edit([[
#include <fstream>
]] [[
#include <fstream>

#include "plugin/Lv2Ports.h"
]])

zuvok_juce_edit([[
    static constexpr auto newClientValue = 1 << 0,
]] [[
    size_t size() const noexcept { return indexToUridMap.size(); }

    float getPlainValue (size_t index) const noexcept
    {
        if (auto* param = legacyParameters.getParamForIndex ((int) index))
        {
            if (auto* rangedParam = dynamic_cast<const RangedAudioParameter*> (param))
                return rangedParam->convertFrom0to1 (rangedParam->getValue());

            return param->getValue();
        }

        return 0.0f;
    }

    // A control port's value (see source/plugin/Lv2Ports.h), as the host's own change.
    bool applyPortValue (size_t index, float value, float& lastSeen) noexcept
    {
        if (auto* param = legacyParameters.getParamForIndex ((int) index))
        {
            ScopedValueSetter<bool> scope (ignoreCallbacks, true);
            return zuvok::lv2::applyPortValue (*param, value, lastSeen);
        }

        return false;
    }

    static constexpr auto newClientValue = 1 << 0,
]])

zuvok_juce_edit([[
        else if (isPositiveAndBelow (port, indices.getMaxAudioPortIndex()))
]] [[
        else if (isPositiveAndBelow (port - firstParameterPort(), (int) parameterPorts.size()))
        {
            parameterPorts[(size_t) (port - firstParameterPort())] = static_cast<const float*> (data);
        }
        else if (isPositiveAndBelow (port, indices.getMaxAudioPortIndex()))
]])

zuvok_juce_edit([[
    lv2_shared::AtomForge forge;
    PortIndices indices;
]] [[
    // The parameters' control ports follow the ports JUCE declares.
    int firstParameterPort() const noexcept { return indices.getPortIndexFor (PortKind::enabledInput) + 1; }
    void setNumParameterPorts (size_t count) { parameterPorts.assign (count, nullptr); }
    const float* getParameterPort (size_t index) const noexcept { return parameterPorts[index]; }
    std::vector<const float*> parameterPorts;

    lv2_shared::AtomForge forge;
    PortIndices indices;
]])

zuvok_juce_edit([[
        processor->setPlayHead (&playHead);
]] [[
        processor->setPlayHead (&playHead);

        ports.setNumParameterPorts (parameters.size());
        for (size_t i = 0; i < parameters.size(); ++i)
            lastPortValues[i].store (parameters.getPlainValue (i));
]])

zuvok_juce_edit([[
        processor->setNonRealtime (ports.isFreeWheeling());
        midi.clear();
]] [[
        applyParameterPorts();

        processor->setNonRealtime (ports.isFreeWheeling());
        midi.clear();
]])

zuvok_juce_edit([[
    void deactivate() {}
]] [[
    void applyParameterPorts() noexcept
    {
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            if (const auto* port = ports.getParameterPort (i))
            {
                auto lastSeen = lastPortValues[i].load (std::memory_order_relaxed);

                if (parameters.applyPortValue (i, *port, lastSeen))
                    lastPortValues[i].store (lastSeen, std::memory_order_relaxed);
            }
        }
    }

    void adoptParameterPorts() noexcept
    {
        for (size_t i = 0; i < parameters.size(); ++i)
            if (const auto* port = ports.getParameterPort (i))
                if (std::isfinite (*port))
                    lastPortValues[i].store (*port, std::memory_order_relaxed);
    }

    // For the panel: where each parameter's port is, the plug-in's value, the port's last value.
    size_t getNumParameterPorts() const noexcept { return parameters.size(); }
    uint32_t getParameterPortIndex (size_t index) const noexcept { return (uint32_t) (ports.firstParameterPort() + (int) index); }
    float getParameterPlainValue (size_t index) const noexcept { return parameters.getPlainValue (index); }
    float getLastPortValue (size_t index) const noexcept { return lastPortValues[index].load (std::memory_order_relaxed); }

    void deactivate() {}
]])

zuvok_juce_edit([[
    LV2_State_Status retrieve (LV2_State_Retrieve_Function retrieveFn,
                               LV2_State_Handle handle,
                               uint32_t,
                               const LV2_Feature* const*)
    {
]] [[
    LV2_State_Status retrieve (LV2_State_Retrieve_Function retrieveFn,
                               LV2_State_Handle handle,
                               uint32_t,
                               const LV2_Feature* const*)
    {
        const ScopeGuard adoptPorts { [this] { adoptParameterPorts(); } };

]])

zuvok_juce_edit([[
    lv2_shared::PatchSetHelper patchSetHelper { mapFeature, JucePlugin_LV2URI };
]] [[
    lv2_shared::PatchSetHelper patchSetHelper { mapFeature, JucePlugin_LV2URI };
    const std::unique_ptr<std::atomic<float>[]> lastPortValues { new std::atomic<float>[parameters.size()] };
]])

zuvok_juce_edit([[
class LV2UIInstance : private Component,
                      private ComponentListener
{
]] [[
class LV2UIInstance : private Component,
                      private ComponentListener,
                      private Timer
{
]])

zuvok_juce_edit([[
        editor->setScaleFactor (getScaleFactor());
        requestResize();
    }

    ~LV2UIInstance() override
    {
]] [[
        editor->setScaleFactor (getScaleFactor());
        requestResize();

        startTimerHz (25);
    }

    ~LV2UIInstance() override
    {
        stopTimer();
]])

zuvok_juce_edit([[
    void write (uint32_t portIndex, uint32_t bufferSize, uint32_t portProtocol, const void* data)
    {
]] [[
    void timerCallback() override
    {
        const auto count = plugin->getNumParameterPorts();

        if (seenValues.size() != count)
            seenValues.assign (count, std::numeric_limits<float>::quiet_NaN());

        for (size_t i = 0; i < count; ++i)
        {
            const auto value = plugin->getParameterPlainValue (i);

            if (value == seenValues[i])
                continue;

            seenValues[i] = value;

            if (value != plugin->getLastPortValue (i))
                write (plugin->getParameterPortIndex (i), sizeof (float), 0, &value);
        }
    }

    void write (uint32_t portIndex, uint32_t bufferSize, uint32_t portProtocol, const void* data)
    {
        if (writeFunction == nullptr)
            return;

]])

zuvok_juce_edit([[
    bool hostRequestedResize = false;
]] [[
    bool hostRequestedResize = false;
    std::vector<float> seenValues;
]])
