// The panel from the keyboard: the knobs' keys, the buttons' keys, typed values, the Tab order and
// the focus ring.

#include "EditorRig.h"
#include "GestureLog.h"
#include "MessagePump.h"
#include "XInput.h"

#include <functional>

using zuvoktest::GestureLog;
using zuvoktest::oneGesture;

namespace
{
const std::vector<std::string> noEvents;

constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

juce::KeyPress key (int code, int modifiers = 0)
{
    return { code, juce::ModifierKeys (modifiers), code == juce::KeyPress::spaceKey ? (juce::juce_wchar) ' ' : 0 };
}

const juce::KeyPress up = key (juce::KeyPress::upKey), down = key (juce::KeyPress::downKey),
                     left = key (juce::KeyPress::leftKey), right = key (juce::KeyPress::rightKey),
                     pageUp = key (juce::KeyPress::pageUpKey), pageDown = key (juce::KeyPress::pageDownKey),
                     home = key (juce::KeyPress::homeKey), end = key (juce::KeyPress::endKey),
                     del = key (juce::KeyPress::deleteKey), backspace = key (juce::KeyPress::backspaceKey),
                     enter = key (juce::KeyPress::returnKey), escape = key (juce::KeyPress::escapeKey),
                     space = key (juce::KeyPress::spaceKey), tab = key (juce::KeyPress::tabKey);

juce::String shownText (ZuvokAudioProcessor& p, const char* id) { return p.apvts.getParameter (id)->getCurrentValueAsText(); }
} // namespace

//==============================================================================
TEST_F (Editor, knobKeysStepToTheEndsAndBackToTheDefaultEachAsOneGesture)
{
    struct Case
    {
        const char* id;
        float from;
        juce::KeyPress key;
        const char* shows; // afterwards
        bool writes;
    };
    const Case cases[] = {
        { "input", 0.0f, up, "0.5 dB", true },
        { "input", 0.0f, right, "0.5 dB", true },
        { "input", 0.0f, down, "-0.5 dB", true },
        { "input", 0.3f, left, "-0.2 dB", true },
        { "input", 0.0f, pageUp, "6.0 dB", true },
        { "input", 0.0f, pageDown, "-6.0 dB", true },
        { "input", 22.0f, pageUp, "25.0 dB", true },
        { "input", -40.0f, up, "-39.5 dB", true },
        { "input", -40.0f, down, "OFF", false },
        { "input", 10.0f, home, "OFF", true },
        { "input", -12.0f, end, "25.0 dB", true },
        { "input", -12.0f, del, "0.0 dB", true },
        { "input", -12.0f, backspace, "0.0 dB", true },
        { "input", 0.0f, del, "0.0 dB", false },
        { "feedback", 0.0f, up, "+1 %", true },
        { "feedback", 0.337f, up, "+35 %", true },
        { "feedback", 0.0f, pageDown, "-10 %", true },
        { "feedback", 1.0f, up, "+100 %", false },
        { "feedback", -1.0f, home, "-100 %", false },
        { "factor", 0.25f, up, "x 0.26", true }, // the travel's first hundredth shows no change
        { "factor", 1.0f, down, "x 0.99", true },
        { "factor", 1.0f, pageDown, "x 0.88", true },
        { "factor", 0.5f, del, "x 1.00", true },
        { "width", 0.0f, up, "1 %", true },
        { "width", 0.0f, pageUp, "10 %", true },
        { "width", 0.0f, end, "100 %", true },
        { "speed", 1.0f, up, "1.06 Hz", true },
        { "speed", 0.1f, up, "0.11 Hz", true },
        { "speed", 10.0f, pageDown, "7.43 Hz", true },
        { "speed", 10.0f, end, "10.00 Hz", false },
        { "mix", 0.0f, up, "+1 %", true },
        { "mix", 0.0f, left, "-1 %", true },
        { "mix", 0.5f, del, "SOURCE", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " from " + juce::String (c.from) + ", " + c.key.getTextDescription());
        setPlain (c.id, c.from);
        GestureLog log (*processor.apvts.getParameter (c.id));
        EXPECT_TRUE (access.knob (c.id).keyPressed (c.key));
        EXPECT_EQ (shownText (processor, c.id), c.shows);
        EXPECT_EQ (log.take(), c.writes ? oneGesture : noEvents);
    }
}

