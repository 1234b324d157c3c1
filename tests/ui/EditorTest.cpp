/*
 * Checks the plugin editor against a live processor: its layout at the default and largest sizes,
 * its size limits, how knob value labels format and parse text, how controls follow host changes
 * (non-finite values included), the A/B switch across presses, new editors and state restores, the
 * about overlay, the background cache and power-off dimming. EditorInspector maps string names and
 * parameter IDs to the editor's child components and knob groups so the tests can look them up.
 * EditorFixture builds a processor, an editor from it and an inspector bound to that editor, in
 * that order, and can paint the whole editor into a software image whose pixels the tests read.
 */
#include "engine/TamskAudioProcessor.h"
#include "ui/TamskAudioProcessorEditor.h"
#include "../ParameterTestHelpers.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using Rect = juce::Rectangle<int>;

// Reaches into the editor for the layout, the bindings and the cached background.
class EditorInspector
{
public:
    explicit EditorInspector (TamskAudioProcessorEditor& e) : editor (e) {}

    // Held by reference, so the inspected editor must outlive the inspector;
    // EditorOpenedOnSlotBShowsB builds a second inspector after replacing the fixture's editor.
    TamskAudioProcessorEditor& editor;

    // Rebuilt on each call; boundsOf and button search this list by name, so only the components
    // listed here can be looked up by name (of the ratio and colour knobs only the sliders are
    // listed).
    std::vector<std::pair<const char*, juce::Component*>> namedChildren()
    {
        auto& e = editor;
        // clang-format off
        return { { "aboutOverlay", &e.aboutOverlay }, { "monogramBadge", &e.monogramBadge }, { "inCaption", &e.inCaption },
                 { "inputMeter", &e.inputMeter }, { "vuScale", &e.vuScale }, { "outCaption", &e.outCaption },
                 { "outputMeter", &e.outputMeter }, { "powerButton", &e.powerButton }, { "nuclearLogo", &e.nuclearLogo },
                 { "abSwitch", &e.abSwitch }, { "mainNeedleMeter", &e.mainNeedleMeter },
                 { "outputNeedleMeter", &e.outputNeedleMeter }, { "grCaption", &e.grCaption }, { "grMeter", &e.grMeter },
                 { "feedbackCoreHeader", &e.feedbackCoreHeader }, { "softSwitch", &e.softSwitch },
                 { "inputKnob.nameLabel", &e.inputKnob.nameLabel }, { "inputKnob.slider", &e.inputKnob.slider },
                 { "inputKnob.valueLabel", &e.inputKnob.valueLabel }, { "ratioKnob.slider", &e.ratioKnob.slider },
                 { "colourKnob.slider", &e.colourKnob.slider }, { "controlRodHeader", &e.controlRodHeader },
                 { "sidechainEqGraph", &e.sidechainEqGraph }, { "scCutoffKnob.nameLabel", &e.scCutoffKnob.nameLabel },
                 { "scCutoffKnob.slider", &e.scCutoffKnob.slider }, { "scCutoffKnob.valueLabel", &e.scCutoffKnob.valueLabel },
                 { "scBandwidthKnob.slider", &e.scBandwidthKnob.slider }, { "thdValveHeader", &e.thdValveHeader },
                 { "clipSwitch", &e.clipSwitch }, { "limitSwitch", &e.limitSwitch }, { "thdMeter", &e.thdMeter } };
        // clang-format on
    }

    // A linear search with string comparison. An unknown name records a non-fatal failure and
    // returns an empty rectangle, so the test goes on and its own comparison fails as well.
    Rect boundsOf (const char* name)
    {
        for (auto& [n, c] : namedChildren())
            if (juce::String (n) == name)
                return c->getBounds();
        ADD_FAILURE() << "no child " << name;
        return {};
    }

    // Maps parameter IDs to knob groups. An unknown ID records a non-fatal failure and returns the
    // input knob, so the caller still gets a valid reference.
    KnobGroup& knob (const juce::String& parameterID)
    {
        auto& e = editor;
        const std::pair<const char*, KnobGroup*> knobs[] = {
            { "inputDrive", &e.inputKnob },
            { "ratio", &e.ratioKnob },
            { "attack", &e.attackKnob },
            { "release", &e.releaseKnob },
            { "output", &e.outputKnob },
            { "colour", &e.colourKnob },
            { "scCutoff", &e.scCutoffKnob },
            { "scBoostCut", &e.scBoostCutKnob },
            { "scFrequency", &e.scFrequencyKnob },
            { "scBandwidth", &e.scBandwidthKnob },
            { "clipDrive", &e.clipDriveKnob }
        };
        for (auto& [id, k] : knobs)
            if (parameterID == id)
                return *k;
        ADD_FAILURE() << "no knob " << parameterID;
        return e.inputKnob;
    }

