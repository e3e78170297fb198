// The unit the simulator plays when no description file is given: a
// complete unit the client accepts, with five PAL cameras on two cards
// showing live wavelet pictures, one of them with telemetry. (A site's
// cameras share one picture size, as the layouts expect; NTSC fields and
// JPEG still images are a description's choice.)
#include "UnitDescription.h"

const char* const kDefaultUnitDescription = R"({
  "name": "Simulated unit",
  "versions": {"05": 1, "06": 1, "08": 1, "09": 1, "35": 1, "86": 1, "87": 1, "88": 5,
               "10": 2, "11": 2, "12": 2, "13": 2, "41": 2, "5B": 1},
  "cards": [
    {"name": "Capture 1", "channels": [
      {"settings": [128, 128, 128, 128, 40, 2, 2, 11, 0, 0, 0, 0, 1],
       "cameras": [{"name": "Entrance", "caption": "Entrance %s", "file": "cam1.kvl", "telemetry": true},
                   {"name": "Car Park", "caption": "Car Park %s", "file": "cam2.kvl"}]},
      {"settings": [128, 128, 128, 128, 40, 2, 2, 11, 0, 0, 0, 0, 1],
       "cameras": [{"name": "Loading Bay", "caption": "Loading Bay %s", "file": "cam3.kvl"},
                   {"name": "Yard", "caption": "Yard %s", "file": "cam4.kvl"}]}]},
    {"name": "Capture 2", "channels": [
      {"settings": [128, 128, 128, 128, 40, 2, 1, 11, 0, 0, 0, 0, 1],
       "cameras": [{"name": "Reception", "caption": "Reception %s", "file": "cam5.kvl"}]}]}],
  "io": {"inputs": [{"name": "Door", "enabled": true}, {"name": "Window", "enabled": true}],
         "outputs": [{"name": "Siren"}]},
  "alarmTriggers": ["010101013000020001000000150900010001"],
  "historyDays": ["2024-03-01", "2024-03-02"],
  "alarmDays": {"1": [["2024-03-01", 2]]},
  "motionDays": {"1": [["2024-03-02", 3]]},
  "comms": {"timeZone": "GMT Standard Time", "gateway": "127.0.0.1",
            "ethernet": [{"address": "127.0.0.2", "mask": "255.0.0.0"}]},
  "timeZones": [["GMT Standard Time", 0], ["Eastern Standard Time", 300]],
  "captureDuration": 20,
  "systemInfo": {"systemType": 3, "mode": 3, "registers": 1, "controllers": 0, "os": [1, 5, 10, 2000, 0]},
  "police": [{"card": 1, "channel": 1, "camera": 1, "events": [
      {"start": "2024-03-01 10:00:00", "end": "2024-03-01 10:05:00", "triggers": [1]}]}],
  "registers": [
    {"number": 1, "settings": {"enabled": true, "name": "Till", "camera": 111}, "transactions": [
      {"start": "2024-03-01 10:00:00", "end": "2024-03-01 10:00:05", "value": 1, "text": "Total 4.50"}]}]
})";