// Keys that are not the knob's go on to the editor and the host: with a modifier they are the
// host's shortcuts.
TEST_F (Editor, otherKeysPassAKnobByAndChangeNothing)
{
    setPlain ("mix", 0.5f);
    GestureLog log (*processor.apvts.getParameter ("mix"));
    for (const auto& k : { key ('a'), space, tab, key (juce::KeyPress::upKey, shift), key (juce::KeyPress::rightKey, ctrl),
                           key (juce::KeyPress::homeKey, alt), key (juce::KeyPress::deleteKey, ctrl) })
        EXPECT_FALSE (access.knob ("mix").keyPressed (k)) << k.getTextDescription();
    EXPECT_EQ (shownText (processor, "mix"), "+50 %");
    EXPECT_TRUE (log.events.empty());
    EXPECT_FALSE (access.valueField().isVisible());
}

//==============================================================================
// Space or Return on a focused range button is a click with the same keys held, through the same
// rules: compared with the click from every start, button and modifier.
TEST_F (Editor, spaceOrReturnOnARangeButtonDoesWhatAClickWithTheSameKeysDoes)
{
    const std::pair<int, int> starts[] = { { 3, 0 }, { 3, 40 }, { 3, -1 }, { 0, 0 }, { 2, 20 } };
    const int modifierSets[] = { 0, shift, ctrl, alt, shift | ctrl };

    const auto after = [this] (std::pair<int, int> start, const std::function<void()>& press)
    {
        setPlain ("range", (float) start.first);
        setPlain ("jam_mask", (float) start.second);
        press();
        return std::pair { nearest ("range"), nearest ("jam_mask") };
    };

    for (const auto& start : starts)
        for (int button = 0; button < 6; ++button)
            for (const int modifiers : modifierSets)
            {
                const auto clicked = after (start, [&] { access.click (button, modifiers); });
                for (const int code : { (int) juce::KeyPress::spaceKey, (int) juce::KeyPress::returnKey })
                {
                    SCOPED_TRACE (testing::Message() << "range " << start.first << " jam " << start.second << ", button " << button
                                                     << ", " << key (code, modifiers).getTextDescription());
                    bool taken = false;
                    EXPECT_EQ (after (start, [&] { taken = access.rangeButton (button).keyPressed (key (code, modifiers)); }), clicked);
                    EXPECT_TRUE (taken);
                }
            }

    // What they both do, from DOUBLE alone: Space puts LONG in alone, Shift-Space jams it in.
    EXPECT_EQ (after ({ 3, 0 }, [this] { access.rangeButton (5).keyPressed (space); }), (std::pair { 5, 0 }));
    EXPECT_EQ (after ({ 3, 0 }, [this] { access.rangeButton (5).keyPressed (key (juce::KeyPress::spaceKey, shift)); }), (std::pair { 3, 40 }));
}

TEST_F (Editor, rangeButtonKeysAreCompleteGesturesAndOtherKeysPassThem)
{
    setPlain ("range", 3.0f);
    setPlain ("jam_mask", 0.0f);
    GestureLog range (*processor.apvts.getParameter ("range"));
    GestureLog jam (*processor.apvts.getParameter ("jam_mask"));

    EXPECT_TRUE (access.rangeButton (5).keyPressed (key (juce::KeyPress::returnKey, shift)));
    EXPECT_EQ (range.take(), noEvents);
    EXPECT_EQ (jam.take(), oneGesture);

    EXPECT_TRUE (access.rangeButton (1).keyPressed (space));
    EXPECT_EQ (range.take(), oneGesture);
    EXPECT_EQ (jam.take(), oneGesture);

    for (const auto& k : { key ('a'), up, tab, del })
        EXPECT_FALSE (access.rangeButton (2).keyPressed (k)) << k.getTextDescription();
    EXPECT_TRUE (range.events.empty());
    EXPECT_TRUE (jam.events.empty());
    EXPECT_EQ (lit(), (std::vector<bool> { false, true, false, false, false, false }));
}