    // Matches only listed names whose component is a juce::Button. A name such as "inputMeter"
    // fails the cast, records a failure and falls back to the power button.
    juce::Button& button (const char* name)
    {
        for (auto& [n, c] : namedChildren())
            if (juce::String (n) == name)
                if (auto* b = dynamic_cast<juce::Button*> (c))
                    return *b;
        ADD_FAILURE() << "no button " << name;
        return editor.powerButton;
    }

    ABSwitch& abSwitch() { return editor.abSwitch; }
    AboutOverlay& aboutOverlay() { return editor.aboutOverlay; }
    KelvoarnMonogram& badge() { return editor.monogramBadge; }
    Rect panelArea() const { return editor.panelArea; }
    juce::Rectangle<float> meterStrip() const { return editor.meterStrip; }
    // Index 0 is the feedback core panel, 1 the control rod panel, and any other index the THD
    // valve panel.
    juce::Rectangle<float> panel (int index) const
    {
        return index == 0 ? editor.feedbackCorePanel : index == 1 ? editor.controlRodPanel
                                                                  : editor.thdValvePanel;
    }
    // Returned by reference, so a test can compare the address of the pixel data before and after
    // a repaint.
    const juce::Image& backgroundCache() const { return editor.backgroundCache; }

    // Forwards to the editor's static binder so a test can bind a standalone slider and label,
    // here with a null parameter.
    static void bindValueLabel (juce::Slider& slider, juce::RangedAudioParameter* parameter, juce::Label& valueLabel)
    {
        TamskAudioProcessorEditor::bindValueLabel (slider, parameter, valueLabel);
    }

    // Lays out a knob row with an empty list of knobs over the whole editor, so a test can check
    // that no existing component moves.
    void layoutEmptyKnobRow() { editor.layoutKnobRow (editor.getLocalBounds(), {}, 160); }
};

namespace
{
// What a host can hand a parameter that is not a number.
const float nonFiniteValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity() };

// Members are initialised in declaration order: the editor needs the processor, and the inspector
// needs the editor. The static_cast relies on createEditor returning a TamskAudioProcessorEditor.
struct EditorFixture : ::testing::Test
{
    TamskAudioProcessor processor;
    std::unique_ptr<TamskAudioProcessorEditor> editor { static_cast<TamskAudioProcessorEditor*> (processor.createEditor()) };
    EditorInspector inspect { *editor };

    // Takes a plain value in the parameter's own units (dB, ms, a choice index) rather than a
    // normalised one.
    void setParameter (const char* id, float plainValue) { ParameterTestHelpers::setPlain (processor, id, plainValue); }

    // Reads the raw atomic value that the audio thread also reads, in plain units; for the ratio
    // choice this is the choice index.
    float plainValue (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    // A cleared ARGB software image the size of the editor, so getPixelAt reads back exactly what
    // was painted; painting the entire component includes every child.
    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        return image;
    }
};
} // namespace

