#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The program's own command line: --help, --version and the picture to open.
// Parsed from QCoreApplication::arguments() (the program name first, the
// toolkit's own options already taken out). What the program is to print is
// gathered here and printed by main(), so that parsing can be tested alone.
class CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    // Exit status of a command line that cannot be understood.
    static constexpr int usageError = 2;

    // Needs the application's name and version set (set_application_identity()).
    explicit CommandLine(const QStringList& arguments);

    // Whether the arguments ask for --help or --version. Needs no application
    // object, so that they can be answered without a display.
    static bool asksForInformation(const QStringList& arguments);

    // True when the program ends before showing a window (help, version or an
    // error), with exitCode() as its status.
    bool exits() const { return ending; }
    int exitCode() const { return status; }
    // For standard output (help, version) and standard error (errors, notes).
    QString output() const { return out; }
    QString errors() const { return err; }
    // The picture to open at start-up; empty for none.
    QString file() const { return picture; }

private:
    bool ending = false;
    int status = 0;
    QString out;
    QString err;
    QString picture;
};
