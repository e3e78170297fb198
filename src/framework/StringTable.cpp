/*
 * Looks up the program's fixed texts by number. LoadString gives the bytes as the table holds
 * them, and LoadQString passes them through FromCore for use in widgets. Both read one map that
 * does not change once it is built.
 */
#include "framework/StringTable.h"

#include "framework/TextCodec.h"

#include <map>

namespace {

const std::map<unsigned, const char*>& Table()
{
    // Built at the first lookup, by one thread even when several ask at once. Lookups therefore
    // need no lock and may come before main has started.
    static const std::map<unsigned, const char*> table = {
        {IDS_INCORRECT_USER, "Incorrect User Name or Password. Please try again."},
        {IDS_INCORRECT_USER_CAPTION, "Incorrect User Or Password"},
        {IDS_OPT_USER, "/User:"},
        {IDS_OPT_PASSWORD, "/Password:"},
        {IDS_OPT_CUSTOMER, "/Customer:"},
        {IDS_OPT_SITE, "/Site:"},
        {IDS_OPT_CAMERA, "/Camera:"},
        {IDS_OPT_VIEW, "/View:"},
        {IDS_OPT_SAVE, "/Save:"},
        {IDS_OPT_RECONNECT, "/Reconnect:"},
        {IDS_OPT_CONNECTION, "/Connection:"},
        {IDS_OPT_CROP_LEFT, "/CropL:"},
        {IDS_OPT_CROP_RIGHT, "/CropR:"},
        {IDS_OPT_CROP_TOP, "/CropT:"},
        {IDS_OPT_CROP_BOTTOM, "/CropB:"},
        {IDS_OPT_SCALE, "/Scale:"},
        {IDS_OPT_THUMB, "/Thumb:"},
        {IDS_OPT_PRENAME, "/Prename:"},
        {IDS_OPT_FTP_ADDRESS, "/FTPAddr:"},
        {IDS_OPT_FTP_FOLDER, "/FTPDir:"},
        {IDS_OPT_FTP_USER, "/FTPUser:"},
        {IDS_OPT_FTP_PASSWORD, "/FTPPwd:"},
        {IDS_OPT_PARAM_FILE, "/ParamFile:"},
        {IDS_OPT_SAVE_CT, "/SaveCT:"},
        {IDS_OPT_JPEG_QUALITY, "/JPGQuality:"},
        {IDS_OPT_MAX_CONN_TIME, "/MaxConnTime:"},
        {IDS_OPT_RECONNECT_TIME, "/ReconnectTime:"},
        {IDS_OPT_HIST_START, "/HistStart:"},
        {IDS_OPT_HIST_END, "/HistEnd:"},
        {IDS_OPT_LIMIT_CAM_VIEW, "/LimitCamView:"},
        {IDS_TELEMETRY_BRAKE, "Brake"},
        {IDS_TELEMETRY_ACCEL, "Accel"},
        {IDS_TELEMETRY_SPEED, "Speed"},
        {IDS_APP_NAME, "KelmView"},
    };
    return table;
}

} // namespace

std::string LoadString(unsigned id)
{
    // StringId also names numbers that have no row in the table, such as IDS_PLEASE_WAIT; they
    // give an empty text just as an unknown number does.
    auto found = Table().find(id);
    return found == Table().end() ? std::string() : std::string(found->second);
}

QString LoadQString(unsigned id)
{
    // Callers can test the result with isEmpty(), as Present does for a caption.
    return FromCore(LoadString(id));
}
