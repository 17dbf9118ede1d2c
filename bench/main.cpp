#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The image size of a run, taken from its last two arguments ("BM_X/.../W/H",
// before any "iterations:N", "manual_time" or other option the name ends
// with); empty when the arguments do not end in two numbers.
std::string size_key(const std::string& name)
{
    std::vector<std::string> parts;
    size_t start = 0;
    auto add = [&parts](const std::string& part) {
        if (part.find(':') == std::string::npos && part != "manual_time" && part != "real_time")
            parts.push_back(part);
    };
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', start)) {
        add(name.substr(start, slash - start));
        start = slash + 1;
    }
    add(name.substr(start));
    auto isNumber = [](const std::string& s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (parts.size() < 3 || !isNumber(parts[parts.size() - 1]) || !isNumber(parts[parts.size() - 2]))
        return std::string();
    return parts[parts.size() - 2] + "x" + parts[parts.size() - 1];
}

// Prints the usual console table, then every run again as a ratio to the
// memcpy floor measured for the same image size in the same run.
class FloorRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Single runs, or the medians of repeated ones; each is paired
            // with the floor of its own kind.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred)
                continue;
            const std::string key = size_key(run.run_name.str()) + (median ? "/median" : "");
            const double ms = run.GetAdjustedRealTime()
                * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond)
                / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_name.str().rfind("BM_Floor_Memcpy/", 0) == 0)
                floors[key] = ms;
            results.push_back({run.benchmark_name(), key, ms});
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-70s %12s %10s\n", "benchmark", "ms", "x floor");
        for (const auto& [name, key, ms] : results) {
            const auto floor = floors.find(key);
            if (floor != floors.end() && floor->second > 0)
                std::printf("%-70s %12.3f %10.2f\n", name.c_str(), ms, ms / floor->second);
            else
                std::printf("%-70s %12.3f %10s\n", name.c_str(), ms, "-");
        }
    }

private:
    std::map<std::string, double> floors;
    struct Result {
        std::string name;
        std::string key;
        double ms;
    };
    std::vector<Result> results;
};

} // namespace

// Benchmarks run with a real (offscreen) application object so that painters,
// fonts, widgets (the canvas, progress dialogs) and the picture bundle behave
// as in the program. Benchmarks on an image take its width and height as their
// last two arguments, which is how the closing table pairs them with the floor.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FloorRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
