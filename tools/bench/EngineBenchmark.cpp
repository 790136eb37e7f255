// The engine's real-time factor, the scalar engine beside every vector width this build has and
// this processor runs, all in one process. Run with no arguments for every scene and the summary
// (under a minute: a second per scene unless --benchmark_min_time says otherwise); google
// benchmark's flags work as usual, e.g. --benchmark_filter=voices.
//
// Scenes, in blocks of 512:
//   idle                              48 kHz, no attack, Low Hold off
//   shurikenBurstSpeakers             48 kHz, a Shuriken burst at 1/16 held for good, Speakers
//   whirlwindPhonesAllVoices          the worst case: Whirlwind at 1/32 held, Phones, Air 100 %,
//                                     Low Hold 120 Hz, all eight voices kept sounding; /44.1kHz,
//                                     /96kHz and /192kHz run it at those rates
//   voices/0 .. voices/8              the worst case's sound with no attack held and exactly k
//                                     voices kept sounding: the cost per voice; voices/0 is idle
//                                     with Air and Low Hold on
//
// Each scene runs one engine per width on the same input. They take turns of four blocks, the
// order rotating every turn, so that whatever else the machine does hits every width alike; each
// turn is timed on the thread's CPU clock. Counters: realtime_<width> is seconds of audio (at the
// scene's own rate) rendered per second of one core; ratio is the widest width's factor over the
// scalar engine's, the figure to compare between runs on a shared machine; voices is how many
// voices sounded at the end of a block, on average. The widths give the same output bit for bit,
// so the ratio compares the same work; the summary marks a scene where a turn's last blocks
// differed between widths.
//
// After the run, a summary: per scene the factors, the ratio and the spread of the per-turn
// ratios (median and middle half); the voices/k scenes' cost fitted with a straight line (the
// cost with no voice, the cost per voice); then the memory one prepared engine holds at 44.1,
// 48, 96 and 192 kHz (EngineMemory.h). It goes to standard output, or to standard error when
// --benchmark_format asks for JSON or CSV. The delay-line micro-benchmarks are in DelayLineBenchmarks.cpp.

#include "BenchSignal.h"
#include "EngineMemory.h"
#include "PassEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr int blocksPerTurn = 4;
constexpr double prerollSeconds = 0.5; // rendered before timing, so that the voices are sounding

struct Scene
{
    std::string name;  // the benchmark's name, for --benchmark_filter
    std::string label; // its row in the summary
    double sampleRate = 48000.0;
    EngineSettings settings;
    bool held = false;  // a hold that never ends launches passes on the tempo grid
    int keptVoices = 0; // voices relaunched as soon as they end, on top of the grid's
};

EngineSettings worstCaseSettings()
{
    EngineSettings s;
    s.attack = AttackType::whirlwind;
    s.rateBeats = 0.125;
    s.output = OutputMode::headphones;
    s.air = 1.0;
    s.lowHoldHz = 120.0;
    return s;
}

std::string kilohertz (double sampleRate)
{
    char text[16];
    std::snprintf (text, sizeof (text), "%gkHz", sampleRate / 1000.0);
    return text;
}

const std::vector<Scene>& scenes()
{
    static const auto all = []
    {
        std::vector<Scene> list;

        Scene idle{"idle", "idle", 48000.0, {}, false, 0};
        idle.settings.lowHoldHz = 0.0;
        list.push_back (idle);

        Scene burst{"shurikenBurstSpeakers", "Shuriken burst, Speakers", 48000.0, {}, true, 0};
        burst.settings.attack = AttackType::shuriken;
        burst.settings.rateBeats = 0.25;
        burst.settings.output = OutputMode::speakers;
        burst.settings.lowHoldHz = 0.0;
        list.push_back (burst);

        for (const double rate : {48000.0, 44100.0, 96000.0, 192000.0})
        {
            const bool usual = rate == 48000.0;
            list.push_back (
                {usual ? "whirlwindPhonesAllVoices" : "whirlwindPhonesAllVoices/" + kilohertz (rate),
                 "worst case " + kilohertz (rate), rate, worstCaseSettings(), true, PassEngine::numVoices});
        }

        for (int k = 0; k <= PassEngine::numVoices; ++k)
            list.push_back ({"voices/" + std::to_string (k),
                             std::to_string (k) + (k == 1 ? " voice" : " voices"), 48000.0,
                             worstCaseSettings(), false, k});
        return list;
    }();
    return all;
}