TEST_F (Editor, spaceOrReturnFlipsInfiniteRepeatAndTheOutputSwitchAsOneGestureEach)
{
    struct Case
    {
        const char* id;
        juce::Component& button;
    };
    const Case cases[] = { { "infinite", access.infiniteButton() }, { "sim_stereo", access.outputSwitch() } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        GestureLog log (*processor.apvts.getParameter (c.id));
        const bool before = nearest (c.id) != 0;
        for (const auto& k : { space, enter, key (juce::KeyPress::spaceKey, shift) })
        {
            const bool was = nearest (c.id) != 0;
            EXPECT_TRUE (c.button.keyPressed (k)) << k.getTextDescription();
            EXPECT_NE (nearest (c.id) != 0, was) << k.getTextDescription();
            EXPECT_EQ (dynamic_cast<juce::Button&> (c.button).getToggleState(), nearest (c.id) != 0);
            EXPECT_EQ (log.take(), oneGesture) << k.getTextDescription();
        }
        for (const auto& k : { key ('a'), up, tab })
            EXPECT_FALSE (c.button.keyPressed (k)) << k.getTextDescription();
        EXPECT_EQ (nearest (c.id) != 0, ! before);
        EXPECT_TRUE (log.events.empty());
    }
}

//==============================================================================
TEST_F (Editor, returnOnAKnobOpensAFieldOverItWithItsShownTextSelected)
{
    setPlain ("speed", 2.0f);
    auto& knob = access.knob ("speed");
    auto& field = access.valueField();
    EXPECT_FALSE (field.isVisible());

    EXPECT_TRUE (knob.keyPressed (enter));
    ASSERT_TRUE (field.isVisible());
    EXPECT_EQ (field.knob(), &knob);
    EXPECT_EQ (field.getText(), "2.00 Hz");
    EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, 7));
    EXPECT_EQ (field.getBounds().getCentre(), knob.getBounds().getCentre());
    EXPECT_TRUE (field.getTransform() == knob.getTransform());
    EXPECT_TRUE (knob.getBounds().contains (field.getBounds()));

    // The knob keeps no text box of its own.
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);

    EXPECT_TRUE (field.keyPressed (escape));
    EXPECT_FALSE (field.isVisible());
}

