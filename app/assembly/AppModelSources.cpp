/*
 * Adapts the one AppModel into the five narrow source interfaces the surfaces read from: device,
 * settings, setup, finished runs and menu. Each adapter keeps only a reference to the model. It
 * forwards commands to the model's device, phone, hooks or sessions part, and it builds snapshot
 * structs by reading those parts fresh on every call. At construction each adapter links the
 * model's changed signal to its own changed signal, so a surface hears of every model change and
 * reads its snapshot again. The model must outlive the AppModelSources that holds the adapters.
 */
#include "app/assembly/AppModelSources.hpp"

#include "app/menu/MenuBarSymbol.hpp"
#include "app/model/AppModel.hpp"
#include "app/windows/device/ModelDeviceDisplay.hpp"

namespace quorvel {
namespace {

/// Every model change is announced to the surface, which tells for itself what differs.
template <typename Source>
void follow(AppModel& model, Source& source) {
    // A signal-to-signal connection, with the source as the receiving object: Qt drops it when the
    // source is destroyed, so a later model change never reaches a deleted adapter.
    QObject::connect(&model, &AppModel::changed, &source, &Source::changed);
}

// Nothing is cached here: the display is worked out again from the model and the given instant on
// each call.
class ModelDeviceSource final : public DeviceSource {
public:
    // Connected in the constructor, so the source follows the model before any surface can read
    // from it.
    explicit ModelDeviceSource(AppModel& model) : model_(model) { follow(model_, *this); }

    DeviceDisplay display(Instant now) const override { return deviceDisplayOf(model_, now); }
    // Whether a session is busy comes from the session machine, not from the device part.
    bool hasBusySession() const override { return model_.sessions().machine().hasBusySession(); }
    DeviceControls controls() const override { return model_.device().controls(); }
    void setControls(const DeviceControls& controls) override { model_.device().setControls(controls); }
    void startAlarmTest() override { model_.device().startAlarmTest(); }
    void dismiss() override { model_.device().dismiss(); }
    void bringTerminalForward(const std::optional<std::string>& sessionID) override {
        model_.device().bringTerminalForward(sessionID);
    }

private:
    // Not owned: the model outlives this adapter.
    AppModel& model_;
};

class ModelSettingsSource final : public SettingsSource {
public:
    explicit ModelSettingsSource(AppModel& model) : model_(model) { follow(model_, *this); }

    // Each call reads the device, hooks and phone parts in full, and a call may follow any model
    // change, since every change is announced.
    SettingsSnapshot settingsSnapshot() const override {
        SettingsSnapshot snapshot;
        snapshot.settings = model_.settings();
        snapshot.volumePercent = SettingsSnapshot::percentOf(model_.device().controls().volume);
        snapshot.muted = model_.device().muted();
        snapshot.hookStatus = model_.hooks().hookStatus();
        snapshot.pairingReport = model_.phone().pairingReport();
        snapshot.lastPushReport = model_.phone().lastPushReport();
        // Reading the report makes the Live Activity coordinator on first use.
        snapshot.liveActivityReport = model_.phone().liveActivity().report();
        snapshot.phoneDeviceToken = model_.phone().phoneDeviceToken();
        snapshot.phoneTokenReport = model_.phone().phoneTokenReport();
        snapshot.iCloudAvailable = model_.phone().iCloudAvailable();
        // Reduced to a Boolean: any status other than enabled reads as false.
        snapshot.launchAtLoginEnabled = model_.hooks().launchAtLogin() == LaunchAtLogin::Status::enabled;
        snapshot.bannersAllowed = model_.hooks().bannersAllowed();
        snapshot.notificationSettingsNote = model_.hooks().notificationSettingsNote();
        snapshot.apnsKeyID = model_.phone().apnsKeyID();
        // With no relay set, relayURL keeps its default value in the snapshot.
        if (model_.phone().relayURL()) snapshot.relayURL = model_.phone().relayURL()->absoluteString();
        snapshot.relayReport = model_.phone().relayReport();
        snapshot.savingToKeyring = model_.phone().savingToKeyring();
        return snapshot;
    }
    void setSettings(const AppSettings& settings) override { model_.setSettings(settings); }
    // Read, change, write back: every control other than volume keeps its current value instead of
    // being reset.
    void setVolume(double volume) override {
        DeviceControls controls = model_.device().controls();
        controls.volume = volume;
        // The model saves the controls on assignment.
        model_.device().setControls(controls);
    }
    void setMuted(bool muted) override { model_.device().setMuted(muted); }
    void setPhoneDeviceToken(const std::string& token) override { model_.phone().enterPhoneDeviceToken(token); }
    void syncPhone() override { model_.phone().syncPhone(); }
    void sendTestPush(const std::string& title, const std::string& body) override {
        model_.phone().sendTestPush(title, body);
    }
    void installHooks() override { model_.hooks().installHooks(); }
    void removeHooks() override { model_.hooks().removeHooks(); }
    void simulate(const std::string& state) override { model_.hooks().simulate(state); }
    void setLaunchAtLogin(bool enabled) override { model_.hooks().setLaunchAtLogin(enabled); }
    void openNotificationSettings() override { model_.hooks().openNotificationSettings(); }
    void playSound(Sound sound) override { model_.device().playSound(sound); }
    void setRelay(const std::string& url, const std::string& key) override { model_.phone().setRelay(url, key); }
    void removeRelay() override { model_.phone().removeRelay(); }
    void importAPNsKey(const std::string& keyID, const std::string& teamID) override {
        model_.phone().importAPNsKey(keyID, teamID);
    }
    void removeAPNsKey() override { model_.phone().removeAPNsKey(); }

private:
    AppModel& model_;
};

class ModelSetupSource final : public SetupSource {
public:
    explicit ModelSetupSource(AppModel& model) : model_(model) { follow(model_, *this); }

