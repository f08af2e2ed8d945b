/*
 * Shows one of two faces. While no key is stored it shows a form with key ID, team ID and an
 * import key. Once one is stored it shows a one-row summary with a remove key. Both keys call the
 * presenter. refresh runs at construction and with every snapshot the owner passes in; it picks
 * the face and shows or hides the keyring note.
 */
#include "app/windows/settings/APNsKeySection.hpp"

#include <QVBoxLayout>

#include "app/windows/settings/EntryField.hpp"
#include "app/windows/settings/KeyButton.hpp"
#include "app/windows/settings/SettingRowWidget.hpp"
#include "app/windows/settings/SettingsNoteWidget.hpp"
#include "app/windows/settings/SettingsPresenter.hpp"
#include "app/windows/settings/SettingsSectionWidget.hpp"

namespace quorvel {
APNsKeySection::APNsKeySection(SettingsPresenter& presenter, const QString& teamID, QWidget* parent)
    : QWidget(parent),
      presenter_(presenter),
      form_(new QWidget(this)),
      summary_(new QWidget(this)),
      keyID_(new EntryField(120, 11)),
      teamID_(new EntryField(120, 11)),
      import_(new KeyButton(QString::fromUtf8("IMPORT\u2026"), SmallKeyStyle::Style::acid)),
      remove_(new KeyButton(QStringLiteral("REMOVE"), SmallKeyStyle::Style::panel)),
      stored_(new SettingRowWidget("Key in the login keyring", std::nullopt, remove_)),
      keyringNote_(new SettingsNoteWidget(std::string())) {
    keyID_->setObjectName(QStringLiteral("keyID"));
    keyID_->setAccessibleName(QStringLiteral("Key ID"));
    teamID_->setObjectName(QStringLiteral("teamID"));
    teamID_->setAccessibleName(QStringLiteral("Team ID"));
    teamID_->setText(teamID);
    import_->setObjectName(QStringLiteral("keyImport"));
    remove_->setObjectName(QStringLiteral("keyRemove"));

    QVBoxLayout* rows = SettingsSectionWidget::rowStack(form_);
    rows->addWidget(new SettingRowWidget("Key ID", "From the .p8 file name, AuthKey_<ID>.p8", keyID_));
    rows->addWidget(new SettingRowWidget("Team ID", std::nullopt, teamID_));
    rows->addWidget(new SettingRowWidget(
        "Import the .p8 key",
        std::string("Pick the AuthKey file from ") + developerSite + ". It goes straight into your login keyring.",
        import_));
    keyringNote_->setObjectName(QStringLiteral("keyKeyringNote"));
    rows->addWidget(keyringNote_);

    SettingsSectionWidget::rowStack(summary_)->addWidget(stored_);

    // Both faces sit in one stack, and refresh hides exactly one of them, so the section takes the
    // height of whichever is shown.
    QVBoxLayout* faces = SettingsSectionWidget::rowStack(this);
    faces->addWidget(form_);
    faces->addWidget(summary_);

    connect(import_, &QAbstractButton::clicked, this,
            [this] { presenter_.importAPNsKey(keyID_->text().toStdString(), teamID_->text().toStdString()); });
    connect(remove_, &QAbstractButton::clicked, this, [this] { presenter_.removeAPNsKey(); });
    // Filled from the presenter's current snapshot, so the right face shows before any change
    // arrives.
    refresh(presenter_.snapshot());
}

// Uses isHidden rather than isVisible, so the answer holds even while the section itself is not on
// screen.
bool APNsKeySection::showsSummary() const { return !summary_->isHidden(); }

void APNsKeySection::refresh(const SettingsSnapshot& snapshot) {
    const bool stored = snapshot.apnsKeyID.has_value();
    // The stored ID becomes the summary row's note after "ID ". With no key stored the note is
    // left as it was, since the summary is hidden then.
    if (stored) stored_->setNote("ID " + *snapshot.apnsKeyID);
    form_->setHidden(stored);
    summary_->setHidden(!stored);
    // While nothing is being saved the note gets empty text and is hidden.
    keyringNote_->setText(snapshot.keyringNote().value_or(""));
    keyringNote_->setHidden(!snapshot.keyringNote());
}

}  // namespace quorvel
