#include "commandline.h"

#include "autosaver.h"

#include <QCommandLineParser>

#include <algorithm>
#include <iterator>

namespace {

// The options the toolkit takes out of the arguments itself (QGuiApplication
// and QApplication), with one dash or two, with a value after them or joined
// by "=".
const char* const toolkitOptionsWithValue[] = {
    "display", "geometry", "name", "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "title", "qmljsdebugger",
};
const char* const toolkitFlags[] = {"dograb", "nograb", "reverse", "testability", "widgetcount"};

bool is_among(const QString& name, const char* const* first, const char* const* last)
{
    return std::any_of(first, last, [&name](const char* option) { return name == QLatin1String(option); });
}

// `arguments` without the toolkit's options; "--" ends the options, so what
// follows it stays.
QStringList without_toolkit_options(const QStringList& arguments)
{
    QStringList kept;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            kept += arguments.mid(i);
            break;
        }
        if (i == 0 || !argument.startsWith(QLatin1Char('-'))) {
            kept << argument;
            continue;
        }
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const bool joined = name.contains(QLatin1Char('='));
        name = name.section(QLatin1Char('='), 0, 0);
        if (is_among(name, std::begin(toolkitOptionsWithValue), std::end(toolkitOptionsWithValue))) {
            if (!joined)
                ++i;
            continue;
        }
        if (is_among(name, std::begin(toolkitFlags), std::end(toolkitFlags)))
            continue;
        kept << argument;
    }
    return kept;
}

// The parser with the program's options; the caller parses with it.
struct Options
{
    // The parser's own help option would add --help-all, whose text lists
    // toolkit options that are not given through this parser.
    Options()
        : help({QStringLiteral("h"), QStringLiteral("?"), QStringLiteral("help")},
               CommandLine::tr("Displays help on commandline options."))
        , version(parser.addVersionOption())
        , apply(QStringLiteral("apply"),
                CommandLine::tr("Applies a filter to each file, without a window; given again, the filters apply "
                                "in order. NAME as --list-filters shows, parameters by name, e.g. "
                                "gaussian-blur:radius=2.5 or levels:input-black=10,gamma=1.2."),
                CommandLine::tr("NAME[:parameter=value,...]"))
        , output(QStringLiteral("output"),
                 CommandLine::tr("Writes the result of the one file given to FILE, in the format of its suffix."),
                 CommandLine::tr("FILE"))
        , outputFolder(QStringLiteral("output-dir"),
                       CommandLine::tr("Writes the result of each file given into FOLDER, under the file's name."),
                       CommandLine::tr("FOLDER"))
        , format(QStringLiteral("format"),
                 CommandLine::tr("With --output-dir: the suffix, and so the format, of every result (png, jpg, "
                                 "webp, ...); by default each file's own."),
                 CommandLine::tr("SUFFIX"))
        , overwrite(QStringLiteral("overwrite"), CommandLine::tr("Lets a result replace the file it was made from."))
        , listFilters(QStringLiteral("list-filters"),
                      CommandLine::tr("Lists the filters with their parameters, ranges and defaults."))
        , noSplash(QStringLiteral("no-splash"), CommandLine::tr("Starts without the splash."))
    {
        parser.addOption(help);
        parser.addOption(noSplash);
        parser.addOptions({apply, output, outputFolder, format, overwrite, listFilters});
        parser.setApplicationDescription(
            CommandLine::tr("A small raster-image editor with a mushroom theme.\n\n"
                            "With --apply, --output or --output-dir it runs without a window: it reads each "
                            "file, applies the filters in order (none converts the file, a layered picture "
                            "flattened), and writes the results, several files at once. Exit status: 0 when "
                            "every file was written, 1 when a file could not be read or written (the others "
                            "still are), 2 for a command line it cannot run."));
        parser.addPositionalArgument(QStringLiteral("picture"),
                                     CommandLine::tr("The picture to open (one at a time), or with the batch "
                                                     "options the files to work on."),
                                     CommandLine::tr("[picture...]"));
    }

    bool asksForBatch() const
    {
        return std::any_of(std::begin(batchOptions), std::end(batchOptions),
                           [this](const QCommandLineOption* option) { return parser.isSet(*option); });
    }

    QCommandLineParser parser;
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption apply;
    QCommandLineOption output;
    QCommandLineOption outputFolder;
    QCommandLineOption format;
    QCommandLineOption overwrite;
    QCommandLineOption listFilters;
    QCommandLineOption noSplash;
    const QCommandLineOption* const batchOptions[6] = {&apply, &output, &outputFolder, &format, &overwrite,
                                                       &listFilters};
};

// The environment variables the program reads, in the layout of the
// parser's own option list.
QString environmentHelp()
{
    return CommandLine::tr("\nEnvironment:\n  %1  %2.\n  %3  %4.\n")
        .arg(QString::fromLatin1(AutoSaver::intervalVariable), AutoSaver::intervalHelp(),
             QStringLiteral("PINTAMO_THREADS"),
             CommandLine::tr("The most threads the pixel work of filters uses (by default one per core)"));
}

} // namespace

void CommandLine::fail(const QString& reason)
{
    ending = true;
    status = usageError;
    err = tr("%1: %2\nTry \"%1 --help\" for more information.\n").arg(QCoreApplication::applicationName(), reason);
}

CommandLine::CommandLine(const QStringList& arguments)
{
    Options options;
    QCommandLineParser& parser = options.parser;
    const bool understood = parser.parse(without_toolkit_options(arguments));
    // Help and version are answered whatever else is there.
    if (parser.isSet(options.help)) {
        ending = true;
        out = parser.helpText() + environmentHelp();
        return;
    }
    if (parser.isSet(options.version)) {
        ending = true;
        out = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                            QCoreApplication::applicationVersion());
        return;
    }
    if (!understood) {
        fail(parser.errorText());
        return;
    }
    const QStringList files = parser.positionalArguments();
    splash = !parser.isSet(options.noSplash);
    if (options.asksForBatch()) {
        batchGiven = true;
        job.filters = parser.values(options.apply);
        job.inputs = files;
        job.output = parser.value(options.output);
        job.outputFolder = parser.value(options.outputFolder);
        job.format = parser.value(options.format);
        job.overwrite = parser.isSet(options.overwrite);
        job.listsFilters = parser.isSet(options.listFilters);
        if (job.listsFilters)
            return;
        if (files.isEmpty())
            fail(tr("no file to work on"));
        else if (parser.isSet(options.output) == parser.isSet(options.outputFolder))
            fail(tr("give either --output for one file or --output-dir for several"));
        else if (parser.isSet(options.output) && files.size() > 1)
            fail(tr("--output takes one file, %1 were given; use --output-dir").arg(files.size()));
        else if (parser.isSet(options.format) && !parser.isSet(options.outputFolder))
            fail(tr("--format goes with --output-dir; the suffix of --output names its format"));
        return;
    }
    if (files.isEmpty())
        return;
    picture = files.first();
    if (files.size() > 1)
        err = tr("%1: edits one picture at a time; opening \"%2\" only\n")
                  .arg(QCoreApplication::applicationName(), picture);
}
