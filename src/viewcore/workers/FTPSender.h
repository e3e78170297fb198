#pragma once

#include "viewcore/workers/WorkerSlot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One image to upload: the large JPEG, the thumbnail JPEG (may be empty)
// and the time-stamp text, with their file names.
struct SFileData {
    std::string data[3];
    std::string names[3];
    int camera = 0;
};

// Where the images go: every FTP server of "/FTPAddr:", with the user,
// password and folder of "/FTPUser:", "/FTPPwd:" and "/FTPDir:" (whose
// "%d" stands for the camera).
struct SFtpOptions {
    std::vector<std::string> addresses;
    std::string folder;
    std::string user;
    std::string password;
};

// Uploads the images of an unattended export in the background, on a
// thread of its own, to every server. Under backlog whole cycles of cameras
// are dropped: camera 1 opens the gate while at most 6 jobs wait and closes
// it above that; the other cameras are taken only while the gate is open
// and at most 20 jobs wait.
//
// Each server is connected and fails on its own: a server that refuses the
// log-on or an upload is tried again after a pause that doubles with every
// failure (from 1 s up to 1 min), while the others go on. Connections are
// renewed every 20 minutes. Nothing is shown to the operator; a failure is
// one line on the standard error stream, without the password.
class CFTPSender {
public:
    explicit CFTPSender(SFtpOptions options);
    // Stops the thread, waiting up to 5 s while handling messages, then
    // joins it; the queued jobs are dropped.
    ~CFTPSender();
    CFTPSender(const CFTPSender&) = delete;
    CFTPSender& operator=(const CFTPSender&) = delete;

    // True when queued; a refused job is dropped at once.
    bool AddJob(std::unique_ptr<SFileData> job, int camera);

    size_t QueueLength() const;
    bool GateOpen() const;
    // Log-on attempts made to the server of that index so far.
    int ConnectAttempts(size_t server) const;
    // Jobs the thread has finished with (sent or not).
    int JobsDone() const;

    // The gate's rule for a job of the camera with that many jobs queued:
    // whether it is taken; camera 1 opens or closes the gate.
    static bool Admit(size_t queued, int camera, bool& gateOpen);
    // The folder of the camera: every "%d" of the format replaced by the
    // number, nothing else interpreted.
    static std::string CameraFolder(const std::string& format, int camera);
    // The host and port of an "/FTPAddr:" value: a URL of the ftp scheme,
    // or a bare host (with an optional ":port"); false for another scheme
    // or no host.
    static bool ParseAddress(const std::string& address, std::string& host, uint16_t& port);

private:
    struct SState;
    static std::shared_ptr<SState> MakeState(SFtpOptions options);
    static void Run(std::shared_ptr<SState> state, const CManualResetEvent& run);

    std::shared_ptr<SState> m_state;
    CWorkerSlot m_worker; // after the state it works on
};
