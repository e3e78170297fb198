/*
 * Turns the command line into a COptions and holds the usage text. ParseOptions goes through the
 * arguments once from left to right, storing each value as it is accepted, with ParseUnsigned and
 * ParseEndpoint checking numbers and addresses. Rules that tie several options together wait until
 * the walk is over, because the options may come in any order. A false return can leave the
 * options partly filled, so they are of use only after true.
 */
#include "Options.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <vector>

namespace {

// Reads a plain decimal number no greater than max. There is no lower limit here: a caller for
// which 0 is wrong has to test for it.
bool ParseUnsigned(const std::string& text, unsigned long max, unsigned long& value)
{
    // Nine digits at most keep the value below 2^32, so strtoul cannot overflow even where
    // unsigned long has 32 bits. The digits-only test turns away signs and blanks, which strtoul
    // would accept: "-1" would come back as a huge number. The length counts leading zeros, so 80
    // written with ten digits is refused.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // The fixed base 10 keeps leading zeros from meaning octal: "010" is ten.
    value = std::strtoul(text.c_str(), nullptr, 10);
    // The value is stored even when it is too large: "70000" against 65535 leaves 70000 behind and
    // returns false.
    return value <= max;
}

// Splits ADDR:PORT and fills both outputs before the address is checked, so after false they may
// hold refused values. Port 0 passes; whether it makes sense is left to the caller.
bool ParseEndpoint(const std::string& text, std::string& address, uint16_t& port)
{
    const size_t colon = text.rfind(':');
    unsigned long value = 0;
    // Only there because inet_pton needs somewhere to write; the address is handed on as text.
    in_addr parsed{};
    // The test for a missing colon must stay first. npos + 1 wraps to 0, so the substr would take
    // the whole text and a bare "5200" would pass as a port.
    if (colon == std::string::npos || !ParseUnsigned(text.substr(colon + 1), 65535, value))
        return false;
    address = text.substr(0, colon);
    // The limit of 65535 above means the cast drops nothing.
    port = static_cast<uint16_t>(value);
    // inet_pton gives 1 only for a dotted IPv4 address, so host names and an empty address, as in
    // ":5200", are refused here without any name lookup.
    return inet_pton(AF_INET, address.c_str(), &parsed) == 1;
}

} // namespace