// Knob sliders in the first panel sit on a 97 px pitch, so ratio is at 41 + 97 = 138 and colour at
// 41 + 5 * 97 = 526; the sidechain knobs use an 86 px pitch. The three panels fill panelArea with
// 12 px gaps: 184 + 186 = 370, then 382 + 133 = 515, then 527 + 101 = 628, which is 184 + 444.
TEST_F (EditorFixture, LayoutAtDefaultSize)
{
    EXPECT_EQ (editor->getWidth(), 760);
    EXPECT_EQ (editor->getHeight(), 642);

    const std::pair<const char*, Rect> expected[] = {
        { "aboutOverlay", { 0, 0, 760, 642 } },
        { "monogramBadge", { 658, 10, 96, 34 } },
        { "inCaption", { 658, 50, 35, 14 } },
        { "inputMeter", { 658, 64, 35, 568 } },
        { "vuScale", { 693, 50, 26, 582 } },
        { "outCaption", { 719, 50, 35, 14 } },
        { "outputMeter", { 719, 64, 35, 568 } },
        { "powerButton", { 10, 35, 40, 56 } },
        { "nuclearLogo", { 58, 20, 130, 130 } },
        { "abSwitch", { 200, 75, 36, 20 } },
        { "mainNeedleMeter", { 243, 8, 220, 96 } },
        { "outputNeedleMeter", { 479, 8, 158, 96 } },
        { "grCaption", { 242, 106, 396, 11 } },
        { "grMeter", { 246, 117, 388, 45 } },
        { "feedbackCoreHeader", { 34, 194, 508, 20 } },
        { "softSwitch", { 542, 194, 76, 20 } },
        { "inputKnob.nameLabel", { 34, 218, 97, 16 } },
        { "inputKnob.slider", { 41, 246, 83, 83 } },
        { "inputKnob.valueLabel", { 37, 340, 91, 20 } },
        { "ratioKnob.slider", { 41 + 97, 246, 83, 83 } },
        { "colourKnob.slider", { 41 + 5 * 97, 246, 83, 83 } },
        { "controlRodHeader", { 34, 392, 584, 16 } },
        { "sidechainEqGraph", { 397, 412, 221, 93 } },
        { "scCutoffKnob.nameLabel", { 34, 412, 86, 16 } },
        { "scCutoffKnob.slider", { 49, 428, 56, 56 } },
        { "scCutoffKnob.valueLabel", { 37, 485, 80, 20 } },
        { "scBandwidthKnob.slider", { 49 + 3 * 86, 428, 56, 56 } },
        { "thdValveHeader", { 34, 537, 584, 16 } },
        { "clipSwitch", { 34, 560, 130, 24 } },
        { "limitSwitch", { 34, 593, 130, 24 } },
        { "thdMeter", { 180, 557, 438, 61 } },
    };

    // The second lookup only feeds the failure message.
    for (const auto& [name, bounds] : expected)
        EXPECT_EQ (inspect.boundsOf (name), bounds) << name << " is " << inspect.boundsOf (name).toString();

    // The meter strip is the rightmost 108 px: 652 + 108 = 760.
    EXPECT_EQ (inspect.meterStrip(), juce::Rectangle<float> (652, 0, 108, 642));
    EXPECT_EQ (inspect.panelArea(), Rect (16, 184, 620, 444));
    EXPECT_EQ (inspect.panel (0), juce::Rectangle<float> (16, 184, 620, 186));
    EXPECT_EQ (inspect.panel (1), juce::Rectangle<float> (16, 382, 620, 133));
    EXPECT_EQ (inspect.panel (2), juce::Rectangle<float> (16, 527, 620, 101));
}

// At the largest size the strip grows to 150 px (1550 + 150 = 1700), and the meters and knobs grow
// with it.
TEST_F (EditorFixture, LayoutAtLargestSize)
{
    editor->setSize (1700, 1332);

    EXPECT_EQ (inspect.meterStrip(), juce::Rectangle<float> (1550, 0, 150, 1332));
    EXPECT_EQ (inspect.boundsOf ("inputMeter").getWidth(), 56);
    EXPECT_EQ (inspect.boundsOf ("outputMeter").getWidth(), 56);
    EXPECT_EQ (inspect.boundsOf ("mainNeedleMeter").getX(), 692);
    EXPECT_EQ (inspect.boundsOf ("outputNeedleMeter").getRight(), 1086);
    EXPECT_EQ (inspect.panel (0), juce::Rectangle<float> (16, 184, 1518, 476));
    EXPECT_EQ (inspect.boundsOf ("inputKnob.slider"), Rect (77, 352, 160, 160));
    EXPECT_EQ (inspect.boundsOf ("scCutoffKnob.slider"), Rect (86, 790, 120, 120));
    EXPECT_EQ (inspect.boundsOf ("sidechainEqGraph"), Rect (953, 702, 563, 300));
    EXPECT_EQ (inspect.boundsOf ("thdMeter"), Rect (180, 1133, 1336, 96));
}

