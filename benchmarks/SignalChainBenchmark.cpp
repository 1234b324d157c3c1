// Cost of processBlock per stereo frame at 48 kHz in 512-sample blocks, for the chain's main
// configurations, side by side with the plain sample-by-sample version the tests check the chain
// against and with the compressor JUCE ships (stereo, 4:1) as a reference point. After the runs a
// table gives each chain's time as a ratio to its plain version. Run the Release build:
//   build/release/benchmarks/signal_chain_benchmark --benchmark_repetitions=10
// With repetitions the table uses the medians.

#include "engine/ParamIDs.h"
#include "engine/TamskAudioProcessor.h"
#include "engine/SignalChainReference.h" // from tests/

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace
{
namespace ref = SignalChainReference;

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

struct Configuration
{
    const char* name;
    ref::Settings settings;
    float targetRatio; // the chain's time over the plain version's, at most (0: none)
};

const Configuration configurations[] = {
    { "defaults", {}, 0.5f },
    { "everyStage", [] {
          ref::Settings s;
          s.scCutoff = 120.0f;
          s.scBoostCut = 6.0f;
          s.colour = 50.0f;
          s.clipStageOn = true;
          s.clipDrive = 6.0f;
          s.softKnee = true;
          return s; }(), 0.4f },
    { "limiter", [] {
          ref::Settings s;
          s.clipStageOn = true;
          s.limit = true;
          s.output = 12.0f;
          return s; }(), 0.5f },
    { "powerOff", [] {
          ref::Settings s;
          s.power = false;
          return s; }(), 0.0f },
};

// The target for the defaults beside JUCE's compressor: at most this many times its time.
constexpr double juceCompressorTargetRatio = 1.5;

void setPerFrameCounter (benchmark::State& state)
{
    // Printed in seconds per stereo frame (with an SI prefix: "40n" is 40 ns).
    state.counters["per_frame"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Feeds the looped programme block by block to process (buffer).
template <typename Process>
void runBlocks (benchmark::State& state, Process&& process)
{
    const auto programme = makeProgramme();
    juce::AudioBuffer<float> buffer (2, blockSize);
    int block = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, programme, ch, block * blockSize, blockSize);

        process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        block = (block + 1) % signalBlocks;
    }

    setPerFrameCounter (state);
}

void chain (benchmark::State& state, const Configuration& c)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    TamskAudioProcessor processor;
    ref::apply (processor, c.settings);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;

    runBlocks (state, [&] (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); });
}

void plain (benchmark::State& state, const Configuration& c)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    TamskAudioProcessor processor;
    ref::apply (processor, c.settings);
    processor.prepareToPlay (sampleRate, blockSize);

    runBlocks (state, [&] (juce::AudioBuffer<float>& buffer) { ref::processBlock (processor, buffer); });
}

void juceCompressor (benchmark::State& state)
{
    juce::dsp::Compressor<float> compressor;
    compressor.setThreshold (-24.0f);
    compressor.setRatio (4.0f);
    compressor.setAttack (5.6f);
    compressor.setRelease (254.0f);
    compressor.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), 2 });

    runBlocks (state, [&] (juce::AudioBuffer<float>& buffer) {
        juce::dsp::AudioBlock<float> block (buffer);
        compressor.process (juce::dsp::ProcessContextReplacing<float> (block));
    });
}

// Console output as usual, and each case's time per frame kept for the table: the medians when
// the runs are repeated, else the single runs.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            const auto repeated = run.repetitions > 1;
            const auto isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";

            if (repeated ? isMedian : run.run_type == Run::RT_Iteration)
                if (const auto counter = run.counters.find ("per_frame"); counter != run.counters.end())
                    nsPerFrame[run.run_name.function_name] = counter->second.value * 1.0e9;
        }
    }

    void printTable() const
    {
        const auto find = [this] (const std::string& name) {
            const auto it = nsPerFrame.find (name);
            return it != nsPerFrame.end() ? it->second : std::nan ("");
        };

        const auto juceNs = find ("JuceCompressor/stereo4to1");
        std::printf ("\nns per stereo frame; ratio = chain / plain version (target at most), juce = chain / juce::dsp::Compressor (%.1f ns)\n",
                     juceNs);
        std::printf ("%-12s %10s %10s %8s %8s %8s\n", "config", "chain", "plain", "ratio", "target", "juce");

        for (const auto& c : configurations)
        {
            const auto name = std::string ("SignalChain/") + c.name;
            const auto chainNs = find (name + "/chain");
            const auto plainNs = find (name + "/plain");
            const auto target = c.targetRatio > 0.0f ? juce::String (c.targetRatio, 2) : juce::String ("-");
            std::printf ("%-12s %10.1f %10.1f %8.3f %8s %8.3f\n", c.name, chainNs, plainNs, chainNs / plainNs,
                         target.toRawUTF8(), chainNs / juceNs);
        }

        std::printf ("target for defaults beside juce::dsp::Compressor: at most %.1f\n", juceCompressorTargetRatio);
    }

private:
    std::map<std::string, double> nsPerFrame;
};
} // namespace

int main (int argc, char** argv)
{
    for (const auto& c : configurations)
    {
        const auto name = std::string ("SignalChain/") + c.name;
        benchmark::RegisterBenchmark ((name + "/chain").c_str(), [&c] (benchmark::State& s) { chain (s, c); });
        benchmark::RegisterBenchmark ((name + "/plain").c_str(), [&c] (benchmark::State& s) { plain (s, c); });
    }

    benchmark::RegisterBenchmark ("JuceCompressor/stereo4to1", juceCompressor);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printTable();
    benchmark::Shutdown();
    return 0;
}
