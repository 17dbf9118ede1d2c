#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The program's own command line: --help, --version, the picture to open, and
// the batch options that apply filters to files without a window. Parsed from
// the arguments as main() receives them (the program name first), before any
// application object exists, so that nothing here needs a display; the
// toolkit's own options (-style fusion, -platform offscreen, ...) are passed
// over and left to the toolkit. What the program is to print is gathered
// here and printed by main(), so that parsing can be tested alone.
class CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    // Exit status of a command line that cannot be understood.
    static constexpr int usageError = 2;

    // What a batch run is asked to do: the filters in order as given to
    // --apply ("name:parameter=value,..."), checked against the filters by
    // the run, and where the results go.
    struct Batch
    {
        QStringList filters;
        QStringList inputs;
        // With one input: the file to write; else empty.
        QString output;
        // With any number of inputs: the folder the results go to, each under
        // its input's name with the suffix `format` (without the dot) or, when
        // that is empty, its input's.
        QString outputFolder;
        QString format;
        // Whether an output may replace one of the inputs.
        bool overwrite = false;
        // Whether to print the filters with their parameters and do nothing else.
        bool listsFilters = false;
    };

    // Needs the application's name and version set (set_application_identity()).
    explicit CommandLine(const QStringList& arguments);

    // True when the program ends before showing a window or running a batch
    // (help, version or an error), with exitCode() as its status.
    bool exits() const { return ending; }
    int exitCode() const { return status; }
    // For standard output (help, version) and standard error (errors, notes).
    QString output() const { return out; }
    QString errors() const { return err; }
    // The picture to open at start-up; empty for none.
    QString file() const { return picture; }
    // Whether the splash shows at start-up: unless --no-splash is given.
    bool showsSplash() const { return splash; }

    // Whether the program runs the batch() instead of opening a window: any
    // batch option given.
    bool isBatch() const { return batchGiven; }
    const Batch& batch() const { return job; }

private:
    void fail(const QString& reason);

    bool ending = false;
    int status = 0;
    QString out;
    QString err;
    QString picture;
    bool splash = true;
    bool batchGiven = false;
    Batch job;
};