// Expects a minimum of 760 x 642 and a maximum of 1700 x 1332; a request between the two, 1000 x
// 800, is kept as asked.
TEST_F (EditorFixture, SizeLimits)
{
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    struct Case
    {
        Rect requested;
        int width, height;
    };
    for (const auto& c : { Case { { 0, 0, 500, 400 }, 760, 642 }, Case { { 0, 0, 2400, 2000 }, 1700, 1332 },
                           Case { { 0, 0, 1000, 800 }, 1000, 800 } })
    {
        // The flags stretch only the bottom and right edges, so the top-left corner stays at 0, 0.
        constrainer->setBoundsForComponent (editor.get(), c.requested, false, false, true, true);
        EXPECT_EQ (editor->getWidth(), c.width) << c.requested.toString();
        EXPECT_EQ (editor->getHeight(), c.height) << c.requested.toString();
    }
    EXPECT_TRUE (editor->isResizable());
}

// At both sizes the clip drive knob stays invisible with empty bounds, yet its slider and value
// label still follow the parameter: 12 dB moves the slider to 12 and the label to "12.00 dB".
TEST_F (EditorFixture, ClipDriveKnobIsHiddenButBound)
{
    auto& clipDrive = inspect.knob ("clipDrive");
    for (auto size : { Rect (0, 0, 760, 642), Rect (0, 0, 1200, 900) })
    {
        editor->setSize (size.getWidth(), size.getHeight());
        EXPECT_FALSE (clipDrive.slider.isVisible());
        EXPECT_FALSE (clipDrive.nameLabel.isVisible());
        EXPECT_FALSE (clipDrive.valueLabel.isVisible());
        EXPECT_TRUE (clipDrive.slider.getBounds().isEmpty());
    }

    setParameter ("clipDrive", 12.0f);
    EXPECT_DOUBLE_EQ (clipDrive.slider.getValue(), 12.0);
    EXPECT_EQ (clipDrive.valueLabel.getText(), juce::String ("12.00 dB"));
}

// A knob whose parameter the state does not know stays unbound: its label empty and not editable.
// An empty row of knobs places nothing.
TEST_F (EditorFixture, UnknownParametersAndEmptyKnobRowsChangeNothing)
{
    juce::Slider slider;
    juce::Label valueLabel;
    // A null parameter stands for an ID the state does not know; the binder must leave the
    // slider's callbacks unset and the label empty and not editable.
    EditorInspector::bindValueLabel (slider, nullptr, valueLabel);

    EXPECT_TRUE (valueLabel.getText().isEmpty());
    EXPECT_FALSE (valueLabel.isEditable());
    EXPECT_EQ (slider.textFromValueFunction, nullptr);
    EXPECT_EQ (slider.onValueChange, nullptr);

    // The empty row must leave components already placed, such as the input knob, where they were.
    const auto before = inspect.boundsOf ("inputKnob.slider");
    inspect.layoutEmptyKnobRow();
    EXPECT_EQ (inspect.boundsOf ("inputKnob.slider"), before);
}

// Each parameter has its own format: dB with two decimals, the ratio with one decimal and ":1",
// release with one decimal, attack with three. Only the ratio slider carries the "vorlakAtMax"
// property.
TEST_F (EditorFixture, DefaultValueTexts)
{
    EXPECT_EQ (inspect.knob ("inputDrive").valueLabel.getText(), juce::String ("-2.29 dB"));
    EXPECT_EQ (inspect.knob ("ratio").valueLabel.getText(), juce::String ("6.1:1"));
    EXPECT_EQ (inspect.knob ("release").valueLabel.getText(), juce::String ("254.0 ms"));
    EXPECT_EQ (inspect.knob ("attack").valueLabel.getText(), juce::String ("5.618 ms"));
    EXPECT_EQ (inspect.knob ("inputDrive").nameLabel.getText(), juce::String ("Input"));
    EXPECT_EQ (inspect.knob ("scBandwidth").nameLabel.getText(), juce::String ("Bandwidth"));
    EXPECT_EQ (inspect.knob ("attack").slider.getTextFromValue (10.0), juce::String ("10.000 ms"));
    EXPECT_TRUE (inspect.knob ("ratio").slider.getProperties().contains ("vorlakAtMax"));
    EXPECT_FALSE (inspect.knob ("attack").slider.getProperties().contains ("vorlakAtMax"));
}