/** One engine playing a scene, block by block. */
class ScenePlayer
{
public:
    ScenePlayer (const Scene& sceneToPlay, VectorWidth width)
        : scene (sceneToPlay)
        , sourceLeft (benchNoise (1, blockSize))
        , sourceRight (benchNoise (2, blockSize))
        , left ((size_t)blockSize)
        , right ((size_t)blockSize)
    {
        engine.setVectorWidth (width);
        engine.prepare (scene.sampleRate, blockSize);
        transport.synced = true;
    }

    void renderBlock()
    {
        // A hold that never ends: the burst keeps going for as long as the benchmark runs.
        const AttackEvent press{0, true, AttackType::fromParameter, 1.0f};
        const bool first = blocks == 0 && scene.held;

        left = sourceLeft;
        right = sourceRight;
        transport.ppqPosition = (double)(blocks * blockSize) / (scene.sampleRate * 0.5); // 120 bpm
        engine.render (left.data(), right.data(), blockSize, scene.settings, transport, &press,
                       first ? 1 : 0);
        keepVoicesSounding();

        for (const auto& voice : engine.voices)
            voiceBlocks += voice.active ? 1 : 0;
        ++blocks;
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    /** Forgets the blocks rendered so far in the voice count. */
    void startCounting() noexcept { countedFrom = blocks, voiceBlocks = 0; }

    double meanVoices() const noexcept
    {
        return (double)voiceBlocks / (double)std::max<int64_t> (blocks - countedFrom, 1);
    }

    bool sameOutputAs (const ScenePlayer& other) const noexcept
    {
        return std::memcmp (left.data(), other.left.data(), sizeof (float) * left.size()) == 0 &&
               std::memcmp (right.data(), other.right.data(), sizeof (float) * right.size()) == 0;
    }

private:
    /** Launches passes directly, as the grid would, until `keptVoices` voices sound. The pass
        starts a twelfth of a second ahead, like a grid line's. */
    void keepVoicesSounding()
    {
        int active = 0;
        for (const auto& voice : engine.voices)
            active += voice.active ? 1 : 0;

        const double stepSeconds = scene.settings.rateBeats * 0.5; // 120 bpm
        const auto ahead = (int64_t)std::lround (scene.sampleRate / 12.0);
        for (; active < scene.keptVoices; ++active)
            engine.launchPass (engine.sampleCounter + ahead, stepSeconds, scene.settings);
    }

    const Scene& scene;
    PassEngine engine;
    const std::vector<float> sourceLeft, sourceRight;
    std::vector<float> left, right;
    TransportInfo transport;
    int64_t blocks = 0;
    int64_t countedFrom = 0;
    int64_t voiceBlocks = 0;
};

double threadSeconds() noexcept
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + 1e-9 * (double)now.tv_nsec;
}

/** What the measured run of a scene found, for the summary. Google benchmark runs a scene a few
    times to find how many iterations fill its minimum time and reports the last run; with
    --benchmark_repetitions it repeats that run, and the repetitions add up here. */
struct SceneResult
{
    int64_t iterations = 0;
    double audioSeconds = 0.0;
    std::vector<double> cpuSeconds; // per width, in the order of runnableVectorWidths()
    std::vector<double> turnRatios; // scalar over widest, per turn
    double voices = 0.0;
    bool identical = true;
};

std::map<std::string, SceneResult>& results()
{
    static std::map<std::string, SceneResult> byScene;
    return byScene;
}

void record (const Scene& scene, int64_t iterations, double audioSeconds,
             const std::vector<double>& cpuSeconds, const std::vector<double>& turnRatios, double voices,
             bool identical)
{
    auto& result = results()[scene.name];
    if (iterations > result.iterations)
        result = {iterations, 0.0, std::vector<double> (cpuSeconds.size(), 0.0), {}, voices, true};
    if (iterations < result.iterations)
        return;

    result.audioSeconds += audioSeconds;
    for (size_t w = 0; w < cpuSeconds.size(); ++w)
        result.cpuSeconds[w] += cpuSeconds[w];
    result.turnRatios.insert (result.turnRatios.end(), turnRatios.begin(), turnRatios.end());
    result.identical = result.identical && identical;
}