// What a knob shows can be typed back, as can bare numbers in the unit it shows; a text that is
// no value, or a value beyond the knob's ends, changes nothing and leaves the field open and marked.
TEST_F (Editor, aTypedValueIsSetAsOneGestureAndNonsenseChangesNothing)
{
    struct Case
    {
        const char* id;
        float from;
        const char* typed;
        const char* shows; // nullptr: refused
    };
    const Case cases[] = {
        { "input", 0.0f, "-3.0 dB", "-3.0 dB" },
        { "input", 0.0f, "-3", "-3.0 dB" },
        { "input", 0.0f, " +6db ", "6.0 dB" },
        { "input", 0.0f, "OFF", "OFF" },
        { "input", 0.0f, "off", "OFF" },
        { "input", 0.0f, "12,5 dB", "12.5 dB" },
        { "input", 0.0f, "-40", "OFF" },
        { "input", 0.0f, "25", "25.0 dB" },
        { "feedback", 0.0f, "+75 %", "+75 %" },
        { "feedback", 0.0f, "-20%", "-20 %" },
        { "feedback", 0.0f, "30", "+30 %" }, // a bare number in the unit the knob shows
        { "feedback", 0.0f, "-12.4", "-12 %" },
        { "feedback", 0.0f, "-100", "-100 %" },
        { "factor", 1.0f, "x 0.50", "x 0.50" },
        { "factor", 1.0f, "X0.3", "x 0.30" },
        { "factor", 1.0f, ".8", "x 0.80" },
        { "factor", 0.5f, "x 0.25", "x 0.25" },
        { "width", 0.0f, "35 %", "35 %" },
        { "width", 0.0f, "35", "35 %" },
        { "width", 0.0f, "100", "100 %" },
        { "speed", 1.0f, "2.00 Hz", "2.00 Hz" },
        { "speed", 1.0f, "0.5 hz", "0.50 Hz" },
        { "speed", 1.0f, "0.1", "0.10 Hz" },
        { "speed", 1.0f, "10", "10.00 Hz" },
        { "mix", 0.5f, "SOURCE", "SOURCE" },
        { "mix", 0.5f, "0", "SOURCE" },
        { "mix", 0.0f, "-40 %", "-40 %" },
        { "mix", 0.0f, "+100 %", "+100 %" },
        { "mix", 0.0f, "55", "+55 %" },

        { "input", 0.0f, "", nullptr },
        { "input", 0.0f, "   ", nullptr },
        { "input", 0.0f, "loud", nullptr },
        { "input", 0.0f, "nan", nullptr },
        { "input", 0.0f, "inf", nullptr },
        { "input", 0.0f, "-inf dB", nullptr },
        { "input", 0.0f, "1e3", nullptr },
        { "input", 0.0f, "0x10", nullptr },
        { "input", 0.0f, "3 %", nullptr },
        { "input", 0.0f, "--3", nullptr },
        { "feedback", 0.0f, "3.2.1", nullptr },
        { "feedback", 0.0f, "%", nullptr },
        { "feedback", 0.0f, "SOURCE", nullptr },
        { "factor", 1.0f, "x", nullptr },
        { "speed", 1.0f, "2 kHz", nullptr },
        { "mix", 0.0f, "-", nullptr },

        // Beyond the ends: refused like nonsense, never clamped to an end.
        { "input", 0.0f, "99", nullptr },
        { "input", 0.0f, "-40.1 dB", nullptr },
        { "feedback", 0.0f, "250 %", nullptr },
        { "feedback", 0.0f, "-101", nullptr },
        { "factor", 1.0f, "x 1.01", nullptr },
        { "factor", 1.0f, "0.2", nullptr },
        { "width", 0.5f, "-1", nullptr },
        { "width", 0.5f, "100.5 %", nullptr },
        { "speed", 1.0f, "0", nullptr },
        { "speed", 1.0f, "10.01 Hz", nullptr },
        { "mix", 0.0f, "100000000000000000000000000000000000000000000000000", nullptr },
        { "mix", 0.0f, "-100.1", nullptr },
    };
    auto& field = access.valueField();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " typed \"" + c.typed + "\"");
        setPlain (c.id, c.from);
        const auto before = shownText (processor, c.id);
        GestureLog log (*processor.apvts.getParameter (c.id));

        ASSERT_TRUE (access.knob (c.id).keyPressed (enter));
        ASSERT_TRUE (field.isVisible());
        field.setText (c.typed, false);
        EXPECT_TRUE (field.keyPressed (enter));

        if (c.shows == nullptr)
        {
            EXPECT_EQ (shownText (processor, c.id), before);
            EXPECT_TRUE (log.events.empty());
            EXPECT_TRUE (field.isVisible());
            EXPECT_TRUE (field.isRefused());
            field.cancel();
        }
        else
        {
            EXPECT_EQ (shownText (processor, c.id), c.shows);
            EXPECT_EQ (log.take(), oneGesture);
            EXPECT_FALSE (field.isRefused());
        }
        EXPECT_FALSE (field.isVisible());
        EXPECT_TRUE (log.events.empty());
    }
}