// Text typed into a value label is parsed into the parameter and the label then shows the
// parameter's own text. Numbers are clamped to the range ("99" dB becomes the 36 dB maximum); the
// ratio is a choice, so "8.1:1" selects index 5 and "VORLAK" index 8.
TEST_F (EditorFixture, TypedValues)
{
    struct Case
    {
        const char* id;
        const char* typed;
        float expectedValue;
        const char* shown;
    };
    const Case cases[] = {
        { "attack", "10", 10.0f, "10.000 ms" },
        { "attack", "12 ms", 12.0f, "12.000 ms" },
        { "attack", "fast", 0.05f, "0.050 ms" }, // no number: 0, clamped into the range
        { "inputDrive", "loud", 0.0f, "0.00 dB" },
        { "inputDrive", "99", 36.0f, "36.00 dB" },
        { "ratio", "8.1:1", 5.0f, "8.1:1" },
        { "ratio", "VORLAK", 8.0f, "VORLAK" },
        { "ratio", "7:1", 0.0f, "1.1:1" }, // names no choice: the first one
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + c.typed);
        auto& knob = inspect.knob (c.id);
        // Synchronous notification makes the label's callbacks run before the checks below.
        knob.valueLabel.setText (c.typed, juce::sendNotificationSync);
        EXPECT_NEAR (plainValue (c.id), c.expectedValue, 1e-4f);
        EXPECT_EQ (knob.valueLabel.getText(), juce::String (c.shown));
    }
}

// JUCE's number reading takes "nan" and "inf": such text changes nothing. Whatever was typed, the
// label then shows the parameter's own text, also when the entry left the value where it was.
TEST_F (EditorFixture, TypedTextNeverLeavesAValueNonFiniteNorStaysInTheLabel)
{
    struct Case
    {
        const char* id;
        float start;
        const char* typed;
        float expectedValue;
        const char* shown;
    };
    // Text with no number reads as 0 and is clamped: 0 dB is inside the input drive range, while
    // attack goes to its 0.05 ms minimum. For the choice knob, text that names no choice, "99"
    // included, gives the first choice rather than the last.
    const Case cases[] = {
        // a linear knob
        { "inputDrive", -2.29f, "nan", -2.29f, "-2.29 dB" },
        { "inputDrive", -2.29f, "NaN", -2.29f, "-2.29 dB" },
        { "inputDrive", -2.29f, "inf", -2.29f, "-2.29 dB" },
        { "inputDrive", -2.29f, "-inf dB", -2.29f, "-2.29 dB" },
        { "inputDrive", -2.29f, "x7", 0.0f, "0.00 dB" },
        { "inputDrive", 10.0f, "1e30", 36.0f, "36.00 dB" },
        { "inputDrive", 36.0f, "99", 36.0f, "36.00 dB" },       // clamped to where it already is
        { "inputDrive", -2.29f, "-2.290", -2.29f, "-2.29 dB" }, // the same value in other words
        // a skewed knob
        { "attack", 5.618f, "nan", 5.618f, "5.618 ms" },
        { "attack", 5.618f, "INF", 5.618f, "5.618 ms" },
        { "attack", 5.618f, "-inf", 5.618f, "5.618 ms" },
        { "attack", 5.618f, "??", 0.05f, "0.050 ms" },
        { "attack", 5.618f, "-5", 0.05f, "0.050 ms" },
        // the choice knob
        { "ratio", 4.0f, "nan", 4.0f, "6.1:1" },
        { "ratio", 4.0f, "inf", 4.0f, "6.1:1" },
        { "ratio", 4.0f, "fast", 0.0f, "1.1:1" },
        { "ratio", 4.0f, "99", 0.0f, "1.1:1" },
        { "ratio", 4.0f, "6.1:1", 4.0f, "6.1:1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.start) + " <- " + c.typed);
        // Setting the start value on every case keeps the cases independent of one another.
        setParameter (c.id, c.start);
        auto& knob = inspect.knob (c.id);
        knob.valueLabel.setText (c.typed, juce::sendNotificationSync);

        EXPECT_NEAR (plainValue (c.id), c.expectedValue, 1e-4f);
        // The normalised value must also be finite, not only the plain value read back.
        EXPECT_TRUE (std::isfinite (processor.parameters.getParameter (c.id)->getValue()));
        EXPECT_NEAR (knob.slider.getValue(), c.expectedValue, 1e-4);
        EXPECT_EQ (knob.valueLabel.getText(), juce::String (c.shown));
    }
}

// A host that sends a non-finite normalised value: the parameter, the raw value the audio thread
// reads and the control all keep what they had.
TEST_F (EditorFixture, NonFiniteHostValuesLeaveParametersAndControlsAsTheyWere)
{
    // Each case sets a plain start value, then the host sends NaN, +inf and -inf as the normalised
    // value.
    struct Case
    {
        const char* id;
        float start;
        const char* shown;
    };
    const Case cases[] = {
        { "inputDrive", 4.5f, "4.50 dB" },
        { "output", -12.0f, "-12.00 dB" },
        { "scFrequency", 2000.0f, "2000 Hz" },
        { "ratio", 7.0f, "20.1:1" },
    };
    for (const auto& c : cases)
        for (const auto value : nonFiniteValues)
        {
            SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (value));
            setParameter (c.id, c.start);
            auto* parameter = processor.parameters.getParameter (c.id);
            const auto before = parameter->getValue();

            parameter->setValueNotifyingHost (value);
            // Flushes queued messages, so any update posted for the controls lands before the
            // checks.
            WidgetTest::dispatchPendingMessages();

            // Exact equality: the normalised value must not move at all, not even by rounding.
            EXPECT_EQ (parameter->getValue(), before);
            EXPECT_NEAR (plainValue (c.id), c.start, 1e-3f);
            EXPECT_NEAR (inspect.knob (c.id).slider.getValue(), c.start, 1e-3);
            EXPECT_EQ (inspect.knob (c.id).valueLabel.getText(), juce::String (c.shown));
        }

    struct SwitchCase
    {
        const char* id;
        const char* button;
        bool start;
    };
    // Power and limit start on and soft knee starts off, so the switches are checked from both
    // states.
    for (const auto& c : { SwitchCase { "power", "powerButton", true }, SwitchCase { "limit", "limitSwitch", true },
                           SwitchCase { "softKnee", "softSwitch", false } })
        for (const auto value : nonFiniteValues)
        {
            SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (value));
            setParameter (c.id, c.start ? 1.0f : 0.0f);
            processor.parameters.getParameter (c.id)->setValueNotifyingHost (value);
            WidgetTest::dispatchPendingMessages();

            EXPECT_EQ (plainValue (c.id), c.start ? 1.0f : 0.0f);
            EXPECT_EQ (inspect.button (c.button).getToggleState(), c.start);
        }
}

