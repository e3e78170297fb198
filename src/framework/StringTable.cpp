#include "framework/StringTable.h"

#include "framework/CommandIds.h"
#include "framework/TextCodec.h"

#include <map>

namespace {

const std::map<unsigned, const char*>& Table()
{
    static const std::map<unsigned, const char*> table = {
        {IDS_PLEASE_WAIT, "Please Wait"},
        {IDS_SAVING_DATA, "Saving data..."},
        {IDS_BAR_FONT_FACE, "MS Sans Serif"},
        {IDS_MAIN_TOOLBAR, "Show or hide the Main tool bar.\nToggle Main tool bar"},
        {IDS_DISCONNECTED, "Disconnected"},
        {IDS_CONNECTED_TO, "Connected: "},
        {IDS_CONNECTING_TO, "Connecting to "},
        {IDS_SITE_MISSING, "The site does not exist."},
        {IDS_NO_PROCESSOR_CAPTION, "No Command Processor"},
        {IDS_NO_PROCESSOR_TEXT, "No available Command Processor socket exists. Retry in 2 minutes. If the problem "
                                "continues to exist reset the system."},
        {IDS_STATUS_CONNECTING, "Connecting"},
        {IDS_STATUS_CONNECTED, "Connected"},
        {IDS_STATUS_GETTING_CONFIGURATION, "Getting configuration information."},
        {IDS_STATUS_CONFIGURATION_PROBLEM, "Problem requesting Configuration Data"},
        {IDS_STATUS_NO_PROCESSOR, "No Command Processor"},
        {IDS_BUTTON_OK, "OK"},
        {IDS_BUTTON_DISCONNECT, "Disconnect"},
        {IDS_LABEL_CUSTOMER, "Customer:"},
        {IDS_LABEL_SITE, "Site:"},
        {IDS_LABEL_ADDRESS, "Address:"},
        {IDS_LABEL_CONTACT_PHONE, "Contact Phone:"},
        {IDS_LABEL_CONTACT_FAX, "Contact Fax:"},
        {IDS_LABEL_CONTACT_NAME, "Contact Name:"},
        {IDS_LABEL_STATUS, "Status:"},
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
        {IDS_LOADING_MOTION_TIMES, "Loading Motion Times for selected day.\r\nPlease Wait..."},
        {IDS_UNIT_IP_ADDRESS, "Unit %d - IP Address:"},
        {IDS_PELLORIN_SERVER, "Server %d - %d.%d.%d.%d (%d)"},
        {IDS_PREFERENCES, "Preferences"},
        {IDS_SITE_LIST_FILTER, "Site List Files (*.dat)|*.dat|All Files (*.*)|*.*|"},
        {IDS_PLAY_FULL, "Full"},
        {IDS_PLAY_REAL, "Real"},
        {IDS_PLAY_100MS, "100 msecs"},
        {IDS_PLAY_175MS, "175 msecs"},
        {IDS_PLAY_250MS, "250 msecs"},
        {IDS_PLAY_500MS, "500 msecs"},
        {IDS_PLAY_1S, "1 sec"},
        {IDS_PLAY_2S, "2 secs"},
        {IDS_PLAY_3S, "3 secs"},
        {IDS_PLAY_5S, "5 secs"},
        {IDS_PLAY_REAL_DIV10, "Real * 1/10"},
        {IDS_PLAY_REAL_DIV5, "Real * 1/5"},
        {IDS_PLAY_REAL_DIV4, "Real * 1/4"},
        {IDS_PLAY_REAL_DIV3, "Real * 1/3"},
        {IDS_PLAY_REAL_DIV2, "Real * 1/2"},
        {IDS_PLAY_REAL_X2, "Real * 2"},
        {IDS_PLAY_REAL_X3, "Real * 3"},
        {IDS_PLAY_REAL_X5, "Real * 5"},
        {IDS_PLAY_REAL_X10, "Real * 10"},
        {IDS_CONNECTION_PANE, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"},
        {IDS_AUDIO_CAPTION, "Audio"},
        {ID_FILE_OPEN, "Open an existing file\nOpen"},
        {ID_FILE_SAVE, "Save the images\nSave"},
        {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
        {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
        {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
        {ID_FILE_PRINT, "Print the images\nPrint"},
        {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
        {ID_CONTEXT_HELP, "Display help for clicked on buttons, menus and windows\nHelp"},
        {ID_TB_CONNECT, "Connect to a site\nConnect"},
        {ID_TB_DISCONNECT, "Disconnect from the site\nDisconnect"},
        {ID_ZOOM_IN, "Enlarge the image\nZoom In"},
        {ID_ZOOM_OUT, "Reduce the image\nZoom Out"},
        {ID_ZOOM_COMBO, "Zoom of the image\nZoom"},
        {ID_SIZE_UP, "Transmit larger images\nSize Up"},
        {ID_SIZE_DOWN, "Transmit smaller images\nSize Down"},
        {ID_SIZE_COMBO, "Size of the transmitted images\nImage Size"},
        {ID_IMAGE_SETTINGS, "Change the camera image settings\nImage Settings"},
        {ID_UPDATE_DATA, "Load the site data again\nUpdate Data"},
        {ID_CONNECTION_INFO, "Show the connection information\nConnection Info"},
        {ID_INTERLACE, "Show both fields of the image\nInterlace"},
        {ID_FLIP_VIDEO, "Turn the image upside down\nFlip Video"},
        {ID_SINGLE_CAM, "Show one camera\nSingle Cam"},
        {ID_QUAD_CAM, "Show four cameras\nQuad Cam"},
        {ID_NINE_CAM, "Show nine cameras\nNine Cam"},
        {ID_TWELVE_CAM, "Show twelve cameras\nTwelve Cam"},
        {ID_CAMERA_COMBO, "Camera to show\nCamera"},
        {ID_MOVIE_FIRST, "Go to the first frame\nFirst"},
        {ID_MOVIE_BACK, "Go back one frame\nBack"},
        {ID_MOVIE_BACK_MULTI, "Go back several frames\nBack Multi"},
        {ID_FRAMES_COMBO, "Frames to jump\nFrames"},
        {ID_MOVIE_FORWARD_MULTI, "Go forward several frames\nForward Multi"},
        {ID_MOVIE_FORWARD, "Go forward one frame\nForward"},
        {ID_MOVIE_LAST, "Go to the last frame\nLast"},
        {ID_PLAY_RATE_COMBO, "Play rate\nPlay Rate"},
        {ID_MOVIE_PLAY, "Play the movie\nPlay"},
        {ID_AUDIO_COMBO, "Audio channels to play\nAudio Channels"},
        {IDS_APP_NAME, "KelmView"},
        {IDS_IDLE_MESSAGE, "Ready"},
    };
    return table;
}

} // namespace

std::string LoadString(unsigned id)
{
    auto found = Table().find(id);
    return found == Table().end() ? std::string() : std::string(found->second);
}

QString LoadQString(unsigned id)
{
    return FromCore(LoadString(id));
}