TEST_F (Editor, escapeClosesTheFieldWithNothingChanged)
{
    setPlain ("width", 0.2f);
    GestureLog log (*processor.apvts.getParameter ("width"));
    auto& field = access.valueField();
    access.knob ("width").keyPressed (enter);
    field.setText ("80 %", false);
    EXPECT_TRUE (field.keyPressed (escape));
    EXPECT_FALSE (field.isVisible());
    EXPECT_EQ (shownText (processor, "width"), "20 %");
    EXPECT_TRUE (log.events.empty());
}

TEST_F (Editor, theKnobsMenuOffersTypingAValue)
{
    setPlain ("factor", 0.5f);
    auto& knob = access.knob ("factor");
    auto menu = knob.contextMenu();

    juce::StringArray items;
    std::function<void()> action;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        items.add (it.getItem().text);
        action = it.getItem().action;
    }
    EXPECT_EQ (items, juce::StringArray ({ "Type a value..." }));
    ASSERT_TRUE (action != nullptr);

    action();
    EXPECT_TRUE (access.valueField().isVisible());
    EXPECT_EQ (access.valueField().knob(), &knob);
    EXPECT_EQ (access.valueField().getText(), "x 0.50");
    access.valueField().cancel();
}

//==============================================================================
// The editor in a window with the X server's focus, inside a component of the window as hosts and
// the app hold it; keys and presses of the pointer delivered through the window as the window
// system delivers them.
class EditorFocus : public Editor
{
protected:
    void SetUp() override
    {
        host.setSize (1920, 342);
        host.addAndMakeVisible (*editor);
        host.setTopLeftPosition (40, 40);
        host.addToDesktop (0);
        host.setVisible (true);
        host.toFront (true);
        // The server's focus first, then the editor's own: JUCE does not always pass a new
        // window's focus on to the editor here (about one run in three on Xvfb with openbox), and
        // that is not what these cases are about. A click gives it directly, as in the host case.
        ASSERT_TRUE (zuvoktest::pumpMessagesUntil ([this]
                                                   {
                                                       auto* peer = host.getPeer();
                                                       if (peer != nullptr && ! peer->isFocused())
                                                           peer->grabFocus();
                                                       return peer != nullptr && peer->isFocused();
                                                   },
                                                   5000));
        ASSERT_TRUE (zuvoktest::pumpMessagesUntil ([this]
                                                   {
                                                       if (! editor->hasKeyboardFocus (true))
                                                           editor->grabKeyboardFocus();
                                                       return editor->hasKeyboardFocus (true);
                                                   },
                                                   5000));
    }

    void TearDown() override { host.removeChildComponent (editor.get()); }

    void press (const juce::KeyPress& k) { host.getPeer()->handleKeyPress (k); }

    // A press and release of the left button at a point of the panel.
    void clickAt (juce::Point<int> panelPoint)
    {
        auto* peer = host.getPeer();
        const auto at = panelPoint.toFloat();
        const auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 20);
    }

    static juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

    juce::Component host;

    static juce::String nameOf (juce::Component* c)
    {
        if (c == nullptr)
            return "nothing";
        if (dynamic_cast<juce::ComboBox*> (c) != nullptr)
            return "preset box";
        return c->getTitle().isNotEmpty() ? c->getTitle() : c->getName();
    }

    // Whether a point of the panel shows the ring's colour.
    bool ringAt (juce::Point<int> p)
    {
        return looksLike (snapshot().getPixelAt (p.x, p.y), plimo::colors::backlitGlow, 40);
    }
};

TEST_F (EditorFocus, tabVisitsTheControlsInPanelOrderAndShiftTabGoesBack)
{
    // The editor has the focus, and no control has: none gets a key until Tab.
    EXPECT_EQ (focused(), editor.get());

    const juce::StringArray panelOrder { "preset box", "SAVE", "INPUT LEVEL", "FEEDBACK", "HI", "MID", "LO", "DOUBLE", "SHORT", "LONG",
                                         "INFINITE REPEAT", "DELAY FACTOR", "WIDTH", "SPEED", "SIM STEREO", "DELAY MIX" };
    juce::StringArray visited;
    for (int i = 0; i < panelOrder.size(); ++i)
    {
        press (tab);
        visited.add (nameOf (focused()));
        EXPECT_EQ (access.focusRingTarget(), focused()) << visited.joinIntoString (", ");
    }
    EXPECT_EQ (visited, panelOrder);

    press (tab);
    EXPECT_EQ (nameOf (focused()), "preset box"); // round again

    juce::StringArray back;
    for (int i = 0; i < panelOrder.size(); ++i)
    {
        press (key (juce::KeyPress::tabKey, shift));
        back.insert (0, nameOf (focused()));
    }
    EXPECT_EQ (back, panelOrder);
}