// The slider attachment passes a NaN announced for a knob's parameter on to the slider in the
// instant before the processor takes it back (JUCE tells the processor's restore last). A host
// listener that has the panel painted as soon as it hears the value paints it in that instant: no
// knob draws from NaN and no value label shows it (under the sanitizers a NaN reaching the knob's
// geometry halts the test); afterwards every knob and label shows the value from before.
TEST_F (EditorFixture, APanelPaintedWhileAKnobHoldsANonFiniteValueDrawsNoneOfIt)
{
    // Stands in for a host that paints the editor the moment it hears a non-finite value. It
    // registers in its constructor and unregisters in its destructor, so each case's instance
    // listens only during that case.
    class PaintingHost final : public juce::AudioProcessorListener
    {
    public:
        PaintingHost (juce::AudioProcessor& p, std::function<void()> paintNowFn)
            : processor (p), paintNow (std::move (paintNowFn)) { processor.addListener (this); }
        ~PaintingHost() override { processor.removeListener (this); }

    private:
        // The value reported here is the normalised one the host sent, so this is where the NaN or
        // infinity is seen.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float value) override
        {
            if (! std::isfinite (value))
                paintNow();
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::AudioProcessor& processor;
        std::function<void()> paintNow;
    };

    struct Case
    {
        const char* id;
        float start;
        const char* shown;
        bool sliderTakesNaN; // the ratio's choice turns NaN into its first choice on the way in
    };
    const Case cases[] = {
        { "inputDrive", 4.5f, "4.50 dB", true },
        { "ratio", 7.0f, "20.1:1", false },
        { "attack", 10.0f, "10.000 ms", true },
        { "scBandwidth", 3.0f, "3.00 oct", true },
    };
    for (const auto& c : cases)
        for (const auto value : nonFiniteValues)
        {
            SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (value));
            setParameter (c.id, c.start);
            auto& knob = inspect.knob (c.id);

            // These capture what the slider and label held at the moment of painting, for checking
            // after the dispatch.
            auto paints = 0;
            auto sliderWhilePainted = 0.0;
            juce::String labelWhilePainted;
            PaintingHost host (processor, [&] {
                ++paints;
                sliderWhilePainted = knob.slider.getValue();
                labelWhilePainted = knob.valueLabel.getText();
                render();
            });

            processor.parameters.getParameter (c.id)->setValueNotifyingHost (value);
            WidgetTest::dispatchPendingMessages();

            // The listener must hear the non-finite value exactly once; the assertion stops the
            // test so the checks below never read stale captures.
            ASSERT_EQ (paints, 1);
            // The in-the-moment checks apply only to NaN on knobs whose slider takes it; for
            // infinities and for the ratio only the final state is checked.
            if (std::isnan (value) && c.sliderTakesNaN)
            {
                EXPECT_TRUE (std::isnan (sliderWhilePainted)) << "the slider held NaN while the panel was painted";
                EXPECT_EQ (labelWhilePainted, juce::String (c.shown));
            }
            // After the processor takes the value back, the slider and label are again at the
            // start value.
            EXPECT_NEAR (knob.slider.getValue(), c.start, 1e-3);
            EXPECT_EQ (knob.valueLabel.getText(), juce::String (c.shown));
        }
}

