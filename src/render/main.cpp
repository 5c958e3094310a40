/*
 * Initialises the framework and the interruption handling, then parses the arguments and
 * dispatches on the mode. Help, version and the parameter listing print to stdout; demo, compare
 * and batch hand off to their runners; a plain render falls through to runRenderJob. The runner's
 * result is the process exit code.
 */
#include "Batch.h"
#include "CommandLine.h"
#include "Compare.h"
#include "Demo.h"
#include "Interruption.h"
#include "ParameterAssignment.h"
#include "RenderJob.h"
#include "processor/CindervaleAudioProcessor.h"

#include <iostream>

int main(int argc, char* argv[])
{
    using namespace cdvrender;
    // Fonts and the parameter tree's timer want the framework's message machinery; no
    // window is ever opened.
    juce::ScopedJuceInitialiser_GUI framework;
    catchInterruptions();

    // argv[0], the program name, is skipped. A parse failure is reported, and its exit code
    // returned, before any mode runs.
    const auto parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* failure = std::get_if<Failure>(&parsed))
        return reportFailure(*failure);
    const auto& options = std::get<RenderOptions>(parsed);

    switch (options.mode)
    {
    case RenderOptions::Mode::help:
        std::cout << usageText();
        return exitOk;
    case RenderOptions::Mode::version:
        std::cout << "cindervale-render " << CINDERVALE_VERSION << "\n";
        return exitOk;
    case RenderOptions::Mode::list:
    {
        // parameterListing is given a processor instance to list the parameters from.
        CindervaleAudioProcessor processor;
        std::cout << parameterListing(processor);
        return exitOk;
    }
    case RenderOptions::Mode::demo:
        return runDemo(options);
    case RenderOptions::Mode::compare:
        return runCompare(options);
    case RenderOptions::Mode::batch:
        return runBatch(options);
    case RenderOptions::Mode::render:
        break;
    }
    return runRenderJob(options);
}
