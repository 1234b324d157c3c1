// Cost of processBlock per stereo frame at 48 kHz in 512-sample blocks, for the chain's main
// configurations. Run the Release build: build/release/benchmarks/signal_chain_benchmark

#include "engine/ParamIDs.h"
#include "engine/TamskAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int signalBlocks = 94; // one second of programme, looped

// Drum-like bursts over a bass line, different in each channel, peaking near full scale.
juce::AudioBuffer<float> makeProgramme()
{
    juce::AudioBuffer<float> programme (2, blockSize * signalBlocks);

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < programme.getNumSamples(); ++n)
        {
            const auto t = static_cast<double> (n % 12000) / sampleRate;
            const auto noise = juce::Random (static_cast<juce::int64> (n * 2 + ch)).nextDouble() * 2.0 - 1.0;
            const auto bass = std::sin (juce::MathConstants<double>::twoPi * 55.0 * n / sampleRate + ch);
            programme.setSample (ch, n, static_cast<float> (0.7 * std::exp (-t * 30.0) * noise + 0.25 * bass));
        }

    return programme;
}

void setRaw (TamskAudioProcessor& p, const char* id, float value)
{
    p.parameters.getRawParameterValue (id)->store (value);
}

template <typename Setup>
void runChain (benchmark::State& state, Setup&& setup)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    TamskAudioProcessor processor;
    setup (processor);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto programme = makeProgramme();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int block = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, programme, ch, block * blockSize, blockSize);

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        block = (block + 1) % signalBlocks;
    }

    // Printed in seconds per stereo frame (with an SI prefix: "40n" is 40 ns).
    state.counters["per_frame"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void defaults (benchmark::State& state)
{
    runChain (state, [] (TamskAudioProcessor&) {});
}

void everyStage (benchmark::State& state)
{
    runChain (state, [] (TamskAudioProcessor& p) {
        setRaw (p, ParamIDs::scCutoff, 120.0f);
        setRaw (p, ParamIDs::scBoostCut, 6.0f);
        setRaw (p, ParamIDs::colour, 50.0f);
        setRaw (p, ParamIDs::clipStageOn, 1.0f);
        setRaw (p, ParamIDs::clipDrive, 6.0f);
        setRaw (p, ParamIDs::softKnee, 1.0f);
    });
}

void limiter (benchmark::State& state)
{
    runChain (state, [] (TamskAudioProcessor& p) {
        setRaw (p, ParamIDs::clipStageOn, 1.0f);
        setRaw (p, ParamIDs::limit, 1.0f);
        setRaw (p, ParamIDs::output, 12.0f);
    });
}

void powerOff (benchmark::State& state)
{
    runChain (state, [] (TamskAudioProcessor& p) { setRaw (p, ParamIDs::power, 0.0f); });
}
} // namespace

BENCHMARK (defaults)->Name ("SignalChain/defaults");
BENCHMARK (everyStage)->Name ("SignalChain/everyStage");
BENCHMARK (limiter)->Name ("SignalChain/limiter");
BENCHMARK (powerOff)->Name ("SignalChain/powerOff");

BENCHMARK_MAIN();
