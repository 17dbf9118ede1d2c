#include "commandline.h"

#include <QCommandLineParser>

namespace {

// The parser with the program's options; the caller parses with it.
struct Options
{
    Options()
        : help(parser.addHelpOption())
        , version(parser.addVersionOption())
    {
        parser.setApplicationDescription(
            CommandLine::tr("A small raster-image editor with a mushroom theme."));
        parser.addPositionalArgument(QStringLiteral("picture"),
                                     CommandLine::tr("The picture to open (one at a time)."),
                                     CommandLine::tr("[picture]"));
    }

    QCommandLineParser parser;
    QCommandLineOption help;
    QCommandLineOption version;
};

} // namespace

bool CommandLine::asksForInformation(const QStringList& arguments)
{
    // Unknown options (the toolkit's, before it has taken them out) do not
    // stop the parser from seeing these.
    Options options;
    options.parser.parse(arguments);
    return options.parser.isSet(options.help) || options.parser.isSet(options.version);
}

CommandLine::CommandLine(const QStringList& arguments)
{
    Options options;
    QCommandLineParser& parser = options.parser;
    if (!parser.parse(arguments)) {
        ending = true;
        status = usageError;
        err = tr("%1: %2\nTry \"%1 --help\" for more information.\n")
                  .arg(QCoreApplication::applicationName(), parser.errorText());
        return;
    }
    if (parser.isSet(options.help)) {
        ending = true;
        out = parser.helpText();
        return;
    }
    if (parser.isSet(options.version)) {
        ending = true;
        out = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                            QCoreApplication::applicationVersion());
        return;
    }
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return;
    picture = files.first();
    if (files.size() > 1)
        err = tr("%1: edits one picture at a time; opening \"%2\" only\n")
                  .arg(QCoreApplication::applicationName(), picture);
}
