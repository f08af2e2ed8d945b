// The settings window's push sections driven through their real widgets, offscreen: the test
// push, the token field, and the relay and key sections call the model with what was typed.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <string>

#include "app/delivery/APNsKeyStore.hpp"
#include "app/delivery/RelayKeyStore.hpp"
#include "app/windows/settings/APNsKeySection.hpp"
#include "app/windows/settings/EntryField.hpp"
#include "app/windows/settings/RelaySection.hpp"
#include "app/windows/settings/SettingRowWidget.hpp"
#include "app/windows/settings/SettingsNoteWidget.hpp"
#include "app/windows/settings/SettingsView.hpp"
#include "platform/threads/DetachableWorkQueue.hpp"
#include "tests/app/model/StuckSecretStore.hpp"
#include "tests/app/windows/SettingsViewTest.hpp"
#include "tests/support/P256KeyFile.hpp"
#include "tests/support/QtEventLoop.hpp"

namespace quorvel::testing {
namespace {

// The send key is walked through its states: off with nothing set, still off with only a token, on
// once a relay is in the keychain and the model has reread its keys, and off again when the token
// is emptied.
TEST_F(SettingsViewTest, TheTestPushNeedsATokenAndAKeyAndEndsInItsReport) {
    SettingsView& settings = open();
    KeyButton* send = settings.key("SEND TEST PUSH");
    EXPECT_FALSE(send->isEnabled());
    // press() clicks, and a disabled key ignores the click, so no push is recorded and the report
    // keeps its starting text.
    press(*send);
    settle();
    EXPECT_TRUE(bed.recorded.pushes.empty());
    EXPECT_EQ(model->phone().lastPushReport(), "No push sent yet");

    type(*settings.tokenField(), "ABC123");
    EXPECT_FALSE(send->isEnabled()) << "a token without a relay or a key";
    // The relay is written straight into the keychain items rather than typed into the form, so
    // the model is asked to reread the keys with refreshKeys before the send key is checked.
    ASSERT_TRUE(RelayKeyStore::save(bed.keychain->items(), {*WebUrl::parse("https://relay.example/push"), "k"}));
    model->phone().refreshKeys();
    settle();
    ASSERT_TRUE(send->isEnabled());
    press(*send);
    settle();
    ASSERT_EQ(bed.recorded.pushes.size(), 1u);
    EXPECT_EQ(bed.recorded.pushes[0].title, "DONE. GO LOOK.");
    EXPECT_EQ(bed.recorded.pushes[0].body, "Test push from the computer");
    // As the push row's name.
    EXPECT_EQ(plainSpaces(send->parentWidget()->accessibleName().toStdString()), "Sent done at 9:41 PM");

    // The token taken away: the key goes off again.
    model->phone().enterPhoneDeviceToken("");
    // settle lets the model's change reach the view before the key's enabled state is read.
    settle();
    EXPECT_FALSE(send->isEnabled());
}

// Each typed character reaches the model as it is typed and is kept under the "phoneDeviceToken"
// default, so the stored token is always what the field shows.
TEST_F(SettingsViewTest, TheTokenFieldStoresEachKeystrokeAndKeepsItsCursor) {
    SettingsView& settings = open();
    EntryField* token = settings.tokenField();
    type(*token, "ab12");
    EXPECT_EQ(model->phone().phoneDeviceToken(), "ab12");
    EXPECT_EQ(bed.defaults->stringValue("phoneDeviceToken"), "ab12");
    // The cursor is put mid-text, then the model is given the value the field already holds;
    // writing the text back would move the cursor, since QLineEdit::setText puts it at the end.
    token->setCursorPosition(1);
    model->phone().setPhoneDeviceToken("ab12");
    settle();
    EXPECT_EQ(token->cursorPosition(), 1) << "an equal value is not written back";
    // A different value from the model does replace the field's text.
    model->phone().setPhoneDeviceToken("from the phone");
    settle();
    EXPECT_EQ(token->text(), "from the phone");
}

TEST_F(SettingsViewTest, PasteTakesOnlyTextFromTheClipboard) {
    SettingsView& settings = open();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of the QMimeData given to setMimeData, so it is made with new
    // and never deleted here.
    auto* picture = new QMimeData;
    // A few bytes under an image type and no text format, so PASTE finds no text and leaves the
    // token empty.
    picture->setData("image/png", QByteArray("\x89PNG", 4));
    clipboard->setMimeData(picture);
    press(*settings.key("PASTE"));
    EXPECT_EQ(model->phone().phoneDeviceToken(), "");

    // The spaces around the text are kept: PASTE stores the clipboard text unchanged, unlike the
    // relay address, which the model trims.
    clipboard->setText("  F00D  ");
    press(*settings.key("PASTE"));
    EXPECT_EQ(model->phone().phoneDeviceToken(), "  F00D  ") << "stored as it was copied";
    EXPECT_EQ(settings.tokenField()->text(), "  F00D  ");
}

TEST_F(SettingsViewTest, TheRelayFormSavesWhatWasTypedAndTheSummaryRemovesIt) {
    SettingsView& settings = open();
    RelaySection* relay = settings.relaySection();
    EXPECT_FALSE(relay->showsSummary());
    EXPECT_FALSE(relay->saveKey()->isEnabled());
    // The address is typed with spaces around it; SAVE stays off until both the address and the
    // key are filled in.
    type(*relay->urlField(), " https://relay.example/api/apns ");
    EXPECT_FALSE(relay->saveKey()->isEnabled()) << "the key is still empty";
    type(*relay->keyField(), "s3cret");
    // The key field hides what is typed and marks its input as sensitive.
    EXPECT_EQ(relay->keyField()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(relay->keyField()->inputMethodHints() & Qt::ImhSensitiveData);
    ASSERT_TRUE(relay->saveKey()->isEnabled());
    press(*relay->saveKey());

    ASSERT_TRUE(model->phone().relayURL());
    // The model trims the address when it stores it, while the form's own field keeps the text
    // with its spaces, as checked just below.
    EXPECT_EQ(model->phone().relayURL()->absoluteString(), "https://relay.example/api/apns") << "trimmed by the model";
    EXPECT_EQ(relay->report()->text(), "Relay set. Send a test push to check it.");
    EXPECT_TRUE(relay->showsSummary());
    EXPECT_EQ(relay->keyField()->text(), "") << "a stored relay takes the key out of the form";
    EXPECT_EQ(relay->urlField()->text(), " https://relay.example/api/apns ");
    // settings.row looks only among the view's own rows, so a row built inside the relay section
    // gives nullptr.
    EXPECT_EQ(settings.row("Sending through the relay"), nullptr) << "rows of the sections are their own";

    press(*relay->removeKey());
    EXPECT_FALSE(model->phone().relayURL());
    EXPECT_FALSE(relay->showsSummary());
    // load gives an outer result that says whether reading worked, holding an inner optional that
    // says whether a relay is stored; after REMOVE the read works and finds none.
    auto stored = RelayKeyStore::load(bed.keychain->items());
    ASSERT_TRUE(stored);
    EXPECT_FALSE(*stored) << "REMOVE cleared the stored relay";
}

TEST_F(SettingsViewTest, AnHttpRelayIsRefusedUnderSaveAndTheFormKeepsWhatWasTyped) {
    SettingsView& settings = open();
    RelaySection* relay = settings.relaySection();
    EXPECT_TRUE(relay->report()->isHidden());
    // The pairing report is taken before the refused save so the check after it can show that
    // report untouched.
    const std::string pairing = model->phone().pairingReport();
    type(*relay->urlField(), "http://relay.example/push");
    type(*relay->keyField(), "s3cret");
    press(*relay->saveKey());
    EXPECT_FALSE(model->phone().relayURL());
    EXPECT_FALSE(relay->showsSummary());
    EXPECT_FALSE(relay->report()->isHidden());
    EXPECT_EQ(relay->report()->text(), "Couldn't save the relay key: The relay address must start with https://.");
    EXPECT_EQ(relay->urlField()->text(), "http://relay.example/push");
    EXPECT_EQ(relay->keyField()->text(), "s3cret") << "a refused save keeps the key for the next try";
    EXPECT_TRUE(relay->saveKey()->isEnabled());
    // Nothing of it lands in the PHONE rows at the top.
    EXPECT_EQ(model->phone().lastPushReport(), "No push sent yet");
    EXPECT_EQ(model->phone().pairingReport(), pairing);

    // Mended and saved again: the key leaves the form with the relay stored.
    relay->urlField()->clear();
    // The key kept from the refused try plus an https address is enough to save without typing the
    // key again.
    type(*relay->urlField(), "https://relay.example/push");
    press(*relay->saveKey());
    ASSERT_TRUE(model->phone().relayURL());
    EXPECT_EQ(relay->keyField()->text(), "");
    EXPECT_EQ(relay->report()->text(), "Relay set. Send a test push to check it.");
    EXPECT_FALSE(relay->report()->isHidden()) << "under the summary";
}

// The keychain is swapped for one whose save the test can wait for (awaitSave) and then let finish
// (release), with its own work queue, so the pending line can be seen while a save is open.
TEST_F(SettingsViewTest, ASaveTheKeyringHasntAnsweredShowsItsPendingLine) {
    auto store = std::make_shared<testing::StuckSecretStore>();
    // adjust is set before open(), which makes the model over these services.
    bed.adjust = [&](AppServices& services) {
        services.keychain = store;
        services.keychainQueue = std::make_shared<DetachableWorkQueue>();
    };
    SettingsView& settings = open();
    RelaySection* relay = settings.relaySection();
    EXPECT_TRUE(relay->keyringNote()->isHidden());
    type(*relay->urlField(), "https://relay.example/push");
    type(*relay->keyField(), "s3cret");
    press(*relay->saveKey());
    // awaitSave confirms the save has reached the store and is being held, so the notes are
    // checked while it is still pending.
    ASSERT_TRUE(store->awaitSave());
    settle();
    EXPECT_FALSE(relay->keyringNote()->isHidden());
    EXPECT_EQ(relay->keyringNote()->text(), "Saving to the login keyring\u2026");
    EXPECT_FALSE(settings.keySection()->keyringNote()->isHidden()) << "an import would wait behind it";

    store->release();
    // The save finishes on the keychain queue; waitUntil polls until the model says it is no
    // longer saving, then settle lets the view catch up.
    ASSERT_TRUE(testing::waitUntil([&] { return !model->phone().savingToKeyring(); }));
    settle();
    EXPECT_TRUE(relay->showsSummary());
    EXPECT_TRUE(relay->keyringNote()->isHidden());
}

// chosenFile is the file the file panel returns; the key ID stored comes from the file's name
// (ABC123), the team ID from the typed field.
TEST_F(SettingsViewTest, TheKeySectionImportsWithTheTypedIDsAndRemoveClearsTheKeychain) {
    const std::string pem = testing::makeP256Pem();
    const std::string file = bed.home / "AuthKey_ABC123.p8";
    ASSERT_TRUE(files::writeFileAtomically(file, pem));
    bed.recorded.chosenFile = file;
    SettingsView& settings = open();
    APNsKeySection* key = settings.keySection();
    EXPECT_EQ(key->teamIDField()->text(), "");
    type(*key->teamIDField(), "TEAM42");
    press(*key->importKey());

    ASSERT_TRUE(storedKey());
    EXPECT_EQ(storedKey()->keyID, "ABC123");
    EXPECT_EQ(storedKey()->teamID, "TEAM42");
    EXPECT_TRUE(key->showsSummary());
    EXPECT_EQ(key->storedRow()->row().note, "ID ABC123");

    // REMOVE clears both the keychain item and the model's key ID, and the section goes back from
    // its summary to the form.
    press(*key->removeKey());
    EXPECT_FALSE(storedKey());
    EXPECT_FALSE(model->phone().apnsKeyID());
    EXPECT_FALSE(key->showsSummary());
    EXPECT_EQ(key->teamIDField()->text(), "TEAM42") << "typed texts outlive the face switch";
}

TEST_F(SettingsViewTest, AKeyRemovalThatFailsIsShownAndTheSummaryStays) {
    // storeFirst puts an APNs key in the keyring before the model is made, so the view opens on
    // the key's summary.
    storeFirst([](SecretStore& items) {
        ASSERT_TRUE(APNsKeyStore::save(items, {"OLD", "TEAM", testing::makeP256Pem()}));
    });
    SettingsView& settings = open();
    ASSERT_TRUE(settings.keySection()->showsSummary());
    // Keychain calls for the APNs key's service now fail with "locked"; the failed removal shows
    // exactly one error alert.
    bed.recorded.keychainFailures[APNsKeyStore::service()] = "locked";
    press(*settings.keySection()->removeKey());
    EXPECT_EQ(bed.recorded.errorAlerts.size(), 1u);
    // The failures are cleared so storedKey can read the item back.
    bed.recorded.keychainFailures.clear();
    EXPECT_TRUE(storedKey()) << "the item is still there";
    // Rereading the keys after the failure keeps the summary, since the item was never removed.
    model->phone().refreshKeys();
    settle();
    EXPECT_TRUE(settings.keySection()->showsSummary());
}

TEST_F(SettingsViewTest, BothSummariesShowWhenARelayAndAKeyAreStored) {
    storeFirst([](SecretStore& items) {
        // save accepts an empty key ID, and such a key still counts as stored for the summary.
        ASSERT_TRUE(APNsKeyStore::save(items, {"", "TEAM", testing::makeP256Pem()}));
        ASSERT_TRUE(RelayKeyStore::save(items, {*WebUrl::parse("https://relay.example/push"), "k"}));
    });
    SettingsView& settings = open();
    EXPECT_TRUE(settings.relaySection()->showsSummary());
    EXPECT_TRUE(settings.keySection()->showsSummary());
    EXPECT_EQ(settings.keySection()->storedRow()->row().note, "ID ") << "an empty key ID shows as nothing after ID";
}

}  // namespace
}  // namespace quorvel::testing