// A host change moves the slider and the label ("1000.0 ms"). Each switch starts off, follows the
// parameter on, and a click then turns the parameter off again; power starts on and follows the
// host off.
TEST_F (EditorFixture, HostChangesMoveControlsAndLabels)
{
    setParameter ("release", 1000.0f);
    EXPECT_DOUBLE_EQ (inspect.knob ("release").slider.getValue(), 1000.0);
    EXPECT_EQ (inspect.knob ("release").valueLabel.getText(), juce::String ("1000.0 ms"));

    struct Case
    {
        const char* id;
        const char* button;
    };
    for (const auto& c : { Case { "softKnee", "softSwitch" }, Case { "limit", "limitSwitch" },
                           Case { "clipStageOn", "clipSwitch" } })
    {
        SCOPED_TRACE (c.id);
        auto& button = inspect.button (c.button);
        EXPECT_FALSE (button.getToggleState());
        setParameter (c.id, 1.0f);
        EXPECT_TRUE (button.getToggleState());
        button.triggerClick();
        // The click's effect on the parameter is checked only after queued messages are
        // dispatched.
        WidgetTest::dispatchPendingMessages();
        EXPECT_EQ (plainValue (c.id), 0.0f) << "a click switches the parameter back off";
    }

    auto& power = inspect.button ("powerButton");
    EXPECT_TRUE (power.getToggleState());
    setParameter ("power", 0.0f);
    EXPECT_FALSE (power.getToggleState());
}

// Pressing the half already active changes nothing. Each slot keeps its own values: release is 500
// ms when A is left for B and 900 ms is set on B, and going back to A brings 500 ms and its label
// text back.
TEST_F (EditorFixture, ABPressesSwitchOnlyOnTheOtherHalf)
{
    auto& ab = inspect.abSwitch();
    EXPECT_FALSE (ab.showingB);

    setParameter ("release", 500.0f);
    ab.onChange (false); // the active half: nothing changes
    EXPECT_FALSE (processor.usingSlotB);
    EXPECT_NEAR (plainValue ("release"), 500.0f, 0.01f);

    ab.onChange (true);
    EXPECT_TRUE (processor.usingSlotB);
    EXPECT_TRUE (ab.showingB);

    setParameter ("release", 900.0f);
    ab.onChange (true); // already B
    EXPECT_TRUE (processor.usingSlotB);
    EXPECT_NEAR (plainValue ("release"), 900.0f, 0.01f);

    ab.onChange (false);
    EXPECT_FALSE (processor.usingSlotB);
    EXPECT_FALSE (ab.showingB);
    EXPECT_NEAR (plainValue ("release"), 500.0f, 0.01f);
    EXPECT_EQ (inspect.knob ("release").valueLabel.getText(), juce::String ("500.0 ms"));
}

