// What the open editor costs a host, all told. The built VST3 bundle is loaded through JUCE's VST3
// hosting as a DAW loads it, audio runs through it at real-time pace on a thread of its own (a
// swelling tone, so the meters keep moving), the host runs JUCE's message loop, and each thread's
// CPU time is read from /proc over fixed windows with the editor closed and open. Where
// editor_paint_benchmark times the painting alone, this counts whatever the open editor makes the
// process do: the meters' timers and the thread that fires them, the message loop's wake-ups, the
// painting and the copies to the X server. Linux only. Run the Release build under a display large
// enough for the sizes asked for, on a machine that is otherwise quiet (the program is in
// build/release/benchmarks):
//   xvfb-run -a -s "-screen 0 1920x1440x24" editor_host_cost --rounds 3
// Options: --bundle PATH (default: the bundle of this build), --sizes 760x642,1140x963,
// --rounds N (open/closed pairs per size), --window SECONDS (each measurement), --settle SECONDS
// (before each measurement), --open plain (an empty window of the host's own in place of the
// editor, for what JUCE's window machinery costs by itself).

#include "SwellingTone.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

#include "WindowManagerAtoms.h" // from tests/, after JUCE: Xlib's macros clash with JUCE's names

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
const std::string wholeProcess = "the whole process";

struct Options
{
    juce::String bundle { VORLAK_VST3_BUNDLE };
    std::vector<juce::Rectangle<int>> sizes { { 760, 642 } };
    int rounds = 3;
    double windowSeconds = 20.0;
    double settleSeconds = 3.0;
    bool plainWindow = false; // open an empty JUCE window of the host's instead of the editor
};

std::optional<Options> parseOptions (int argc, char** argv)
{
    Options options;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String key (argv[i]), value (argv[i + 1]);

        if (key == "--bundle")
        {
            options.bundle = value;
        }
        else if (key == "--sizes")
        {
            options.sizes.clear();
            for (const auto& size : juce::StringArray::fromTokens (value, ",", {}))
                options.sizes.push_back ({ size.upToFirstOccurrenceOf ("x", false, false).getIntValue(),
                                           size.fromFirstOccurrenceOf ("x", false, false).getIntValue() });
        }
        else if (key == "--rounds")
        {
            options.rounds = value.getIntValue();
        }
        else if (key == "--window")
        {
            options.windowSeconds = value.getDoubleValue();
        }
        else if (key == "--settle")
        {
            options.settleSeconds = value.getDoubleValue();
        }
        else if (key == "--open" && (value == "editor" || value == "plain"))
        {
            options.plainWindow = value == "plain";
        }
        else
        {
            return std::nullopt;
        }
    }

    if (argc % 2 == 0 || options.sizes.empty() || options.rounds < 1 || options.windowSeconds <= 0.0)
        return std::nullopt;

    return options;
}

//==============================================================================
// CPU time of the process's threads, read from /proc: utime + stime of each thread's stat (what
// top shows, in clock ticks of 10 ms), and from its schedstat the time on a CPU (in nanoseconds)
// and how many times it was put on one (about how often it woke).
struct ThreadTime
{
    std::string name;
    double statSeconds = 0.0;
    double schedSeconds = 0.0;
    double runs = 0.0;
};

struct Snapshot
{
    std::map<int, ThreadTime> threads;
    double processStatSeconds = 0.0; // every thread's, those that ended included
    std::chrono::steady_clock::time_point when;
};

std::string firstLineOf (const std::filesystem::path& path)
{
    std::ifstream in (path);
    std::string line;
    std::getline (in, line);
    return line;
}

// utime + stime of a stat line, in seconds; the command name in it may hold spaces and brackets.
double statSecondsOf (const std::string& statLine)
{
    std::istringstream fields (statLine.substr (statLine.rfind (')') + 2));
    std::string field;
    double ticks = 0.0;

    for (int index = 3; fields >> field && index <= 15; ++index) // fields 14 and 15: utime, stime
        if (index >= 14)
            ticks += std::stod (field);

    return ticks / static_cast<double> (sysconf (_SC_CLK_TCK));
}