    SetupSnapshot setupSnapshot() const override {
        SetupSnapshot snapshot;
        // Only the installed kind counts: a hook problem reads as not installed.
        snapshot.hooksInstalled = model_.hooks().hookStatus().kind == HookInstaller::Status::Kind::installed;
        snapshot.launchAtLoginEnabled = model_.hooks().launchAtLogin() == LaunchAtLogin::Status::enabled;
        snapshot.bannersAllowed = model_.hooks().bannersAllowed();
        // Only the presence of a key ID is checked; the key itself is not read.
        snapshot.hasAPNsKey = model_.phone().apnsKeyID().has_value();
        snapshot.notificationSettingsNote = model_.hooks().notificationSettingsNote();
        return snapshot;
    }
    void installHooks() override { model_.hooks().installHooks(); }
    void removeHooks() override { model_.hooks().removeHooks(); }
    void setLaunchAtLogin(bool enabled) override { model_.hooks().setLaunchAtLogin(enabled); }
    void openNotificationSettings() override { model_.hooks().openNotificationSettings(); }

private:
    AppModel& model_;
};

class ModelFinishedSource final : public FinishedSource {
public:
    explicit ModelFinishedSource(AppModel& model) : model_(model) { follow(model_, *this); }

    // Returns a reference into the model's own list, so it reflects later changes and must not be
    // held across a clear.
    const std::vector<FinishedRun>& finished() const override { return model_.sessions().finished(); }
    void clearFinished() override {
        // Empties the list in memory; the save on the next line stores the emptied list.
        model_.sessions().setFinished({});
        model_.sessions().saveFinished();
    }

private:
    AppModel& model_;
};

// The recording flag carries over only for an installed status and the message only for a problem;
// the other cases get false and an empty message.
MenuBarMenu::HookStatus menuHookStatus(const HookInstaller::Status& status) {
    using Kind = MenuBarMenu::HookStatus::Kind;
    switch (status.kind) {
        case HookInstaller::Status::Kind::installed: return {Kind::installed, status.recording, {}};
        case HookInstaller::Status::Kind::problem: return {Kind::problem, false, status.message};
        case HookInstaller::Status::Kind::notInstalled: return {Kind::notInstalled, false, {}};
    }
    // Reached only if the kind holds a value outside the three listed enumerators; it returns a
    // default-constructed status.
    return {};
}

class ModelMenuSource final : public MenuSource {
public:
    explicit ModelMenuSource(AppModel& model) : model_(model) { follow(model_, *this); }

    MenuBarMenu::Snapshot menuSnapshot(Instant now) const override {
        MenuBarMenu::Snapshot snapshot;
        // Only what the menu lists is copied: the table may hold thousands.
        snapshot.sessions = MenuBarMenu::listed(model_.sessions().machine().sessions);
        // The full count, unlike the trimmed list above, so the menu can tell how many sessions
        // exist beyond those it lists.
        snapshot.sessionCount = model_.sessions().machine().sessions.size();
        snapshot.now = now;
        snapshot.serverProblem = model_.sessions().serverProblem();
        snapshot.bannersAllowed = model_.hooks().bannersAllowed();
        snapshot.muted = model_.device().muted();
        snapshot.hookStatus = menuHookStatus(model_.hooks().hookStatus());
        snapshot.launchAtLogin = model_.hooks().launchAtLogin() == LaunchAtLogin::Status::enabled;
        return snapshot;
    }
    std::string menuBarSymbol() const override {
        const std::optional<Session> focus = model_.sessions().machine().focusSession();
        // With no focus session the symbol is asked for with nullopt; otherwise it is asked for
        // with the focus session's state.
        return std::string(quorvel::menuBarSymbol(focus ? std::optional<SessionState>(focus->state) : std::nullopt));
    }
    void setMuted(bool muted) override { model_.device().setMuted(muted); }
    void openNotificationSettings() override { model_.hooks().openNotificationSettings(); }
    void installHooks() override { model_.hooks().installHooks(); }
    void installHooksRecording() override { model_.hooks().installHooksRecording(); }
    void removeHooks() override { model_.hooks().removeHooks(); }
    void setLaunchAtLogin(bool enabled) override { model_.hooks().setLaunchAtLogin(enabled); }
    void openRecordingsFolder() override { model_.hooks().openRecordingsFolder(); }
    void simulate(const std::string& state) override { model_.hooks().simulate(state); }

private:
    AppModel& model_;
};

}  // namespace

// All five adapters are made at once, and each is connected to the model as it is constructed.
AppModelSources::AppModelSources(AppModel& model)
    : device_(std::make_unique<ModelDeviceSource>(model)),
      settings_(std::make_unique<ModelSettingsSource>(model)),
      setup_(std::make_unique<ModelSetupSource>(model)),
      finished_(std::make_unique<ModelFinishedSource>(model)),
      menu_(std::make_unique<ModelMenuSource>(model)) {}

AppModelSources::~AppModelSources() = default;

}  // namespace quorvel