// The editor is destroyed first, so the new editor can only take slot B from the processor as it
// is when created.
TEST_F (EditorFixture, EditorOpenedOnSlotBShowsB)
{
    inspect.abSwitch().onChange (true);
    ASSERT_TRUE (processor.usingSlotB);

    editor.reset();
    editor.reset (static_cast<TamskAudioProcessorEditor*> (processor.createEditor()));
    EditorInspector second (*editor);
    EXPECT_TRUE (second.abSwitch().showingB);
}

// The host restores states (undo, a preset, a reopened project) while the editor is open.
TEST_F (EditorFixture, ABSwitchFollowsRestoredStates)
{
    // Each state comes from a fresh processor, moved onto slot B when asked, so the slot is the
    // state's only difference.
    auto savedState = [] (bool onSlotB) {
        TamskAudioProcessor source;
        if (onSlotB)
            source.toggleABSlot();

        juce::MemoryBlock block;
        source.getStateInformation (block);
        return block;
    };

    const auto stateOnB = savedState (true);
    const auto stateOnA = savedState (false);
    auto& ab = inspect.abSwitch();

    // B, A, B makes every restore change the slot, including going back to B from A.
    for (const auto* state : { &stateOnB, &stateOnA, &stateOnB })
    {
        // Compares addresses, so only the state object for B counts as B.
        const auto expectB = state == &stateOnB;
        processor.setStateInformation (state->getData(), static_cast<int> (state->getSize()));
        WidgetTest::dispatchPendingMessages();
        ASSERT_EQ (processor.usingSlotB, expectB);
        EXPECT_EQ (ab.showingB, expectB);
    }

    // A press after the restore switches from the restored slot.
    ab.onChange (false);
    EXPECT_FALSE (processor.usingSlotB);
    EXPECT_FALSE (ab.showingB);
}

// The overlay starts hidden, the badge shows it, its close callback hides it, and the badge shows
// it again afterwards. While it is shown, any child after it in the editor's child order must be a
// resizable corner.
TEST_F (EditorFixture, BadgeTogglesTheAboutOverlay)
{
    auto& overlay = inspect.aboutOverlay();
    EXPECT_FALSE (overlay.isVisible());

    inspect.badge().onClick();
    EXPECT_TRUE (overlay.isVisible());
    // In front of every control; only JUCE's resize corner stays above it.
    const auto& children = editor->getChildren();
    const auto overlayIndex = children.indexOf (&overlay);
    for (int i = overlayIndex + 1; i < children.size(); ++i)
        EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (children[i]), nullptr) << "child " << i << " is above the overlay";

    overlay.onClose();
    EXPECT_FALSE (overlay.isVisible());

    inspect.badge().onClick();
    EXPECT_TRUE (overlay.isVisible());
}

// Identity of the pixel data tells whether the cache was rebuilt: a resized() call at the same
// size keeps the same image, while a one-pixel width change makes a new 761 px wide one.
TEST_F (EditorFixture, BackgroundCacheIsRebuiltOnlyOnSizeChange)
{
    render();
    const auto* first = inspect.backgroundCache().getPixelData().get();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (inspect.backgroundCache().getWidth(), 760);
    EXPECT_EQ (inspect.backgroundCache().getHeight(), 642);

    editor->resized(); // same size
    render();
    EXPECT_EQ (inspect.backgroundCache().getPixelData().get(), first);

    editor->setSize (761, 642);
    render();
    EXPECT_NE (inspect.backgroundCache().getPixelData().get(), first);
    EXPECT_EQ (inspect.backgroundCache().getWidth(), 761);
}

TEST_F (EditorFixture, PowerOffDimsThePanelArea)
{
    // A point in the gap between the first two panels, inside panelArea, and one in the top strip.
    const juce::Point<int> inGap { 300, 376 }, topStrip { 220, 20 };

    const auto on = render();
    setParameter ("power", 0.0f);
    const auto off = render();

    // Dimmed means at least 30 % darker at the point in the gap; the top strip pixel must stay
    // exactly as it was.
    EXPECT_LT (off.getPixelAt (inGap.x, inGap.y).getBrightness(), on.getPixelAt (inGap.x, inGap.y).getBrightness() * 0.7f);
    EXPECT_EQ (off.getPixelAt (topStrip.x, topStrip.y), on.getPixelAt (topStrip.x, topStrip.y));

    // The accent line at y = 170 stays undimmed.
    EXPECT_EQ (off.getPixelAt (300, 170), on.getPixelAt (300, 170));
}