Snapshot takeSnapshot()
{
    Snapshot s;
    s.when = std::chrono::steady_clock::now();

    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        ThreadTime t;
        t.name = firstLineOf (entry.path() / "comm");
        t.statSeconds = statSecondsOf (firstLineOf (entry.path() / "stat"));
        double waitingNs = 0.0;
        std::istringstream (firstLineOf (entry.path() / "schedstat")) >> t.schedSeconds >> waitingNs >> t.runs;
        t.schedSeconds *= 1.0e-9;
        s.threads[std::stoi (entry.path().filename().string())] = t;
    }

    s.processStatSeconds = statSecondsOf (firstLineOf ("/proc/self/stat"));
    return s;
}

// The load averages over 1 and 5 minutes.
std::string loadAverage()
{
    std::istringstream fields (firstLineOf ("/proc/loadavg"));
    std::string oneMinute, fiveMinutes;
    fields >> oneMinute >> fiveMinutes;
    return oneMinute + ", " + fiveMinutes;
}

//==============================================================================
// What a host's audio driver does: a block every 512 samples at 48 kHz, processed and then
// waited out to the next block's time.
class AudioThread final : public juce::Thread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& instanceToUse)
        : juce::Thread ("host audio"), instance (instanceToUse) {}

    ~AudioThread() override { stopThread (2000); }

    std::atomic<int> tid { 0 };
    std::atomic<juce::int64> blocks { 0 }, lateBlocks { 0 };

private:
    void run() override
    {
        tid = static_cast<int> (gettid());
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        SwellingTone tone (sampleRate);

        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();

        for (juce::int64 n = 1; ! threadShouldExit(); ++n)
        {
            tone.fill (buffer);
            instance.processBlock (buffer, midi);
            midi.clear();
            ++blocks;

            const auto due = start + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (static_cast<double> (n * blockSize) / sampleRate));

            if (Clock::now() > due)
                ++lateBlocks;
            else
                std::this_thread::sleep_until (due);
        }
    }

    juce::AudioPluginInstance& instance;
};

// Keeps the host's own timer thread alive from before the bundle is loaded, so that every thread
// that appears afterwards is the plug-in's.
struct HostTimer final : juce::Timer
{
    void timerCallback() override {}
};

//==============================================================================
// One measurement window: each thread's share of a core, and the whole process's.
struct Window
{
    juce::String what;
    juce::Rectangle<int> size; // empty with the editor closed
    std::map<std::string, double> percentByRole, schedPercentByRole;
    double totalPercent = 0.0, schedTotalPercent = 0.0;
};

class Session
{
public:
    Session (Options optionsToUse, juce::AudioPluginInstance& instanceToUse, std::set<int> hostThreadsToUse)
        : options (std::move (optionsToUse)), instance (instanceToUse), hostThreads (std::move (hostThreadsToUse)) {}

