#pragma once

// The batch mode, `kelvra --batch TOOL FILE [options]`: one tool window run without being shown. The window is the
// real one, created as the main window creates it, so the settings file, the layout file, the checks, the texts
// and the run are the window's own; the options stand for what a technician would type or pick in it, and its
// start handler runs it. Message boxes print their text to the standard error, the log goes to the standard
// output.

#include <QString>
#include <QStringList>

class QTextStream;

namespace kelvra {

// Exit statuses of the batch mode.
enum BatchStatus
{
    BatchClean = 0,  // every line written (a dry run: no line failed)
    BatchFailed = 1, // the run never reached the lines, failed, or left lines out
    BatchUsage = 2,  // unknown tool or option, missing file name, an option value that cannot be read
};

// Whether the command line asks for the batch mode or its help. Read before the application object exists: the
// batch mode picks its platform first.
bool isBatchCommand(int argc, const char* const* argv);

// Runs a batch command; arguments are those after the program's name. A QApplication must exist. Installs its own
// message boxes for the time of the command and restores the ones before it.
int runBatch(const QStringList& arguments, QTextStream& out, QTextStream& err);

// The text of --help: the command, the tools with their window captions, the options and the exit statuses.
QString batchHelp();

} // namespace kelvra
