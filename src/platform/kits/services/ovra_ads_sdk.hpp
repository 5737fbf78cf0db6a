#pragma once

// The secondary ad network's (Ovra's) client SDK as the game sees it: initialisation, then interstitial
// and rewarded placements that are loaded and shown by placement id, answered through listeners. A real
// adapter implements OvraAdsSdk and is installed with OvraAdsSdk::Install; without one the simulated
// network of SimulatedAdNetworks answers.
//
// Listener calls come on the main thread, in a later frame than the call that caused them, at the same
// point of the frame as the primary network's notices (right after the timed sequences resume). A
// listener that goes away calls ForgetListener first. A shown placement pauses and restores the game
// as the primary network's full-screen ads do. A placement is loaded until it is shown; showing it again
// without a new load fails with NotReady.

#include <string>
#include <string_view>

namespace tolva {

enum class OvraInitializationError { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
enum class OvraLoadError { Unknown, InitializeFailed, InternalError, InvalidArgument, NoFill, Timeout };
enum class OvraShowError { Unknown, NotInitialized, NotReady, VideoPlayerError, InvalidArgument, NoConnection,
                           AlreadyShowing, InternalError, Timeout };
// How a show ended: watched to the end, closed early by the viewer, or neither could be told.
enum class OvraShowCompletionState { SKIPPED, COMPLETED, UNKNOWN };

std::string_view OvraErrorName(OvraInitializationError error);
std::string_view OvraErrorName(OvraLoadError error);
std::string_view OvraErrorName(OvraShowError error);

class IOvraInitializationListener {
public:
    virtual ~IOvraInitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(OvraInitializationError error, const std::string& message) = 0;
};

class IOvraLoadListener {
public:
    virtual ~IOvraLoadListener() = default;
    virtual void OnOvraAdsAdLoaded(const std::string& adUnitId) = 0;
    virtual void OnOvraAdsFailedToLoad(const std::string& adUnitId, OvraLoadError error, const std::string& message) = 0;
};

class IOvraShowListener {
public:
    virtual ~IOvraShowListener() = default;
    virtual void OnOvraAdsShowFailure(const std::string& adUnitId, OvraShowError error, const std::string& message) = 0;
    virtual void OnOvraAdsShowStart(const std::string& adUnitId) = 0;
    virtual void OnOvraAdsShowClick(const std::string& adUnitId) = 0;
    virtual void OnOvraAdsShowComplete(const std::string& adUnitId, OvraShowCompletionState state) = 0;
};

class OvraAdsSdk {
public:
    virtual ~OvraAdsSdk() = default;

    static OvraAdsSdk& Get();
    static void Install(OvraAdsSdk* adapter);

    virtual void Initialize(std::string_view gameId, bool testMode, IOvraInitializationListener* listener) = 0;
    virtual bool isInitialized() const = 0;
    // Whether a placement is rewarded is the network's own configuration (the simulated network takes a
    // placement whose id holds "reward" as rewarded). A show's completion is its reward notice and its
    // close in one.
    virtual void Load(std::string_view placementId, IOvraLoadListener* listener) = 0;
    virtual void Show(std::string_view placementId, IOvraShowListener* listener) = 0;
    // No call reaches this listener after it has been forgotten.
    virtual void ForgetListener(const void* listener) = 0;
};

} // namespace tolva