    void run()
    {
        controllerTid = static_cast<int> (gettid());
        onMessageThread ([this] { instance.prepareToPlay (sampleRate, blockSize); });
        audio = std::make_unique<AudioThread> (instance);
        audio->startThread();

        measure ("closed, before the editor first opens", {});

        for (int round = 1; round <= options.rounds; ++round)
        {
            for (const auto& size : options.sizes)
            {
                onMessageThread ([this, size] { openEditor (size); });
                measure ("open at " + juce::String (size.getWidth()) + " x " + juce::String (size.getHeight()) + ", round " + juce::String (round), size);

                onMessageThread ([this] { editor.reset(); });
                measure ("closed", {});
            }
        }

        audio.reset();
        onMessageThread ([this] { instance.releaseResources(); });
        printSummary();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

private:
    template <typename Function>
    static void onMessageThread (Function&& f)
    {
        std::promise<void> done;
        juce::MessageManager::callAsync ([&] {
            f();
            done.set_value();
        });
        done.get_future().wait();
    }

    // An opaque component that only fills itself: what any JUCE window of that size costs.
    struct PlainWindow final : juce::Component
    {
        PlainWindow() { setOpaque (true); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    };

    void openEditor (juce::Rectangle<int> size)
    {
        if (options.plainWindow)
            editor = std::make_unique<PlainWindow>();
        else
            editor.reset (instance.createEditorIfNeeded());

        if (editor == nullptr)
        {
            std::cerr << "the plug-in gave no editor\n";
            std::abort();
        }

        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->setSize (size.getWidth(), size.getHeight());
    }

    // JUCE names its threads longer than Linux keeps (15 characters), so they keep the program's
    // name: they are told apart by who started them. Before the bundle loads the host has its main
    // thread and its JUCE timer thread; once the host's message loop serves the plug-in (as soon as
    // it is loaded) the only thread of the plug-in that stays is the timer thread of its own copy
    // of JUCE, which fires the plug-in's timers by posting them to the message thread.
    juce::String roleOf (int tid, const std::string& name) const
    {
        if (tid == static_cast<int> (getpid()))
            return "message thread (host's main thread)";
        if (tid == audio->tid)
            return "audio thread (host)";
        if (hostThreads.count (tid) != 0)
            return "host's JUCE timer thread";
        return "plug-in's JUCE timer thread" + juce::String (name == programName ? "" : " " + name);
    }

    void measure (const juce::String& what, juce::Rectangle<int> size)
    {
        std::this_thread::sleep_for (std::chrono::duration<double> (options.settleSeconds));
        const auto blocksBefore = audio->blocks.load();
        const auto lateBefore = audio->lateBlocks.load();
        const auto before = takeSnapshot();
        std::this_thread::sleep_for (std::chrono::duration<double> (options.windowSeconds));
        const auto after = takeSnapshot();

        const auto seconds = std::chrono::duration<double> (after.when - before.when).count();
        auto percent = [seconds] (double cpuSeconds) { return 100.0 * cpuSeconds / seconds; };

        Window w { what, size, {}, {}, 0.0, 0.0 };
        // The machine's load average at the end: other work on it slows this process's threads too.
        std::printf ("\n%s (%.1f s, %lld blocks of audio, %lld late; load average %s)\n", what.toRawUTF8(), seconds,
                     static_cast<long long> (audio->blocks - blocksBefore), static_cast<long long> (audio->lateBlocks - lateBefore),
                     loadAverage().c_str());
        std::printf ("  %7s %7s %7s  %s\n", "stat %", "sched %", "runs/s", "thread");

        double controllerSeconds = 0.0;

        for (const auto& [tid, t] : after.threads)
        {
            const auto found = before.threads.find (tid);
            const auto statSeconds = t.statSeconds - (found != before.threads.end() ? found->second.statSeconds : 0.0);
            const auto schedSeconds = t.schedSeconds - (found != before.threads.end() ? found->second.schedSeconds : 0.0);
            const auto runs = t.runs - (found != before.threads.end() ? found->second.runs : 0.0);

            if (tid == controllerTid)
            {
                controllerSeconds = statSeconds;
                continue; // the measuring itself
            }

            const auto role = roleOf (tid, t.name);
            w.percentByRole[role.toStdString()] += percent (statSeconds);
            w.schedPercentByRole[role.toStdString()] += percent (schedSeconds);
            w.schedTotalPercent += percent (schedSeconds);

            if (statSeconds > 0.0 || schedSeconds > 0.0005 * seconds)
                std::printf ("  %7.2f %7.2f %7.0f  %s [%d]\n", percent (statSeconds), percent (schedSeconds), runs / seconds, role.toRawUTF8(), tid);
        }

        w.totalPercent = percent (after.processStatSeconds - before.processStatSeconds - controllerSeconds);
        w.percentByRole[wholeProcess] = w.totalPercent;
        w.schedPercentByRole[wholeProcess] = w.schedTotalPercent;
        std::printf ("  %7.2f %7.2f %7s  the whole process (stat: every thread's, those that ended included)\n", w.totalPercent, w.schedTotalPercent, "");
        std::fflush (stdout);

        windows.push_back (w);
    }

    // Each open window against the mean of the closed windows on either side of it, for every
    // thread and the whole process; then, for each size, the lowest, middle and highest of those.
    void printSummary() const
    {
        auto valueIn = [] (const std::map<std::string, double>& byRole, const std::string& role) {
            const auto found = byRole.find (role);
            return found != byRole.end() ? found->second : 0.0;
        };

        // size, role: each round's difference (stat, sched)
        std::map<std::pair<int, int>, std::map<std::string, std::vector<std::pair<double, double>>>> differences;

        for (size_t i = 1; i + 1 < windows.size(); ++i)
        {
            const auto& open = windows[i];
            if (open.size.isEmpty())
                continue;

            const auto& before = windows[i - 1];
            const auto& after = windows[i + 1];
            auto& bySize = differences[{ open.size.getWidth(), open.size.getHeight() }];

            std::set<std::string> roles;
            for (const auto* w : { &before, &open, &after })
                for (const auto& entry : w->percentByRole)
                    roles.insert (entry.first);

            for (const auto& role : roles)
            {
                auto difference = [&] (const std::map<std::string, double> Window::*field) {
                    return valueIn (open.*field, role) - 0.5 * (valueIn (before.*field, role) + valueIn (after.*field, role));
                };
                bySize[role].emplace_back (difference (&Window::percentByRole), difference (&Window::schedPercentByRole));
            }
        }

        std::printf ("\nOpen minus closed, %% of a core: lowest / middle / highest of %d round(s), from stat (and from schedstat)\n", options.rounds);

        for (const auto& [size, byRole] : differences)
        {
            std::printf ("\n%d x %d\n", size.first, size.second);

            for (const auto& [role, values] : byRole)
            {
                auto spread = [&values] (auto get) {
                    std::vector<double> v;
                    for (const auto& each : values)
                        v.push_back (get (each));
                    std::sort (v.begin(), v.end());
                    return std::array<double, 3> { v.front(), v[v.size() / 2], v.back() };
                };
                const auto stat = spread ([] (const auto& each) { return each.first; });
                const auto sched = spread ([] (const auto& each) { return each.second; });

                if (std::abs (stat[1]) >= 0.05 || std::abs (sched[1]) >= 0.05)
                    std::printf ("  %+6.2f / %+6.2f / %+6.2f  (%+6.2f / %+6.2f / %+6.2f)  %s\n",
                                 stat[0], stat[1], stat[2], sched[0], sched[1], sched[2], role.c_str());
            }
        }

        std::fflush (stdout);
    }

    Options options;
    juce::AudioPluginInstance& instance;
    std::set<int> hostThreads;
    std::unique_ptr<AudioThread> audio;
    std::unique_ptr<juce::Component> editor;
    std::vector<Window> windows;
    int controllerTid = 0;
    const std::string programName = firstLineOf ("/proc/self/comm"); // what an unnamed thread is called
};

std::unique_ptr<juce::AudioPluginInstance> loadBundle (const juce::String& path)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, path);

