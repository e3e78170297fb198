// The unit the simulator plays when no description file is given: a
// complete unit the client accepts, with twelve PAL cameras on two cards
// showing live wavelet pictures, one of them with telemetry, and a recent
// history: every day from a week before today up to the unit's clock now has
// recorded frames (encoded only when asked for), and the week has alarm and
// motion days and register and access-control transactions (the client
// offers no alarm track for the alarm days: it reads no trigger records,
// which its alarm tracks follow). (A site's
// cameras share one picture size, as the layouts expect; NTSC fields and
// JPEG still images are a description's choice.) Its command versions are
// the description's defaults.
#include "UnitDescription.h"

const char* const kDefaultUnitDescription = R"({
  "name": "Simulated unit",
  "cards": [
    {"name": "Capture 1", "channels": [
      {"settings": [128, 128, 128, 128, 40, 2, 2, 11, 0, 0, 0, 0, 1],
       "cameras": [{"name": "Entrance", "caption": "Entrance %s", "file": "cam1.kvl", "telemetry": true},
                   {"name": "Car Park", "caption": "Car Park %s", "file": "cam2.kvl"}]},
      {"settings": [128, 128, 128, 128, 40, 2, 2, 11, 0, 0, 0, 0, 1],
       "cameras": [{"name": "Loading Bay", "caption": "Loading Bay %s", "file": "cam3.kvl"},
                   {"name": "Yard", "caption": "Yard %s", "file": "cam4.kvl"}]}]},
    {"name": "Capture 2", "channels": [
      {"settings": [128, 128, 128, 128, 40, 2, 4, 11, 0, 0, 0, 0, 1],
       "cameras": [{"name": "Reception", "caption": "Reception %s", "file": "cam5.kvl"},
                   {"name": "Gate", "caption": "Gate %s", "file": "cam6.kvl"},
                   {"name": "Stairs", "caption": "Stairs %s", "file": "cam7.kvl"},
                   {"name": "Warehouse", "caption": "Warehouse %s", "file": "cam8.kvl"}]},
      {"settings": [128, 128, 128, 128, 40, 2, 4, 11, 0, 0, 0, 0, 1],
       "cameras": [{"name": "Office", "caption": "Office %s", "file": "cam9.kvl"},
                   {"name": "Corridor", "caption": "Corridor %s", "file": "cam10.kvl"},
                   {"name": "Side Door", "caption": "Side Door %s", "file": "cam11.kvl"},
                   {"name": "Roof", "caption": "Roof %s", "file": "cam12.kvl"}]}]}],
  "io": {"inputs": [{"name": "Door", "enabled": true}, {"name": "Window", "enabled": true}],
         "outputs": [{"name": "Siren"}]},
  "alarmTriggers": ["010101013000020001000000150900010001"],
  "drives": [{"number": 1, "size": 476940, "free": 301250, "entries": 250000}],
  "historyDays": ["today-7", "today-6", "today-5", "today-4", "today-3", "today-2", "today-1", "today"],
  "historyImages": {"start": "today-7", "untilNow": true, "spacingMs": 1000, "width": 352, "height": 288,
                    "quality": 50, "caption": "%s Camera %c"},
  "alarmDays": {"1": [["today-6", 2], ["today-3", 1], ["today-1", 2]], "2": [["today-4", 1]]},
  "alarmEvents": {"1": [["today-6 09:12:00", "today-6 09:13:30"], ["today-6 16:40:00", "today-6 16:41:00"],
                        ["today-3 11:05:00", "today-3 11:06:00"],
                        ["today-1 08:30:00", "today-1 08:31:00"], ["today-1 17:15:00", "today-1 17:16:30"]],
                  "2": [["today-4 13:20:00", "today-4 13:21:00"]]},
  "motionDays": {"1": [["today-5", 2], ["today-2", 1]], "3": [["today-6", 1], ["today-1", 1]]},
  "motionEvents": {"1": [["today-5 10:00:00", "today-5 10:02:00"], ["today-5 15:30:00", "today-5 15:31:00"],
                         ["today-2 12:45:00", "today-2 12:46:00"]],
                   "3": [["today-6 14:10:00", "today-6 14:11:00"], ["today-1 09:50:00", "today-1 09:51:00"]]},
  "comms": {"timeZone": "GMT Standard Time", "gateway": "127.0.0.1",
            "ethernet": [{"address": "127.0.0.2", "mask": "255.0.0.0"}]},
  "timeZones": [["GMT Standard Time", 0], ["Eastern Standard Time", 300]],
  "captureDuration": 20,
  "systemInfo": {"systemType": 3, "mode": 3, "registers": 1, "controllers": 1, "os": [1, 5, 10, 2000, 0]},
  "police": [{"card": 1, "channel": 1, "camera": 1, "events": [
      {"start": "today-2 10:00:00", "end": "today-2 10:05:00", "triggers": [1]}]}],
  "registers": [
    {"number": 1, "settings": {"enabled": true, "name": "Till", "camera": 111}, "transactions": [
      {"start": "today-7 10:00:00", "end": "today-7 10:00:05", "value": 1, "text": "Total 4.50"},
      {"start": "today-6 11:20:00", "end": "today-6 11:20:08", "value": 2, "text": "Total 12.75"},
      {"start": "today-5 09:45:00", "end": "today-5 09:45:04", "value": 1, "text": "Total 3.20"},
      {"start": "today-4 14:05:00", "end": "today-4 14:05:06", "value": 3, "text": "Total 27.10"},
      {"start": "today-3 16:30:00", "end": "today-3 16:30:05", "value": 1, "text": "Total 8.00"},
      {"start": "today-2 12:10:00", "end": "today-2 12:10:07", "value": 2, "text": "Total 15.40"},
      {"start": "today-1 10:00:00", "end": "today-1 10:00:05", "value": 1, "text": "Total 4.50"},
      {"start": "today-1 15:25:00", "end": "today-1 15:25:09", "value": 4, "text": "Total 31.95"}]}],
  "accessControllers": [
    {"number": 1, "settings": {"enabled": true, "name": "Staff Door", "camera": 211},
     "cards": [{"number": "W1000123", "description": "Day shift"}, {"number": "W1000456", "description": "Cleaner"}],
     "transactions": [
      {"start": "today-7 08:02:00", "end": "today-7 08:02:00", "value": 1},
      {"start": "today-5 08:10:00", "end": "today-5 08:10:00", "value": 1},
      {"start": "today-3 17:55:00", "end": "today-3 17:55:00", "value": 2},
      {"start": "today-1 08:05:00", "end": "today-1 08:05:00", "value": 1}]}]
})";