// The error text must be empty on entry: several branches below keep whatever it already holds in
// place of their own message.
bool ParseOptions(int argc, char** argv, COptions& options, std::string& error)
{
    // Leaves out the program's name and so needs argc to be at least 1.
    const std::vector<std::string> args(argv + 1, argv + argc);
    bool haveEndpoint = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the argument after the current one as its value. It moves the loop's own index, so
        // the next turn starts behind the value: in "--user bob --help" i goes from 0 to 1 here
        // and to 2 in the loop. The value is not examined, so "--user --help" sets the user to
        // "--help" and shows no help.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string text;
        unsigned long number = 0;
        if (arg == "--help" || arg == "-h") {
            // Does not end the walk: the arguments after it are still parsed, and a bad one fails
            // the call even though help was asked for.
            options.help = true;
        } else if (arg == "--listen" || arg == "--connect") {
            // When an endpoint option is given more than once, the last one counts, for the
            // address and port as well as for the direction.
            if (!value(text) || !ParseEndpoint(text, options.address, options.port)) {
                // The error is already set when the value was missing altogether, and that message
                // is the more exact one; this one is for a value that does not parse.
                error = error.empty() ? arg + " needs ADDR:PORT with an IPv4 address" : error;
                return false;
            }
            options.listen = arg == "--listen";
            // Port 0 asks for a free port when listening, but is no port to connect to.
            if (!options.listen && options.port == 0) {
                error = "--connect needs a port above 0";
                return false;
            }
            haveEndpoint = true;
        } else if (arg == "--unit") {
            // Just the name is stored; whether the file exists or can be read is not looked at
            // during parsing.
            if (!value(options.unitFile))
                return false;
        } else if (arg == "--user") {
            if (!value(text))
                return false;
            options.user = text;
        } else if (arg == "--password") {
            if (!value(text))
                return false;
            options.password = text;
        } else if (arg == "--mode") {
            if (!value(text))
                return false;
            // The comparison is exact, so "Relay" with a capital is refused.
            if (text != "unit" && text != "relay") {
                error = "--mode is unit or relay";
                return false;
            }
            // The text is one of the two words by now, so whatever is not "relay" means unit.
            options.mode = text == "relay" ? ESimMode::Relay : ESimMode::Unit;
        } else if (arg == "--open-port") {
            // 0 is let through on purpose: the help text gives it a meaning of its own, a port
            // that is announced but not listened on.
            if (!value(text) || !ParseUnsigned(text, 65535, number)) {
                error = error.empty() ? "--open-port needs a port number" : error;
                return false;
            }
            // Once assigned, the option tests true even with the number 0. The checks after the
            // loop depend on this, as they ask whether it was given apart from what it holds.
            options.openPort = static_cast<uint16_t>(number);
        } else if (arg == "--prompts-together") {
            options.promptsTogether = true;
        } else if (arg == "--split-prompts") {
            options.splitPrompts = true;
        } else if (arg == "--relay-ack-first") {
            options.relayAckFirst = true;
        } else if (arg == "--fault") {
            // Each --fault adds to the same set, so the option can be repeated. The fault's syntax
            // is judged by Add, which gets the error text to fill in, so a new fault needs no
            // change here, only in the help text.
            if (!value(text) || !options.faults.Add(text, error))
                return false;
        } else if (arg == "--frame-log") {
            if (!value(options.frameLog))
                return false;
        } else if (arg == "--frame-log-whole") {
            options.frameLogWhole = true;
        } else if (arg == "--stream") {
            // The accepted range is 1 to 100000. ParseUnsigned checks only the upper end, so 0 is
            // tested separately, and only after the number has been read. The help text states the
            // same limit and has to follow any change.
            if (!value(text) || !ParseUnsigned(text, 100000, number) || number == 0) {
                error = error.empty() ? "--stream needs a frame count above 0" : error;
                return false;
            }
            options.streamFrames = static_cast<unsigned>(number);
        } else {
            // Stray words end up here as well, such as a file name given without its option, since
            // the values that belong to options have already been consumed.
            error = "unknown argument " + arg;
            return false;
        }
    }
    // Comes before the checks on the whole set, so that --help alone succeeds without an endpoint.
    if (options.help)
        return true;
    // A flag is needed because the port cannot tell: 0 is a valid listening port.
    if (!haveEndpoint) {
        error = "give --listen ADDR:PORT or --connect ADDR:PORT";
        return false;
    }
    // Tested here and not in the loop, because --open-port may stand before the --listen or --mode
    // that it depends on.
    if (options.openPort && (!options.listen || options.mode != ESimMode::Unit)) {
        error = "--open-port needs --listen and --mode unit";
        return false;
    }
    if (options.openPort && *options.openPort != 0 && *options.openPort == options.port) {
        error = "--open-port must differ from the listening port";
        return false;
    }
    return true;
}