TEST_F (EditorFocus, theRingShowsForTheKeysOnlyAndThePointerTakesItAndTheFocusAway)
{
    auto& knob = access.knob ("input");
    const juce::Point<int> ringTop (knob.getBounds().getCentreX(), knob.getY() + 1);
    const juce::Point<int> badge (77, 141); // the maker's badge: no control
    EXPECT_FALSE (ringAt (ringTop));

    for (int i = 0; i < 3; ++i)
        press (tab);
    ASSERT_EQ (focused(), &knob);
    EXPECT_TRUE (ringAt (ringTop));

    // The focused knob turns from the keys, through the window.
    GestureLog log (*processor.apvts.getParameter ("input"));
    press (up);
    EXPECT_EQ (log.take(), oneGesture);
    EXPECT_EQ (shownText (processor, "input"), "0.5 dB");

    clickAt (badge);
    EXPECT_EQ (access.focusRingTarget(), nullptr);
    EXPECT_EQ (focused(), editor.get());
    EXPECT_FALSE (ringAt (ringTop));
    press (up); // no control has the keys any more
    EXPECT_TRUE (log.events.empty());

    // A click on a control neither focuses it nor shows a ring.
    const auto hi = access.rangeButton (0).getBounds().getCentre();
    clickAt (hi);
    EXPECT_EQ (nearest ("range"), 0);
    EXPECT_EQ (focused(), editor.get());
    EXPECT_EQ (access.focusRingTarget(), nullptr);

    // Keys bring it back; the ring resizes with the panel.
    press (tab);
    EXPECT_EQ (nameOf (focused()), "preset box");
    dragTo (1920, 342);
    press (tab);
    press (tab);
    EXPECT_TRUE (ringAt ({ knob.getBounds().getCentreX() * 3 / 2, knob.getY() * 3 / 2 + 2 }));
}

TEST_F (EditorFocus, theFieldTakesTheKeysAndClosesUnchangedWhenTheFocusGoesElsewhere)
{
    setPlain ("input", -6.0f);
    auto& knob = access.knob ("input");
    auto& field = access.valueField();
    GestureLog log (*processor.apvts.getParameter ("input"));
    for (int i = 0; i < 3; ++i)
        press (tab);
    ASSERT_EQ (focused(), &knob);

    const auto typeIn = [this] (const juce::String& text)
    {
        for (auto c : text)
            press (juce::KeyPress ((int) c, {}, c));
    };

    // Typed over the selected text, Return sets it, and the focus and ring go back to the knob.
    press (enter);
    ASSERT_TRUE (field.isVisible());
    EXPECT_EQ (focused(), &field);
    EXPECT_EQ (access.focusRingTarget(), nullptr);
    typeIn ("-3 dB");
    press (enter);
    EXPECT_FALSE (field.isVisible());
    EXPECT_EQ (shownText (processor, "input"), "-3.0 dB");
    EXPECT_EQ (log.take(), oneGesture);
    EXPECT_EQ (focused(), &knob);
    EXPECT_EQ (access.focusRingTarget(), &knob);

    // Nonsense keeps the field; Escape then closes it and gives the knob the keys again.
    press (enter);
    typeIn ("loud");
    press (enter);
    EXPECT_TRUE (field.isVisible());
    EXPECT_TRUE (field.isRefused());
    typeIn ("!");
    EXPECT_FALSE (field.isRefused()); // the text is being changed
    press (escape);
    EXPECT_FALSE (field.isVisible());
    EXPECT_EQ (focused(), &knob);

    // Tab away: the next control has the focus, and nothing typed is set.
    press (enter);
    typeIn ("12");
    press (tab);
    EXPECT_FALSE (field.isVisible());
    EXPECT_EQ (nameOf (focused()), "FEEDBACK");

    // A press of the pointer elsewhere closes it too.
    press (key (juce::KeyPress::tabKey, shift));
    press (enter);
    typeIn ("12");
    clickAt ({ 77, 141 });
    EXPECT_FALSE (field.isVisible());

    EXPECT_EQ (shownText (processor, "input"), "-3.0 dB");
    EXPECT_TRUE (log.events.empty());
}