    if (found.size() != 1)
    {
        std::cerr << "expected one plug-in in " << path << ", found " << found.size() << "\n";
        return {};
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);

    if (instance == nullptr)
        std::cerr << "could not open " << path << ": " << error << "\n";

    return instance;
}
} // namespace

int main (int argc, char** argv)
{
    const auto options = parseOptions (argc, argv);

    if (! options)
    {
        std::cerr << "usage: editor_host_cost [--bundle PATH] [--sizes WxH[,WxH...]] [--rounds N] [--window SECONDS] [--settle SECONDS] [--open editor|plain]\n";
        return 2;
    }

    WindowManagerAtoms::make();
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    HostTimer hostTimer;
    hostTimer.startTimer (1000);
    std::this_thread::sleep_for (std::chrono::milliseconds (100)); // the timer thread has started

    std::set<int> hostThreads;
    for (const auto& [tid, t] : takeSnapshot().threads)
        hostThreads.insert (tid);

    auto instance = loadBundle (options->bundle);

    if (instance == nullptr)
        return 1;

    std::printf ("%s: %s closed and open, %d round(s), windows of %.0f s after %.0f s to settle; audio at 48 kHz in blocks of 512\n",
                 options->bundle.toRawUTF8(), options->plainWindow ? "a plain window" : "the editor", options->rounds, options->windowSeconds, options->settleSeconds);

    // JUCE's Linux windows dispatch their repaints from a timer at this rate (100 Hz where the
    // display gives none), one such timer per window.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        std::printf ("the display's refresh rate as JUCE sees it: %s\n",
                     display->verticalFrequencyHz ? (juce::String (*display->verticalFrequencyHz, 1) + " Hz").toRawUTF8() : "none given");

    Session session (*options, *instance, hostThreads);
    std::thread controller ([&session] {
        juce::Thread::setCurrentThreadName ("controller");
        session.run();
    });

    juce::MessageManager::getInstance()->runDispatchLoop();
    controller.join();
    hostTimer.stopTimer();
    instance.reset();
    return 0;
}