void playScene (benchmark::State& state, const Scene& scene)
{
    const auto widths = runnableVectorWidths();
    std::vector<std::unique_ptr<ScenePlayer>> players;
    for (const auto width : widths)
        players.push_back (std::make_unique<ScenePlayer> (scene, width));

    const auto prerollBlocks = (int)std::ceil (prerollSeconds * scene.sampleRate / blockSize);
    for (auto& player : players)
    {
        for (int b = 0; b < prerollBlocks; ++b)
            player->renderBlock();
        player->startCounting();
    }

    const size_t count = players.size();
    std::vector<double> cpuSeconds (count, 0.0), turnSeconds (count, 0.0);
    std::vector<double> turnRatios;
    bool identical = true;
    size_t firstInTurn = 0;

    for (auto _ : state)
    {
        for (size_t k = 0; k < count; ++k)
        {
            const size_t w = (firstInTurn + k) % count;
            const double start = threadSeconds();
            for (int b = 0; b < blocksPerTurn; ++b)
                players[w]->renderBlock();
            turnSeconds[w] = threadSeconds() - start;
            cpuSeconds[w] += turnSeconds[w];
        }
        firstInTurn = (firstInTurn + 1) % count;

        turnRatios.push_back (turnSeconds.front() / std::max (turnSeconds.back(), 1e-12));
        for (size_t w = 1; w < count; ++w)
            identical = identical && players[w]->sameOutputAs (*players.front());
    }

    const double audioSeconds = (double)state.iterations() * blocksPerTurn * blockSize / scene.sampleRate;
    for (size_t w = 0; w < count; ++w)
        state.counters[std::string ("realtime_") + vectorWidthName (widths[w])] =
            audioSeconds / std::max (cpuSeconds[w], 1e-12);
    state.counters["ratio"] = cpuSeconds.front() / std::max (cpuSeconds.back(), 1e-12);
    state.counters["voices"] = players.front()->meanVoices();
    if (!identical)
        state.SetLabel ("outputs differ between widths");

    record (scene, (int64_t)state.iterations(), audioSeconds, cpuSeconds, turnRatios,
            players.front()->meanVoices(), identical);
}

/** The value below which the given share of the sorted values lies. */
double quantile (const std::vector<double>& sorted, double share)
{
    if (sorted.empty())
        return 0.0;
    const auto index = (size_t)std::lround (share * (double)(sorted.size() - 1));
    return sorted[index];
}

void printSceneTable (std::FILE* out)
{
    const auto widths = runnableVectorWidths();
    const auto widest = vectorWidthName (widths.back());

    std::fprintf (out,
                  "\nReal-time factor on one core (seconds of audio per second), blocks of %d, "
                  "widths taking turns of %d blocks\n",
                  blockSize, blocksPerTurn);
    std::fprintf (out, "%-26s %6s", "scene", "voices");
    for (const auto width : widths)
        std::fprintf (out, " %8s", vectorWidthName (width));
    std::fprintf (out, "   ratio %s/scalar  per turn: median [middle half]\n", widest);

    for (const auto& scene : scenes())
    {
        const auto found = results().find (scene.name);
        if (found == results().end())
            continue;
        const auto& result = found->second;
        auto ratios = result.turnRatios;
        std::sort (ratios.begin(), ratios.end());

        std::fprintf (out, "%-26s %6.2f", scene.label.c_str(), result.voices);
        for (const auto seconds : result.cpuSeconds)
            std::fprintf (out, " %7.1fx", result.audioSeconds / std::max (seconds, 1e-12));
        std::fprintf (out, "   %5.3f",
                      result.cpuSeconds.front() / std::max (result.cpuSeconds.back(), 1e-12));
        std::fprintf (out, "            %5.3f [%5.3f, %5.3f]%s\n", quantile (ratios, 0.5),
                      quantile (ratios, 0.25), quantile (ratios, 0.75),
                      result.identical ? "" : "  OUTPUTS DIFFER");
    }
}

/** The voices/k scenes' cost against k, fitted with a straight line per width: what a core spends
    on the engine with no voice, and on each voice, as a share of the core. */