// Returns a string literal, which lasts for the whole run; the caller must not free it.
const char* HelpText()
{
    // A raw string, so line breaks, indentation and backslashes are printed as they stand, and the
    // text must not contain a closing bracket directly followed by a double quote, which would end
    // it. Nothing ties it to the parser: an option, limit or default changed in ParseOptions has
    // to be changed here by hand.
    return R"(unitsim: a simulated unit (or relay service) on the command port.

  --listen ADDR:PORT     listen there (PORT 0: a free port), then print
                         "LISTENING <port>"; serves every connection at once
                         (a client's main and settings links, several units of
                         a site run as several processes) until SIGTERM or
                         SIGINT.
  --connect ADDR:PORT    connect out to a listening client instead (the relay
                         call-back), print "CONNECTED", serve that one
                         connection and exit when it ends.
  --unit FILE.json       the unit description (below); without one, a unit
                         the client accepts, with five live cameras.
  --user U --password P  the credentials the log-on accepts (override the file).
  --mode unit|relay      unit: the text log-on dialogue (default);
                         relay: the relay service's framed log-on (0x10) and
                         its commands 0x20 and 0x21; a log-on other than the
                         file's "user" and "password" is refused. Several
                         relay servers are several processes.
  --open-port N          after a good log-on answer "Open Port N" and serve
                         frames on ADDR:N (one connection per such answer);
                         N 0 is announced but never listened on.
  --prompts-together     send "login: " and "Password: " in one write.
  --split-prompts        send each prompt in two writes with a pause between
                         ("Open Port N" behind the first digit of N).
  --relay-ack-first      relay mode: send the frame 10 08 before 10 00.
  --fault FAULT          inject a fault (repeatable):
      split=N            send every reply in writes of N bytes, pausing between
      join               send all reply frames of an exchange in one write
      delay=MS           wait MS before the replies of every exchange
      drop-after=N       close the link right after answering request frame N
                         (0: right after the log-on)
      wrong-code=N       reply frame N carries a wrong command code (code ^ 0x40)
      truncate=N         reply frame N is cut to half its size; the rest of
                         that exchange is not sent, the link stays open
      bad-length=N       the length field of reply frame N claims 16 bytes more
      garbage=N          16 bytes that are no frame go out before reply frame N
      junk=N             bytes that are no frame flow for 30 s before reply
                         frame N (until the client closes the link)
      endless-stream     a file or live image stream (0x41, 0x42) never ends:
                         numbered blocks of filler follow the file until the
                         client aborts
      empty-blocks       ... and its blocks carry no data at all (status 8,
                         length 0), numbered one after the other
      block-pace=MS      stream blocks go out one at a time, MS apart, each
                         behind the acknowledgement of the one before
      ignore-abort       an abort (0x02) gets no answer and stops nothing
      repeat-block=N     block N (from 2) of every stream carries the number
                         of the block before it
      endless-more=CODE  the reply to every request of the command CODE
                         (hexadecimal) never ends: its frame (the first that
                         says more follows, else the first made to say it)
                         comes with status 8 over and over, as fast as the
                         link takes it, aborts unread, until the link closes
      announce-size=N    every file size the unit announces (0x40, and the
                         history files of 0x7A and 0x7B) says N bytes
      announce-size=garbled
                         ... is a field that is not a decimal number
                         (00 00 00 1A 00, 2000 read without a look at the
                         digits)
      stall              take every connection and never answer on it
      refuse-log-on      close every connection at once, before the log-on
                         Requests and reply frames are counted from 1 over the
                         whole run, across connections, log-on excluded, so
                         each numbered fault strikes once.
  --frame-log FILE       append a line per frame and event:
                         "RX|TX <conn> <code hex> <payload length> <hex bytes>",
                         "EV <conn> <text>".
  --frame-log-whole      RX lines show the whole payload, not its first 32
                         bytes (for a client that replays the requests).
  --stream N             test aid (N up to 100000): a request whose payload
                         starts with 0xEE (no real command) is answered with
                         N frames of 8192 payload bytes (EE, status 8 ...,
                         the last with status 0), as fast as the link takes.
  --help                 this text.

The unit description is a JSON object; every key is optional:
  {"name": "Yard", "user": "username", "password": "quibbler",
   "systemType": "Linux" | "WinCE",
   "defaultVersions": true,        false: start from no command at all
   "versions": {"7A": 2, "0x04": null},
                                   over the built-in unit's versions (version
                                   1 for the 66 connect-time codes, and those
                                   of a current unit: UnitDescription.cpp);
                                   null removes a code (not reported)
   "files": {"/path": "text", "/bin": {"hex": "00FF"}},
   "blockSize": 8000, "streamWindow": 64, "streamStallAfter": 0,
                                   data bytes per stream block, blocks sent
                                   ahead of their acknowledgements, blocks
                                   after which a stream stalls (0: never)
   "killInStream": 0, "killAfterBlocks": 0,
                                   the unit kills itself (SIGKILL) once it
                                   has sent that many blocks of that stream,
                                   counted over the run from 1 (0: never)
   "sites": [{"customer": "C", "site": "S", "units": [{"number": 1,
              "address": "127.0.0.2", "port": 5200, "viaRelay": false,
              "user": "username", "password": "quibbler",
              "callBackDelayMs": 0}]}]}
                                   sites: what the relay service reports and
                                   the accounts it holds (a request for any
                                   other account is refused); a unit reached
                                   through the relay calls back from its
                                   address, after the delay, with its log-on
  Configuration and state (see UnitConfig.h for every field):
   "cards": [{"name": "Cap1", "channels": [{"settings": [13 values],
              "holdsSettings": true, "cameras": [{"name", "caption", "file",
              "live": "wavelet" | "jpeg" | "none", "telemetry": false,
              "jpegFile": "/path.jpg"}]}]}],
   "liveQuality": 40, "jpegQuality": 75
                                   a camera's live file (its "file" in the live
                                   folder) is made for each request: two wavelet
                                   fields of a moving picture (NTSC rows when the
                                   channel's setting 10 is 1; telemetry extra
                                   data when asked), or a JPEG still image, with
                                   the camera's brightness, contrast, saturation
                                   and hue; the wavelet quality is liveQuality,
                                   or the channel's quality when not given; a
                                   path in "files" is served as it stands instead;
                                   a "jpeg" camera with a jpegFile serves that
                                   file's bytes as its still image's picture
   "cameraSettings": true, "io": {"count", "inputStates", "outputStates",
   "triggered", "first", "second", "inputs", "outputs",
   "inputSteps": [{"afterMs": 500, "card": 1, "active": [2]}], "cycleMs": N},
                                   inputSteps: the card's active inputs from
                                   that time on, the whole list again every
                                   cycleMs (0: once)
   "inputHistory" (changes after the time asked are answered),
   "alarmTriggers" (hex records), "clock" (a stopped clock), "clockOffset"
   (seconds a running clock is ahead; it runs on from a time set),
   "zone" (minutes ahead of universal time that the running clock keeps;
   without it the clock keeps the machine's local time), "utcOffset" (local
   minus universal time as the unit answers it; the zone, or the machine's
   own offset, when not given),
   "drives",
   "historyDays", "historyFile", "alarmDays", "motionDays", "alarmEvents",
   "motionEvents", "comms", "timeZones", "captureDuration", "systemInfo",
   "historyImages": {"start": "2024-03-01 10:00:00", "count": 100,
              "spacingMs": 40, "width": 64, "height": 48, "quality": 60,
              "fields": 1 | 2, "swapped": false, "caption": "%s Yard",
              "jpegFile": "a.jpg", "halfHeight": false, "limitBytes": 0,
              "cameras": [111, 112], "untilNow": false}
                                   the history 0x7A and 0x7B gather into the
                                   file they name (wavelet frames, or JPEG
                                   records around jpegFile; 0x7B the one
                                   frame nearest its time); a file passing
                                   the download size (or limitBytes) stops
                                   with a restart time (status 21);
                                   only the cameras listed hold it (none
                                   listed: all), "%c" in the caption is the
                                   camera asked (card, channel, camera);
                                   untilNow: the frames run from start to
                                   the unit's clock, whatever the count
   Times and days are "2024-03-01 10:00:00" or "2024-03-01"; the date may
   be "today" or "today-N" (N days before the machine's date).
   "historyRecords", "alarmRecords" (hex wire records of 0x84 and 0x86),
   "replyFrames": N                split multi-frame replies into N frames,
   "rawReplies": {"56": ["5600..."]} send these payloads instead
                                   (a refused write: {"81": ["8101"]})
   "battery": [12, 3456] (12.3456 V; [9999, 9999]: none) or "error",
   "installStepMs": N              pause between the progress frames of an
                                   installation (0x0A); an abort (0x02) stops
                                   it while it copies, not once it writes
  The configuration writes change what the reads answer at once; commit
  (0x05) keeps the configuration in flash, reload (0x06) goes back to what
  flash holds (at first the description's), so writes not committed are lost.
  Each accepted write of the cameras, comms, time zone and clock, each frame
  of the recording schedules, and each register, controller and card list
  written is logged as an EV line saying what it wrote.
)";
}
