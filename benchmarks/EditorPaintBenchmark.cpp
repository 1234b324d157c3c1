// What the open editor costs the message thread while the meters move: each iteration is one
// 33 ms display tick. The processor runs a swelling tone (not timed), every meter polls it, and
// the regions they invalidate are painted through JUCE's software renderer, as the editor's
// window would repaint them: everything beneath the dirty regions included, the blit to the
// screen excluded. Run the Release build under a display:
//   xvfb-run -a build/release/benchmarks/editor_paint_benchmark

#include "engine/TamskAudioProcessor.h"
#include "SwellingTone.h"
#include "ui/MeterTicks.h" // from tests/

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int tickMs = 33;
constexpr int samplesPerTick = static_cast<int> (sampleRate) * tickMs / 1000;

// Stands in for the window: collects what the editor's children invalidate.
class DirtyRegionRecorder final : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return true; }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        dirty.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::RectangleList<int> dirty;
};

void openEditorWithMovingMeters (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto width = static_cast<int> (state.range (0));
    const auto height = static_cast<int> (state.range (1));

    TamskAudioProcessor processor;
    processor.prepareToPlay (sampleRate, samplesPerTick);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (width, height);
    editor->setVisible (true); // an invisible component passes no repaints up

    auto* recorder = new DirtyRegionRecorder();
    editor->setCachedComponentImage (recorder); // the editor owns it

    juce::Image window (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::AudioBuffer<float> buffer (2, samplesPerTick);
    juce::MidiBuffer midi;
    SwellingTone tone (sampleRate);
    juce::uint32 nowMs = 1000;
    double paintedPixels = 0.0;
    juce::int64 paintedTicks = 0;

    // The first full paint (background cache and all) is the editor opening, not a tick.
    {
        juce::Graphics g (window);
        editor->paintEntireComponent (g, true);
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        tone.fill (buffer);
        processor.processBlock (buffer, midi);
        recorder->dirty.clear();
        state.ResumeTiming();

        nowMs += tickMs;
        tickEditorMeters (*editor, nowMs);

        if (! recorder->dirty.isEmpty())
        {
            for (const auto& r : recorder->dirty)
                paintedPixels += r.getWidth() * r.getHeight();

            ++paintedTicks;
            juce::Graphics g (window);
            g.reduceClipRegion (recorder->dirty);
            editor->paintEntireComponent (g, true);
        }
    }

    editor->setCachedComponentImage (nullptr);
    editor.reset();

    const auto displaySeconds = static_cast<double> (state.iterations()) * tickMs / 1000.0;
    // CPU seconds per second of display: 0.02 is 2 % of a core.
    state.counters["cpu_per_display_s"] = benchmark::Counter (displaySeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["painted_px_per_tick"] = paintedPixels / static_cast<double> (state.iterations());
    state.counters["painted_ticks"] = static_cast<double> (paintedTicks) / static_cast<double> (state.iterations());
}
} // namespace

BENCHMARK (openEditorWithMovingMeters)->Args ({ 760, 642 })->Args ({ 1140, 963 })->Args ({ 1700, 1332 })->Unit (benchmark::kMicrosecond)->MinTime (3.0);

BENCHMARK_MAIN();