// After a click on FEEDBACK its keys act on it, each showing the value in the bubble a drag shows;
// Tab goes on from there.
TEST_F (EditorFocus, aClickGivesAKnobTheKeysAndTheyShowItsValueInTheDragBubble)
{
    setPlain ("feedback", 0.3f);
    auto& knob = access.knob ("feedback");
    GestureLog log (*processor.apvts.getParameter ("feedback"));

    clickAt (knob.getBounds().getCentre());
    EXPECT_EQ (focused(), &knob);
    EXPECT_EQ (access.focusRingTarget(), nullptr); // the pointer is in use: no ring yet
    EXPECT_EQ (knob.keyBubble(), nullptr);
    EXPECT_EQ (shownText (processor, "feedback"), "+30 %"); // a click turns nothing
    log.take();

    press (up);
    EXPECT_EQ (log.take(), oneGesture);
    EXPECT_EQ (shownText (processor, "feedback"), "+31 %");
    auto* bubble = knob.keyBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (bubble->getParentComponent(), editor.get()); // where the drag's bubble goes
    EXPECT_TRUE (bubble->isShowing());
    EXPECT_EQ (access.focusRingTarget(), &knob); // the keys are in use

    // Beside the knob as the drag's, on the panel.
    const auto knobArea = editor->getLocalArea (&knob, knob.getLocalBounds());
    EXPECT_TRUE (editor->getLocalBounds().contains (bubble->getBounds()));
    EXPECT_TRUE (bubble->getBounds().intersects (knobArea.expanded (30)));
    EXPECT_FALSE (bubble->getBounds().intersects (knobArea.reduced (20)));

    press (pageDown);
    EXPECT_EQ (log.take(), oneGesture);
    EXPECT_EQ (shownText (processor, "feedback"), "+21 %");
    EXPECT_NE (knob.keyBubble(), nullptr);

    // Return types a value; the bubble goes with the focus.
    press (enter);
    EXPECT_TRUE (access.valueField().isVisible());
    EXPECT_EQ (knob.keyBubble(), nullptr);
    press (escape);
    EXPECT_EQ (focused(), &knob);

    // Tab goes on from the clicked knob; a drag shows only its own bubble.
    press (tab);
    EXPECT_EQ (nameOf (focused()), "HI");
    clickAt (knob.getBounds().getCentre());
    press (home);
    EXPECT_EQ (shownText (processor, "feedback"), "-100 %");
    clickAt (knob.getBounds().getCentre());
    EXPECT_EQ (knob.keyBubble(), nullptr);
}

