#include "commandline.h"

#include "autosaver.h"

#include <QCommandLineParser>

namespace {

// The parser with the program's options; the caller parses with it.
struct Options
{
    // The parser's own help option would add --help-all, whose text lists
    // toolkit options that are not given through this parser.
    Options()
        : help({QStringLiteral("h"), QStringLiteral("?"), QStringLiteral("help")},
               CommandLine::tr("Displays help on commandline options."))
        , version(parser.addVersionOption())
    {
        parser.addOption(help);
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

// The environment variables the program reads, in the layout of the
// parser's own option list.
QString environmentHelp()
{
    return CommandLine::tr("\nEnvironment:\n  %1  %2.\n")
        .arg(QString::fromLatin1(AutoSaver::intervalVariable), AutoSaver::intervalHelp());
}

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
    const bool understood = parser.parse(arguments);
    // Help and version are answered whatever else is there: before the
    // toolkit has taken its options out, they are unknown here.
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
        ending = true;
        status = usageError;
        err = tr("%1: %2\nTry \"%1 --help\" for more information.\n")
                  .arg(QCoreApplication::applicationName(), parser.errorText());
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