void printCostPerVoice (std::FILE* out)
{
    const auto widths = runnableVectorWidths();
    std::vector<double> k;
    std::vector<std::vector<double>> cost (widths.size());
    for (int voices = 0; voices <= PassEngine::numVoices; ++voices)
    {
        const auto found = results().find ("voices/" + std::to_string (voices));
        if (found == results().end())
            continue;
        k.push_back ((double)voices);
        for (size_t w = 0; w < widths.size(); ++w)
            cost[w].push_back (found->second.cpuSeconds[w] / found->second.audioSeconds);
    }
    if (k.size() < 3)
        return;

    std::fprintf (out,
                  "\nCost against voices at 48 kHz, a straight line through %zu scenes "
                  "(%% of one core)\n%-10s %8s %10s %18s\n",
                  k.size(), "width", "no voice", "per voice", "farthest from line");
    const double n = (double)k.size();
    double meanK = 0.0;
    for (const auto x : k)
        meanK += x / n;
    for (size_t w = 0; w < widths.size(); ++w)
    {
        double meanCost = 0.0, covariance = 0.0, variance = 0.0;
        for (const auto y : cost[w])
            meanCost += y / n;
        for (size_t i = 0; i < k.size(); ++i)
        {
            covariance += (k[i] - meanK) * (cost[w][i] - meanCost);
            variance += (k[i] - meanK) * (k[i] - meanK);
        }
        const double slope = covariance / variance, intercept = meanCost - slope * meanK;
        double farthest = 0.0;
        for (size_t i = 0; i < k.size(); ++i)
            farthest = std::max (farthest, std::abs (cost[w][i] - (intercept + slope * k[i])));
        std::fprintf (out, "%-10s %8.3f %10.3f %18.3f\n", vectorWidthName (widths[w]), 100.0 * intercept,
                      100.0 * slope, 100.0 * farthest);
    }
}

void printMemoryTable (std::FILE* out)
{
    constexpr double kibibyte = 1024.0;
    std::fprintf (out,
                  "\nMemory per prepared engine, blocks of %d (KiB; 4x work is the 4x lines' private "
                  "buffers, estimated; malloc is the check)\n",
                  blockSize);
    std::fprintf (out, "%-10s %8s %8s %8s %8s %8s %8s %9s %9s\n", "rate", "object", "lines", "4x lines",
                  "4x work", "buffers", "fades", "total", "malloc");
    for (const double rate : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        const auto memory = measureEngineMemory (rate, blockSize);
        std::fprintf (out, "%-10s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %9.1f %9.1f\n",
                      kilohertz (rate).c_str(), (double)memory.object / kibibyte,
                      (double)memory.delayLines / kibibyte, (double)memory.oversampledLines / kibibyte,
                      (double)memory.oversamplingWork / kibibyte, (double)memory.blockBuffers / kibibyte,
                      (double)memory.fadeTables / kibibyte, (double)memory.total() / kibibyte,
                      (double)memory.heapInUse / kibibyte);
    }
}

/** Machine-readable output on standard output stays machine-readable: the summary then goes to
    standard error. */
std::FILE* summaryStream (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--benchmark_format=", 19) == 0 &&
            std::strcmp (argv[i] + 19, "console") != 0)
            return stderr;
    return stdout;
}
} // namespace

int main (int argc, char** argv)
{
    for (const auto& scene : scenes())
        benchmark::RegisterBenchmark (scene.name.c_str(),
                                      [&scene] (benchmark::State& state) { playScene (state, scene); });

    // A second per scene unless asked otherwise: every width gets a share of it.
    std::vector<char*> arguments (argv, argv + argc);
    char longerMinimum[] = "--benchmark_min_time=1";
    if (std::none_of (argv + 1, argv + argc,
                      [] (const char* a) { return std::strncmp (a, "--benchmark_min_time", 20) == 0; }))
        arguments.insert (arguments.begin() + 1, longerMinimum);
    auto count = (int)arguments.size();
    arguments.push_back (nullptr);

    auto* summary = summaryStream (argc, argv);
    benchmark::Initialize (&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments (count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();

    if (!results().empty())
    {
        std::fflush (stdout);
        printSceneTable (summary);
        printCostPerVoice (summary);
        printMemoryTable (summary);
    }
    benchmark::Shutdown();
    return 0;
}