// The field that "Type a value..." opens, chosen with the pointer from the knob's menu on the
// screen, takes the keys at once: typed text appears and Return sets it.
TEST_F (EditorFocus, theFieldFromTheKnobsMenuTakesTheKeysAtOnce)
{
    setPlain ("feedback", 0.0f);
    auto& knob = access.knob ("feedback");
    auto& field = access.valueField();
    GestureLog log (*processor.apvts.getParameter ("feedback"));
    ASSERT_TRUE (zuvoktest::pumpMessagesUntil ([this] { return zuvoktest::hasXFocus (host); }, 5000));

    const auto menuOnScreen = []() -> juce::Component*
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isShowing())
                return c;
        return nullptr;
    };

    for (const auto* from : { "the editor", "the knob" })
    {
        SCOPED_TRACE (from);
        if (juce::String (from) == "the knob")
        {
            clickAt (knob.getBounds().getCentre());
            log.take();
            // Past the double-click time, so that the right click is a click of its own.
            zuvoktest::pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 200);
        }
        // A window manager still placing the window may take a click, and a menu that has not yet
        // seen the pointer over its item closes on the click instead: then it is opened again.
        for (int attempt = 0; attempt < 3 && ! field.isVisible(); ++attempt)
        {
            const auto at = knob.getScreenBounds().getCentre();
            ASSERT_TRUE (zuvoktest::xdotool ({ "mousemove", "--sync", juce::String (at.x), juce::String (at.y) }));
            zuvoktest::pumpMessages (200);
            bool menuShown = false;
            for (int tries = 0; tries < 3 && ! menuShown; ++tries)
            {
                ASSERT_TRUE (zuvoktest::xdotool ({ "click", "3" }));
                menuShown = zuvoktest::pumpMessagesUntil ([&] { return menuOnScreen() != nullptr; }, 2000);
                if (! menuShown)
                    zuvoktest::pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 200);
            }
            if (! menuShown)
                continue;
            zuvoktest::pumpMessages (500); // a menu takes no click in its first moments
            const auto item = menuOnScreen()->getScreenBounds().getTopLeft() + juce::Point<int> (30, 12);
            ASSERT_TRUE (zuvoktest::xdotool ({ "mousemove", "--sync", juce::String (item.x), juce::String (item.y) }));
            zuvoktest::pumpMessages (300);
            ASSERT_TRUE (zuvoktest::xdotool ({ "click", "1" }));
            zuvoktest::pumpMessagesUntil ([&] { return field.isVisible() || menuOnScreen() == nullptr; }, 5000);
            zuvoktest::pumpMessagesUntil ([&] { return field.isVisible(); }, 1000);
        }
        ASSERT_TRUE (field.isVisible());
        zuvoktest::pumpMessages (300);

        ASSERT_TRUE (zuvoktest::xdotool ({ "key", "--delay", "40", "3", "0", "Return" }));
        EXPECT_TRUE (zuvoktest::pumpMessagesUntil ([&] { return ! log.events.empty(); }, 3000)) << "the field shows \"" << field.getText() << "\"";
        EXPECT_EQ (log.take(), oneGesture);
        EXPECT_EQ (shownText (processor, "feedback"), "+30 %");
        EXPECT_FALSE (field.isVisible());
        setPlain ("feedback", 0.0f);
        log.take();
    }
}

TEST_F (EditorFocus, writesPicturesOfTheFocusRingAndTheValueFieldIntoTheBuildTree)
{
    juce::PNGImageFormat png;
    const auto write = [&] (const char* name)
    {
        const auto file = buildTreeFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (png.writeImageToStream (snapshot(), out));
    };

    setPlain ("feedback", 0.4f);
    for (int i = 0; i < 4; ++i)
        press (tab);
    write ("zuvok-focus-knob.png");
    for (int i = 0; i < 3; ++i)
        press (tab);
    write ("zuvok-focus-button.png");
    press (key (juce::KeyPress::tabKey, shift));
    press (key (juce::KeyPress::tabKey, shift));
    press (key (juce::KeyPress::tabKey, shift));
    press (enter);
    write ("zuvok-value-field.png");
    for (auto c : juce::String ("lots"))
        press (juce::KeyPress ((int) c, {}, c));
    press (enter);
    write ("zuvok-value-field-refused.png");
    press (escape);
    press (key (juce::KeyPress::tabKey, shift));
    press (key (juce::KeyPress::tabKey, shift));
    write ("zuvok-focus-preset-box.png");
    EXPECT_EQ (nameOf (focused()), "SAVE");

    clickAt (access.knob ("feedback").getBounds().getCentre());
    press (up);
    write ("zuvok-key-bubble.png");
}
