// The help of the program and of each subcommand, as `--help`, `help SUBCOMMAND` and a usage
// error show it. The man page is written from these texts; keep the two in step.

#include "cli/CommandLine.h"

namespace tessaran::cli {

namespace {

// Printed alone by usageText and first by helpText. The list of subcommands is written out by hand
// here, in kProgramHelp and in kHelpHelp, so a new subcommand has to be added in all three.
constexpr const char* kProgramUsage =
    "Usage: tessaran [--working-folder DIR] [--from-menu] [FILE]\n"
    "       tessaran SUBCOMMAND [OPTIONS]   (download, export, csv, summary, voltage,\n"
    "                                   archive, help)\n"
    "       tessaran --help | --version\n";

// Starts with a line break because helpText joins the parts without a separator; that break makes
// the blank line after the usage. Adjacent literals are joined into one, so the TESSARAN_DRIVES
// entry, split over two literals with a single \n at the end, prints as one line. The order in
// which the working folder is chosen is told again, shorter, in kDownloadHelp, and the two must
// agree.
constexpr const char* kProgramHelp =
    "\n"
    "The Tessaran Mk2 companion: downloads the mains logger's memory over a serial port and\n"
    "shows what it recorded. With no subcommand it opens the window; given a data FILE, the\n"
    "window opens with FILE loaded and drawn.\n"
    "\n"
    "Options:\n"
    "  --working-folder DIR  work in DIR: it keeps the settings, the folder history, the\n"
    "                        working files of a download and the data files it writes\n"
    "  --from-menu           the start from the desktop menu: work in ~/Tessaran, created\n"
    "                        when missing, unless --working-folder or TESSARAN_HOME is given\n"
    "  -h, --help            show this help and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "The working folder is DIR of --working-folder, else TESSARAN_HOME, else ~/Tessaran for a\n"
    "start from the menu, else the folder the program was started in.\n"
    "\n"
    "Subcommands (tessaran help SUBCOMMAND, or SUBCOMMAND --help, explains each):\n"
    "  download  fetch the logger's memory into a data file in the working folder\n"
    "  export    write the spreadsheet copy of a data file, as the window's Excel Format\n"
    "  csv       write a CSV with clock times, for spreadsheets and scripts\n"
    "  summary   duration, sessions, energy and cost of each channel and of each day\n"
    "  voltage   the mains voltage against the supply's limits: each week's verdict, events\n"
    "  archive   keep every download in one history per logger: add, list, csv, summary,\n"
    "            copy, voltage\n"
    "  help      explain a subcommand\n"
    "\n"
    "Environment:\n"
    "  TESSARAN_HOME     the working folder when --working-folder is not given\n"
    "  TESSARAN_COM1, TESSARAN_COM2\n"
    "                    the serial devices of port 1 and port 2\n"
    "  TESSARAN_DRIVES   the drive letters of the file selection screen "
    "(C=/home/ann,D=/media/usb)\n"
    "  TESSARAN_VIEWER   the program that shows text files in place of the desktop's viewer\n"
    "  TESSARAN_ARCHIVE  the archive (a file or a postgresql:// URI) when --archive is not given\n";

// Each help lists the statuses its own command can end with.
constexpr const char* kExitStatus =
    "\n"
    "Exit status: 0 success, 2 usage error, 3 the logger was not found or did not identify,\n"
    "4 the transfer failed part way, 5 a file could not be read or written, 6 the archive\n"
    "refused a file (another logger's records), 130 interrupted (Ctrl+C), 143 and 129\n"
    "stopped by SIGTERM and SIGHUP, 141 standard output was closed.\n";

// For the commands that only read a data file: no logger, transfer, archive or signal statuses.
// Status 2 is not the parser's alone, since runCsv also ends with it when OUT is the data file
// itself. The 141 follows the shell's rule of 128 plus the signal number, SIGPIPE being 13.
constexpr const char* kFileExitStatus =
    "\n"
    "Exit status: 0 success, 2 usage error, 5 a file could not be read or written, 141\n"
    "standard output was closed.\n";

// Differs from kFileExitStatus in two places: status 5 also covers the archive itself, and status
// 6 is the refusal of a file that kArchiveHelp explains.
constexpr const char* kArchiveExitStatus =
    "\n"
    "Exit status: 0 success, 2 usage error, 5 a file or the archive could not be read or\n"
    "written, 6 the archive refused a file (another logger's records), 141 standard output\n"
    "was closed.\n";

// The second line is indented by the length of "Usage: tessaran download ", which puts its options
// under the first one. A longer subcommand name would need a deeper indent.
constexpr const char* kDownloadUsage =
    "Usage: tessaran download [--port 1|2|DEVICE] [--working-folder DIR]\n"
    "                         [--archive PATH] [--logger NAME] [--no-archive]\n";

// Several promises here rest on DownloadCommand.cpp and have to change with it. runDownload writes
// the data file's path to standard output and its progress to standard error, so a script that
// captures the output gets the path alone. TerminalObserver draws the bar only when standard error
// is a terminal, and otherwise prints a line when a further tenth is done. It looks for a signal
// in its callbacks, blockReceived among them, which is why a stop takes effect at a block. The
// stored port falls back to 1 when the settings hold neither 1 nor 2.
constexpr const char* kDownloadHelp =
    "\n"
    "Fetches the whole memory of the logger on the serial port and converts it, as the\n"
    "window's download does: the working files store.txt, store1.txt, store2.txt and\n"
    "TessaranOrigData.txt and the data file \"Tessaran DDMmmYY HH-MM-SS.txt\" go into the\n"
    "working folder, and the data file becomes the current file in the settings. Prints the\n"
    "data file's path on standard output.\n"
    "\n"
    "Progress goes to standard error: a bar with the blocks done, the bytes and the time left\n"
    "on a terminal, otherwise one line for each tenth of the transfer. Ctrl+C stops at the next\n"
    "block, closes the port and leaves no data file; SIGTERM and SIGHUP (timeout, systemctl\n"
    "stop, a closed SSH session) stop it the same way.\n"
    "\n"
    "Options:\n"
    "  --port 1|2|DEVICE     port 1 or port 2 (TESSARAN_COM1, TESSARAN_COM2, else the USB\n"
    "                        serial adapters, else /dev/ttyS0 and /dev/ttyS1) or a serial device\n"
    "                        such as /dev/ttyUSB0; without it the port stored in the settings\n"
    "  --working-folder DIR  the working folder (else TESSARAN_HOME, else the current folder)\n"
    "  --archive PATH        add the data file to this archive (else TESSARAN_ARCHIVE, else\n"
    "                        TessaranArchive.sqlite in the working folder)\n"
    "  --logger NAME         the logger's name in the archive (default \"Logger 1\")\n"
    "  --no-archive          do not add the data file to the archive\n"
    "  -h, --help            show this help and exit\n"
    "\n"
    "After the data file is written it is added to the archive (tessaran help archive); a\n"
    "failure there is reported on one line and the download still succeeds.\n";

// No options are shown because --help is the only one; the details below list it.
constexpr const char* kExportUsage = "Usage: tessaran export FILE\n";

// "Tessaran" has eight letters, so in the example XCL lands just before the space. The text
// promises the same bytes as the window, not a check of FILE: runExport takes the third line
// whatever it holds, where csv goes through loadDataFile and refuses a line of the wrong form. A
// file of fewer than three lines ends with status 5.
constexpr const char* kExportHelp =
    "\n"
    "Writes the spreadsheet copy of the data file FILE, byte for byte as the window's Excel\n"
    "Format button writes it: a header line and one line a record, the currents in amperes.\n"
    "The copy lies beside FILE, with XCL put in after the eighth character of its name\n"
    "(\"Tessaran 21May04 10-20-30.txt\" gives \"TessaranXCL 21May04 10-20-30.txt\"). Prints the\n"
    "copy's path on standard output.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help and exit\n";

// Shows only the short -o; the long --output is named in the details.
constexpr const char* kCsvUsage = "Usage: tessaran csv FILE [-o OUT]\n";

// Scripts depend on the column names and their order, so this list and what writeCsv puts out must
// change together. The rule for clock times is told in full only here, and the summary and voltage
// helps send the reader to it. For the name in the example, 09-05-03, the newest record was taken
// between 09:04:03 and 09:05:03, and earlier records of that session count back from there one
// minute each.
constexpr const char* kCsvHelp =
    "\n"
    "Writes a CSV of the data file FILE for spreadsheets and scripts: UTF-8, comma separated,\n"
    "a point as the decimal sign, lines ended by CR LF, a header row, then one row a record:\n"
    "  time     the record's local time with its offset (2004-06-07T08:12:00+01:00), empty\n"
    "           where the clock time is unknown\n"
    "  minute   minutes since the first record\n"
    "  session  the recording session, 1, 2, ... from the first record\n"
    "  volts    mains volts\n"
    "  amps_c1  channel 1 amperes, two decimals\n"
    "  amps_c2  channel 2 amperes, two decimals\n"
    "\n"
    "Clock times are known only for a file with a download's name (\"Tessaran 07Jun04\n"
    "09-05-03.txt\", in any folder, any letter case): its newest record was taken in the minute\n"
    "before that moment. They hold for the last recording session only; the logger may have\n"
    "been off for any time before a restart. Local time follows the system's time zone (TZ).\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT  write to OUT (- for standard output); without it the CSV lies beside\n"
    "                    FILE, with .csv in place of its extension. Prints the CSV's path.\n"
    "  -h, --help        show this help and exit\n";

// The dots after T.json say that --tariff may be repeated. --tariff-c2 has none, as one file
// serves channel 2 beside each --tariff.
constexpr const char* kSummaryUsage =
    "Usage: tessaran summary FILE [--json] [--price HUNDREDTHS] [--currency SYMBOL]\n"
    "                        [--tariff T.json ...] [--tariff-c2 T.json]\n";

// Money is counted in hundredths of the minor unit throughout: 1.23:45 is 1 x 10000 + 23 x 100 +
// 45 = 12345, the whole number the JSON carries, and a --price of 750 is 7.50 pence. Days without
// clock time are 1440 records because a record stands for one minute and 24 x 60 is 1440. The £
// lies outside ASCII, so this source has to stay UTF-8 for the terminal to get the right bytes.
// The JSON field names are what scripts read; renaming one here alone would mislead them.
constexpr const char* kSummaryHelp =
    "\n"
    "Sums up the data file FILE: its duration; its recording sessions (first record, clock\n"
    "time where known, length); for each channel the energy and cost of the whole record, the\n"
    "highest current and when; the lowest and highest volts and when; and a table of days,\n"
    "each calendar day when the clock time is known (see tessaran help csv), else each 1440\n"
    "records from the first, with both channels' energy and cost. Energy is the sum of each\n"
    "minute's power; cost is the price of each whole watt-hour, to a hundredth of the minor\n"
    "unit. Money in the text reads units.minor:hundredths (1.23:45 is 1 pound, 23 pence and\n"
    "45 hundredths of a penny).\n"
    "\n"
    "Options:\n"
    "  --json               one JSON object instead of the text (fields below)\n"
    "  --price HUNDREDTHS   the price of a kWh in hundredths of the minor unit (750 is 7.50p);\n"
    "                       without it the price stored in FILE\n"
    "  --currency SYMBOL    the currency symbol of the text (default £)\n"
    "  --tariff T.json      also price the record under the tariff file T.json (see the\n"
    "                       man page for its format); give it again for each tariff to\n"
    "                       compare. A table for each, and with two or more a line naming\n"
    "                       the cheapest. A broken tariff file stops with exit status 2.\n"
    "  --tariff-c2 T.json   price channel 2 under T.json instead (its own meter: a heat pump,\n"
    "                       a car charger), beside each --tariff for channel 1\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "JSON fields (money in whole hundredths of the minor unit, energy in whole watt-hours,\n"
    "currents in amperes, times as in the CSV or null where unknown):\n"
    "  file              the data file as given\n"
    "  minutes           the duration: the number of records, one a minute\n"
    "  download_time     the moment of the download the file's name carries\n"
    "  price             the price of a kWh used\n"
    "  currency          the currency symbol\n"
    "  sessions[]        number, first_minute, time, minutes\n"
    "  channels[]        channel (1, 2), energy_wh, cost, peak_amps, peak_amps_minute,\n"
    "                    peak_amps_time\n"
    "  volts             lowest, lowest_minute, lowest_time, highest, highest_minute,\n"
    "                    highest_time\n"
    "  days[]            day (YYYY-MM-DD, or 1, 2, ... where clock times are unknown),\n"
    "                    first_minute, minutes, partial (fewer minutes than the day has),\n"
    "                    energy_wh_c1, cost_c1, energy_wh_c2, cost_c2\n"
    "  tariffs[]         with --tariff, in the order given (money with tax included):\n"
    "                    name, cost_c1, cost_c2, standing_charge, undated_minutes (minutes\n"
    "                    without clock time, priced at the logger's price), unpriced_minutes\n"
    "                    (dated minutes that no slot holds: in no cost), days[] (day,\n"
    "                    cost_c1, cost_c2, standing_charge, unpriced_minutes, bands[] (name,\n"
    "                    energy_wh_c1, energy_wh_c2, cost_c1, cost_c2))\n";

// uk, eu and LOW-HIGH are alternatives for one value. Without --limits, Command::limits keeps
// voltage::euLimits(), which is why the details call eu the default.
constexpr const char* kVoltageUsage =
    "Usage: tessaran voltage FILE [--limits uk|eu|LOW-HIGH] [--json]\n";

// The limits in volts follow from 230 V: 10 % is 23, giving 207.0 and 253.0; 15 % is 34.5, giving
// 195.5; 6 % is 13.8, giving 216.2. A full week has 7 x 144 = 1008 ten-minute means, and 95 % of
// that is 957.6, so at least 958 must lie within the limits. The undated week of 7 x 1440 records
// holds the same 1008 means. A reading of 0 is no supply and stays out of the means, so an outage
// does not pull a week's verdict down as low voltage.
constexpr const char* kVoltageHelp =
    "\n"
    "Holds the mains voltage of the data file FILE, read once a minute, against the limits\n"
    "the network must keep, and prints the summary (readings, how many below and above the\n"
    "limits, the share within, the lowest and highest reading and when), a table of weeks\n"
    "and the events (the first 20, then how many more).\n"
    "\n"
    "The limits:\n"
    "  eu        EN 50160, the default: 95 % of each week's 10-minute mean values within\n"
    "            230 V +/-10 % (207.0-253.0 V), and all of them within +10 % / -15 %\n"
    "            (195.5-253.0 V)\n"
    "  uk        the UK's statutory limits (Electricity Safety, Quality and Continuity\n"
    "            Regulations 2002): 230 V +10 % / -6 % (216.2-253.0 V)\n"
    "  LOW-HIGH  limits of your own in volts, such as 220-245; LOW below HIGH, HIGH at\n"
    "            most 9999\n"
    "A reading exactly at a limit is within. A week meets the limits when at least 95 % of\n"
    "its 10-minute means lie within them (for eu also all of them within 195.5-253.0 V); a\n"
    "week without one complete mean has no verdict.\n"
    "\n"
    "An event is a run of consecutive readings outside the limits of one kind: below, above,\n"
    "or no supply (a reading of 0, which counts neither as below nor in any mean, lowest\n"
    "reading or histogram). A reading of 9999 (9999 V or more) is above. A restart of the\n"
    "logger or a gap in the clock time ends an event; midnight and clock changes do not.\n"
    "A 10-minute mean takes ten readings on the clock's 10-minute marks (00:00, 00:10, ...)\n"
    "where clock times are known (see tessaran help csv), else ten at a time from the first\n"
    "record; it needs all ten. Weeks are ISO weeks (2026-W47); records without clock time go\n"
    "in weeks of 7 x 1440 records from the first, \"Week 1\", \"Week 2\", ...\n"
    "\n"
    "Options:\n"
    "  --limits L  uk, eu (the default) or LOW-HIGH\n"
    "  --json      one JSON object instead of the text (fields below)\n"
    "  -h, --help  show this help and exit\n"
    "\n"
    "JSON fields (times as in the CSV, or null where unknown; elapsed minutes count from the\n"
    "first record; percentages cut to two decimals, null with nothing to count):\n"
    "  file            the data file as given (archive voltage: logger, the logger's name)\n"
    "  limits          name, low, high\n"
    "  readings, below, above, no_supply\n"
    "  within_percent  of the readings with supply\n"
    "  lowest, highest volts, time, elapsed_minutes (of the readings with supply)\n"
    "  events[]        kind (\"above\", \"below\", \"no supply\"), from, to (its first and last\n"
    "                  reading), elapsed_minutes (of its first), minutes, extreme (the lowest\n"
    "                  reading below, the highest above, 0)\n"
    "  weeks[]         week, ten_minute_means, within_percent, meets (true, false, null)\n"
    "  histogram[]     volts (whole volts, rounded down), readings\n";

// One usage for the whole archive: a mistake in any verb shows every verb's line, because textsOf
// sends them all here. The lines cover the nine entries of kArchiveVerbs, and a verb added there
// needs its line here. The last line states --archive once for all of them.
constexpr const char* kArchiveUsage =
    "Usage: tessaran archive add [--logger NAME] FILE...\n"
    "       tessaran archive list [--json] [--downloads]\n"
    "       tessaran archive csv [--logger NAME] [--from DATE] [--to DATE] [--undated] [-o OUT|-]\n"
    "       tessaran archive summary [--logger NAME] [--from DATE] [--to DATE] [--json]\n"
    "                                [--tariff T.json ...] [--tariff-c2 T.json]\n"
    "       tessaran archive copy --to ARCHIVE\n"
    "       tessaran archive remove [--logger NAME] DOWNLOAD...\n"
    "       tessaran archive move [--logger NAME] DOWNLOAD... --to-logger LOGGER\n"
    "       tessaran archive redate [--logger NAME] DOWNLOAD --last-record \"YYYY-MM-DD HH:MM\"\n"
    "       tessaran archive voltage [--logger NAME] [--from DATE] [--to DATE] [--limits L]\n"
    "                                [--json]\n"
    "       (each also takes --archive PATH)\n";

// Since every verb shares this text, an option that means different things to different verbs says
// so in its entry: --logger names the target for add, a filter for csv, summary and voltage, and
// the holder of the downloads for remove, move and redate. --to is listed twice, as a day and as
// the archive to copy into. Unlike "tessaran csv", "archive csv" writes to standard output when no
// -o is given, as it has no single data file to lie beside. The URI for the unix socket is wrapped
// after its question mark to fit the width; it is typed as one word.
constexpr const char* kArchiveHelp =
    "\n"
    "The archive keeps every download, and any data file added to it, in one history per\n"
    "logger: each record once, in the order the logger took it. Downloads that share records\n"
    "are matched by their content, so a clock time that one download knows (its last\n"
    "recording session, dated by its name) dates the same records wherever else they appear.\n"
    "Records that no download ever held in its last session stay undated, in their place.\n"
    "A download that shares nothing with the history (a gap longer than the logger's memory)\n"
    "starts a stretch of its own. The archive keeps each download, and the history is what\n"
    "the kept downloads make, merged in the order of their moments: the same files give the\n"
    "same history in any order, in one call or many. Where records repeat one value so that\n"
    "neither content nor clock time can place them, they are taken as the same records (the\n"
    "reading of most overlap) and the import line says so. A name inside the hour the\n"
    "clocks go back is read as the session's other downloads agree; where none decides, as\n"
    "the earlier hour. tessaran download adds each new data file by itself, with the true\n"
    "moment of the download.\n"
    "\n"
    "The logger sends no serial number, so a logger is a name: \"Logger 1\" unless --logger\n"
    "says otherwise. A file whose records overlap a logger's history in time but differ from\n"
    "it is refused (exit status 6): it comes from another logger; add it with --logger. So is\n"
    "a file that shares no record with a download of that logger taken less than the\n"
    "logger's memory in minutes before or after it, and one whose records another logger\n"
    "already holds (unless --logger names the logger).\n"
    "\n"
    "  add FILE...   import data files; one line a file: its records, how many are new, how\n"
    "                many were already there, how many gained a clock time\n"
    "  list          the loggers (records, sessions, dated range, undated records) and the\n"
    "                downloads imported into each (name, moment, records, new)\n"
    "  csv           the dated records in time order: time,logger,session,volts,amps_c1,\n"
    "                amps_c2 (UTF-8, CR LF, times as tessaran csv gives them); --undated adds\n"
    "                the undated records after them with an empty time. To standard output\n"
    "                unless -o OUT\n"
    "  summary       tessaran summary's figures over the archive, each logger apart, each\n"
    "                record costed at the price of the earliest download that holds it;\n"
    "                with --tariff T.json (again for each tariff), also under each tariff\n"
    "                as tessaran summary --tariff gives it (the undated minutes too at\n"
    "                each record's own price)\n"
    "  voltage       tessaran voltage's report over the archive, each logger apart (a JSON\n"
    "                array when there are several); --limits L as tessaran voltage takes it\n"
    "  copy          copy every logger, download and record into another archive (a server's),\n"
    "                in one transaction; refused when it holds other records\n"
    "  list --downloads\n"
    "                each download: name, moment, logger, records, new when added, dated\n"
    "                records, how it was dated (name, recorded, corrected, repeated hour,\n"
    "                earlier hour, none)\n"
    "  remove        take downloads out: the history is then what the others make\n"
    "  move          file downloads under another logger (made when new)\n"
    "  redate        say when the download's last record was really taken (local time), for\n"
    "                a logger that was unplugged before it was downloaded: its session is\n"
    "                dated from that\n"
    "\n"
    "An archive is a file, or a database on a PostgreSQL server that several machines share,\n"
    "named by a URI: postgresql://USER@HOST:PORT/DATABASE, or postgresql://USER@/DATABASE?\n"
    "host=/run/postgresql for the server's unix socket. The password comes from ~/.pgpass or\n"
    "PGPASSFILE (or the URI); messages name the server without it.\n"
    "\n"
    "Options:\n"
    "  --archive PATH   the archive: a file or a postgresql:// URI (else TESSARAN_ARCHIVE, else\n"
    "                   TessaranArchive.sqlite in the current folder, or TESSARAN_HOME's)\n"
    "  --to ARCHIVE     copy: the archive to copy into, a file or a postgresql:// URI\n"
    "  --logger NAME    the logger (add: the one the files go to; csv, summary, voltage:\n"
    "                   only it; remove, move, redate: the one holding the downloads)\n"
    "  --from DATE, --to DATE\n"
    "                   local days YYYY-MM-DD, both included\n"
    "  --json           one JSON object instead of the text\n"
    "  --limits L       voltage: uk, eu (the default) or LOW-HIGH in volts\n"
    "  -h, --help       show this help and exit\n";

// Usage and explanation in one text, so textsOf pairs it with empty details and an empty exit
// status. usageText therefore prints the list of subcommands too.
constexpr const char* kHelpHelp =
    "Usage: tessaran help [SUBCOMMAND]\n"
    "\n"
    "Explains a subcommand: download, export, csv, summary, voltage or archive.\n";

// The pointers refer to string literals, which last as long as the program, so a Texts can be
// returned and copied freely.
struct Texts {
    // Must end with a line break, because usageText puts its "Try" line straight after it.
    const char* usage;
    // Begins with a line break of its own, except where it is empty.
    const char* details;
    // Applies where textsOf gives only two texts, as for download and the program. To show no
    // statuses the value has to be "" and not null, since helpText appends it to a std::string.
    const char* exitStatus = kExitStatus;
};

// Picks the texts for both helpText and usageText, so a topic's help and its short usage come from
// the same entry.
Texts textsOf(std::optional<Action> topic) {
    // No topic becomes OpenWindow, which has no case of its own and so ends at the default with
    // the program's texts.
    switch (topic.value_or(Action::OpenWindow)) {
        case Action::Download:
            // Keeps the full list of statuses. exitStatusOf can give 3, 4 or 5 here, and a stop by
            // signal gives 128 plus its number: 130 for SIGINT (2), 143 for SIGTERM (15), 129 for
            // SIGHUP (1).
            return {kDownloadUsage, kDownloadHelp};
        case Action::Export:
            return {kExportUsage, kExportHelp, kFileExitStatus};
        case Action::Csv:
            return {kCsvUsage, kCsvHelp, kFileExitStatus};
        case Action::Summary:
            return {kSummaryUsage, kSummaryHelp, kFileExitStatus};
        case Action::Voltage:
            return {kVoltageUsage, kVoltageHelp, kFileExitStatus};
        // The bare "archive" and its verbs share one help. A new verb has to be listed here as
        // well, or it falls through to the default.
        case Action::Archive:
        case Action::ArchiveAdd:
        case Action::ArchiveList:
        case Action::ArchiveCsv:
        case Action::ArchiveSummary:
        case Action::ArchiveCopy:
        case Action::ArchiveRemove:
        case Action::ArchiveMove:
        case Action::ArchiveRedate:
        case Action::ArchiveVoltage:
            return {kArchiveUsage, kArchiveHelp, kArchiveExitStatus};
        case Action::ShowHelp:
            // Empty strings rather than the default, which would otherwise add the whole list of
            // exit statuses to a three-line help.
            return {kHelpHelp, "", ""};
        // Takes OpenWindow and ShowVersion. Because a default is present, the compiler's warning
        // for unhandled enumerators usually stays silent, and a new subcommand without a case
        // would show the program's help.
        default:
            return {kProgramUsage, kProgramHelp};
    }
}

}  // namespace

// Builds the text in the order usage, details, exit statuses. For Csv that is the usage line, a
// blank line, the description with its options, a blank line and the statuses; the blank lines
// come from the leading line breaks of the parts.
std::string helpText(std::optional<Action> topic) {
    const Texts texts = textsOf(topic);
    // The first part has to be a std::string: two const char pointers cannot be added with +.
    return std::string(texts.usage) + texts.details + texts.exitStatus;
}

// For Csv the result is the line "Usage: tessaran csv FILE [-o OUT]" followed by "Try 'tessaran
// csv --help' for more."; with no topic the second line reads "Try 'tessaran --help' for more."
std::string usageText(std::optional<Action> topic) {
    std::string text = textsOf(topic).usage;
    text += "Try 'tessaran ";
    // ShowHelp is left out so that a mistake in "tessaran help" points to the program's own
    // --help. For the program itself pass no topic rather than OpenWindow: subcommandName gives an
    // empty name there, and the space would still be added.
    if (topic && topic != Action::ShowHelp) {
        // The space goes with the name, so the line without a subcommand keeps a single space
        // before --help. For a verb the name is both words, as in "tessaran archive add --help".
        text += subcommandName(*topic).toStdString() + " ";
    }
    text += "--help' for more.\n";
    return text;
}

}  // namespace tessaran::cli
