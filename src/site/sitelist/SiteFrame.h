#pragma once

class CSiteListData;

// What the site model needs of the main frame: the logged-on user's rights,
// the camera limit of the command line and the site list. The main frame
// installs the real one at start-up; tests install their own. Without one
// the user has no rights, there is no limit and no site list.
class ISiteFrame {
public:
    virtual ~ISiteFrame() = default;
    // The rights bits of the logged-on user (4: edit the configuration).
    virtual int UserRights() = 0;
    // The "/LimitCamView:" option: cameras shown per channel, 0 for no limit.
    virtual int CameraLimit() = 0;
    // The site list whose current site is connected, or null.
    virtual const CSiteListData* SiteList() = 0;

    static ISiteFrame* Current();
    static void Install(ISiteFrame* frame);
};

constexpr int kRightEditConfiguration = 4;
