/*
 * Builds the settings page as one scrolling column of sections over a painted chassis and keeps it
 * in step with the presenter. Each row made from a setting descriptor gets a stepper or toggle
 * registered under the descriptor's key, so refresh can walk settingFields::all and set every such
 * control from the snapshot. Other rows and keys are held in members and refreshed one by one.
 * refresh runs on the presenter's changed signal and right after each stepper or toggle choice.
 * The stepper, toggle, row and key lookups find controls by name or legend.
 */
#include "app/windows/settings/SettingsView.hpp"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "app/windows/hosting/DesktopStyle.hpp"
#include "app/windows/hosting/PaintedWidget.hpp"
#include "app/windows/settings/APNsKeySection.hpp"
#include "app/windows/settings/EntryField.hpp"
#include "app/windows/settings/KeyButton.hpp"
#include "app/windows/settings/KeyRowWidget.hpp"
#include "app/windows/settings/RelaySection.hpp"
#include "app/windows/settings/SettingRowWidget.hpp"
#include "app/windows/settings/SettingsNoteWidget.hpp"
#include "app/windows/settings/SettingsSectionWidget.hpp"
#include "app/windows/settings/StepperControl.hpp"
#include "app/windows/settings/ToggleKeyButton.hpp"
#include "generated/AppVersion.hpp"
#include "kit/phone/PageTitle.hpp"
#include "kit/sound/SoundSummary.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/drawing/DymoLabel.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Grain.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/mascot/MascotView.hpp"

namespace quorvel {
namespace {

// Opacity of the away row while always-send is on, since its time is not used then.
constexpr double awayRowDimmed = 0.5;

std::function<std::string(std::int64_t)> formatFor(SettingUnit unit) {
    // Hours of the day use hourOfDay. Minutes get " min" and any other unit gets " s", so 5
    // minutes reads "5 min".
    if (unit == SettingUnit::hourOfDay) return hourOfDay;
    const char* suffix = unit == SettingUnit::minutes ? " min" : " s";
    return [suffix](std::int64_t value) { return plainNumber(value) + suffix; };
}

std::optional<std::string> noteOf(const SettingDescriptor& setting) {
    // An empty descriptor note gives the row no note at all, not an empty line.
    if (setting.note.empty()) return std::nullopt;
    return std::string(setting.note);
}

// A control made of widgets stacked at the right of a row, trailing-aligned, 4 apart.
QWidget* trailingStack(std::initializer_list<QWidget*> parts) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (QWidget* part : parts) column->addWidget(part, 0, Qt::AlignRight);
    // A fixed policy plus adjustSize makes the holder as large as its parts, so the row places it
    // at its real size.
    holder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    holder->adjustSize();
    return holder;
}

}  // namespace

SettingsView::SettingsView(SettingsSource& source, QWidget* parent) : QWidget(parent), presenter_(source) {
    DesktopStyle::apply(*this);
    setAutoFillBackground(false);
    setMinimumHeight(minimumHeight);
    // The width is fixed; the height can grow above minimumHeight.
    setFixedWidth(width);
    setObjectName(QStringLiteral("SettingsView"));

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // No scroll bars are drawn over the chassis in either direction.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A resizable widget makes the column take the viewport's width.
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(buildColumn());
    // The chassis painted by this view shows through the scroll area and the column (setting
    // the column turned its own background on).
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which turned the column's background fill on.
    scroll_->widget()->setAutoFillBackground(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    // Every presenter change redraws the page from a fresh snapshot.
    connect(&presenter_, &SettingsPresenter::changed, this, &SettingsView::refresh);
    refresh();
}

SettingsView::~SettingsView() = default;

void SettingsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), drawing::toQColor(Tokens::chassis));
    Grain{grainOpacity}.paint(painter, QRectF(rect()));
}

StepperControl* SettingsView::addStepper(const std::string& name, std::int64_t lower, std::int64_t upper,
                                         std::int64_t step, std::function<std::string(std::int64_t)> format,
                                         std::function<void(std::int64_t)> chosen) {
    auto* stepper = new StepperControl(lower, upper, step, std::move(format));
    stepper->setObjectName(QString::fromStdString(name));
    // The choice reaches the model first and refresh follows, so the stepper shows the value the
    // model kept, which can differ from the one stepped to.
    connect(stepper, &StepperControl::stepped, this, [this, chosen = std::move(chosen)](std::int64_t value) {
        chosen(value);
        refresh();
    });
    // Registered by name for refresh and the lookups; a second stepper with the same name replaces
    // the first in the map.
    steppers_[name] = stepper;
    return stepper;
}

ToggleKeyButton* SettingsView::addToggle(const std::string& name, std::function<void(bool)> chosen) {
    auto* toggle = new ToggleKeyButton;
    toggle->setObjectName(QString::fromStdString(name));
    connect(toggle, &QAbstractButton::clicked, this, [this, chosen = std::move(chosen)](bool on) {
        chosen(on);
        // Shows what the model took, also when it refused.
        refresh();
    });
    toggles_[name] = toggle;
    return toggle;
}

QWidget* SettingsView::settingControl(const SettingDescriptor& setting) {
    const std::string name(setting.key);
    if (setting.flag) {
        // A descriptor with a flag, a pointer to a bool member of AppSettings, gets a toggle. Any
        // other gets a stepper that writes through its number member.
        return addToggle(name, [this, field = setting.flag](bool on) {
            editSettings([&](AppSettings& settings) { settings.*field = on; });
        });
    }
    return addStepper(name, setting.lower, setting.upper, setting.step, formatFor(setting.unit),
                      [this, field = setting.number](std::int64_t value) {
                          editSettings([&](AppSettings& settings) { settings.*field = value; });
                      });
}

void SettingsView::editSettings(const std::function<void(AppSettings&)>& change) {
    // Copies the current settings, changes one field and hands back the whole set, so every other
    // field keeps its present value.
    AppSettings settings = presenter_.snapshot().settings;
    change(settings);
    presenter_.setSettings(settings);
}

QWidget* SettingsView::buildColumn() {
    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);

    auto addRow = [this](SettingsSectionWidget* section, const std::string& name,
                         const std::optional<std::string>& note, QWidget* control) {
        auto* row = new SettingRowWidget(name, note, control);
        // Rows are kept by label, and a later row with the same label replaces the earlier one in
        // rows_.
        rows_[name] = row;
        section->add(row);
        return row;
    };
    auto addSettingRow = [&](SettingsSectionWidget* section, const SettingDescriptor& setting) {
        return addRow(section, std::string(setting.label), noteOf(setting), settingControl(setting));
    };

    // Header: the happy mascot and the page title.
    {
        auto* header = new QWidget;
        auto* line = new QHBoxLayout(header);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        // The mascot is built once and copied into the paint lambda, which draws it at the
        // widget's top left.
        const MascotView mascot{PixelArt::Face::happy, 3, false, 0, false};
        const QSize mascotSize = mascot.size().toSize();
        line->addWidget(new PaintedWidget(
            mascotSize, [mascot](QPainter& painter, const QRectF& frame) { mascot.paint(painter, frame.topLeft()); }));
        const PageTitle title{"SETTINGS", std::nullopt, std::nullopt};
        // The title's width is rounded up and given 4 extra pixels.
        auto* titleView = new PaintedWidget(
            QSize(static_cast<int>(std::ceil(title.rowWidth())) + 4, static_cast<int>(PageTitle::rowHeight)),
            [title](QPainter& painter, const QRectF& frame) { title.paint(painter, frame.topLeft(), frame.width()); });
        titleView->setAccessibleName(QStringLiteral("SETTINGS"));
        line->addWidget(titleView);
        line->addStretch(1);
        stack->addWidget(header);
    }

    // ALERTS.
    {
        auto* section = new SettingsSectionWidget("ALERTS");
        addSettingRow(section, settingFields::longRunMinutes);
        addSettingRow(section, settingFields::shellMinimumSeconds);
        addSettingRow(section, settingFields::failuresBuzzPhone);
        stack->addWidget(section);
    }

    // PHONE.
    {
        auto* section = new SettingsSectionWidget("PHONE");
        auto* checkNow = new KeyButton(QStringLiteral("CHECK NOW"), SmallKeyStyle::Style::panel);
        connect(checkNow, &QAbstractButton::clicked, this, [this] { presenter_.checkNow(); });
        // The row's name is the pairing report itself, and refresh renames it whenever the report
        // changes.
        pairingRow_ = new SettingRowWidget(presenter_.snapshot().pairingReport, std::nullopt, checkNow);
        section->add(pairingRow_);

        tokenField_ = new EntryField(180, 10, QStringLiteral("paste here"));
        tokenField_->setObjectName(QStringLiteral("phoneDeviceToken"));
        tokenField_->setAccessibleName(QStringLiteral("Phone token"));
        connect(tokenField_, &QLineEdit::textEdited, this,
                [this](const QString& text) { presenter_.setPhoneDeviceToken(text.toStdString()); });
        auto* paste = new KeyButton(QStringLiteral("PASTE"), SmallKeyStyle::Style::panel);
        connect(paste, &QAbstractButton::clicked, this, [this] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            // A clipboard without text leaves both the field and the token as they are.
            if (!data || !data->hasText()) return;
            // In the field as well, so that a paste the app refuses stays in sight beside the
            // line that says why.
            tokenField_->setShownText(data->text());
            presenter_.setPhoneDeviceToken(data->text().toStdString());
        });
        addRow(section, "Phone token", presenter_.snapshot().phoneTokenNote(), trailingStack({tokenField_, paste}));
        tokenReport_ = new SettingsNoteWidget(std::string());
        tokenReport_->setObjectName(QStringLiteral("phoneTokenReport"));
        section->add(tokenReport_);

        testPushKey_ = new KeyButton(QStringLiteral("SEND TEST PUSH"), SmallKeyStyle::Style::acid);
        connect(testPushKey_, &QAbstractButton::clicked, this, [this] { presenter_.sendTestPush(); });
        // The push row's name is the last push report. refresh also puts the live-activity report
        // in its note.
        pushRow_ = new SettingRowWidget(presenter_.snapshot().lastPushReport, std::nullopt, testPushKey_);
        section->add(pushRow_);

        addSettingRow(section, settingFields::alwaysPushToPhone);
        awayRow_ = addSettingRow(section, settingFields::awayMinutes);
        // The row owns the effect, and refresh sets its opacity.
        awayRow_->setGraphicsEffect(new QGraphicsOpacityEffect(awayRow_));

        auto* hours = new QWidget;
        auto* hoursLine = new QHBoxLayout(hours);
        hoursLine->setContentsMargins(0, 0, 0, 0);
        hoursLine->setSpacing(8);
        // Both quiet-hour steppers are registered under their own keys, so refresh sets each of
        // them. They share one row, which is named and noted after the start setting.
        hoursLine->addWidget(settingControl(settingFields::quietHoursStart));
        auto* to = new QLabel(QStringLiteral("to"));
        to->setTextFormat(Qt::PlainText);
        to->setFont(Fonts::mono(false, 11));
        QPalette dim = to->palette();
        dim.setColor(QPalette::WindowText, drawing::toQColor(Tokens::dim));
        to->setPalette(dim);
        hoursLine->addWidget(to);
        hoursLine->addWidget(settingControl(settingFields::quietHoursEnd));
        hours->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        hours->adjustSize();
        addRow(section, std::string(settingFields::quietHoursStart.label), noteOf(settingFields::quietHoursStart),
               hours);

        closingNote_ = new SettingsNoteWidget(presenter_.snapshot().closingNote());
        section->add(closingNote_);
        stack->addWidget(section);
    }

    // SOUNDS.
    {
        auto* section = new SettingsSectionWidget("SOUNDS");
        addRow(section, "Volume", std::nullopt,
               volume_ = addStepper("volume", 0, 100, 10, plainNumber,
                                    [this](std::int64_t value) { presenter_.setVolumePercent(value); }));
        addRow(section, "Mute", "The device still updates.",
               muted_ = addToggle("muted", [this](bool on) { presenter_.setMuted(on); }));
        // One row with a PLAY key for each sound. Only the section holds these rows, and refresh
        // never changes them.
        for (Sound sound : allSounds) {
            section->add(
                new KeyRowWidget(RowWithKey{std::string(title(sound)), std::string(summary(sound)), "PLAY",
                                            SmallKeyStyle::Style::panel, [this, sound] { presenter_.play(sound); }}));
        }
        stack->addWidget(section);
    }

    // HOOKS.
    {
        auto* section = new SettingsSectionWidget("HOOKS");
        hookKey_ = new KeyButton(QStringLiteral("TURN ON"), SmallKeyStyle::Style::acid);
        connect(hookKey_, &QAbstractButton::clicked, this, [this] {
            // The snapshot is read at the click, so an installed set of hooks is turned off and
            // any other state turns them on, which matches the legend refresh gave the key.
            if (presenter_.snapshot().hooksInstalled()) presenter_.turnHooksOff();
            else presenter_.turnHooksOn();
        });
        selfTestKey_ = new KeyButton(QStringLiteral("SELF-TEST"), SmallKeyStyle::Style::panel);
        connect(selfTestKey_, &QAbstractButton::clicked, this, [this] { presenter_.selfTest(); });
        hooksRow_ = new SettingRowWidget(
            presenter_.snapshot().hookStatusLine(),
            "Hooks only run in folders you have trusted in Claude Code. Turning them off leaves your settings file "
            "exactly as it was.",
            trailingStack({hookKey_, selfTestKey_}));
        section->add(hooksRow_);
        stack->addWidget(section);
    }

    // COMPUTER.
    {
        auto* section = new SettingsSectionWidget("COMPUTER");
        addRow(section, "Start at login", std::nullopt,
               launchAtLogin_ = addToggle("launchAtLogin", [this](bool on) { presenter_.setLaunchAtLogin(on); }));
        addSettingRow(section, settingFields::showInDock);
        auto* desktopSettings = new KeyButton(QStringLiteral("DESKTOP SETTINGS"), SmallKeyStyle::Style::panel);
        desktopSettings->setObjectName(QStringLiteral("notificationSettings"));
        connect(desktopSettings, &QAbstractButton::clicked, this, [this] { presenter_.openNotificationSettings(); });
        bannersRow_ = new SettingRowWidget(presenter_.snapshot().bannerLine(), std::nullopt, desktopSettings);
        section->add(bannersRow_);
        stack->addWidget(section);
    }

    // RELAY and PHONE KEY.
    {
        auto* section = new SettingsSectionWidget("RELAY");
        relay_ = new RelaySection(presenter_);
        section->add(relay_);
        stack->addWidget(section);
    }
    {
        auto* section = new SettingsSectionWidget("PHONE KEY");
        // No team of ours to suggest: the field starts empty.
        phoneKey_ = new APNsKeySection(presenter_, QString());
        section->add(phoneKey_);
        stack->addWidget(section);
    }

    // The model plate.
    {
        const DymoLabel plate{Quorvel::modelLabel(), DymoLabel::Tape::ink, 10, 0.0};
        const QSizeF size = plate.layoutSize();
        auto* label = new PaintedWidget(
            QSize(static_cast<int>(std::ceil(size.width())) + 2, static_cast<int>(std::ceil(size.height())) + 3),
            [plate, size](QPainter& painter, const QRectF& frame) {
                plate.paint(painter, QRectF(frame.topLeft() + QPointF(1, 0), size));
            });
        label->setObjectName(QStringLiteral("modelPlate"));
        label->setAccessibleName(QString::fromStdString(plate.accessibilityLabel()));
        stack->addWidget(label);
    }
    // Keeps the sections at the top when the column is taller than they are.
    stack->addStretch(1);
    return column;
}

void SettingsView::refresh() {
    const SettingsSnapshot& shown = presenter_.snapshot();
    const AppSettings& settings = shown.settings;
    for (const SettingDescriptor* setting : settingFields::all) {
        const std::string name(setting->key);
        // A descriptor's field is read only when a control was registered under its key; each
        // lookup gives null otherwise, so a flag is never read through number or the other way
        // round.
        if (StepperControl* control = stepper(name)) control->setValue(settings.*setting->number);
        if (ToggleKeyButton* control = toggle(name)) control->setOn(settings.*setting->flag);
    }
    volume_->setValue(shown.volumePercent);
    muted_->setOn(shown.muted);
    launchAtLogin_->setOn(shown.launchAtLoginEnabled);

    pairingRow_->setName(shown.pairingReport);
    // The field follows the stored token only when that changes (the phone brought another),
    // so a refused entry stays in the field for the user to mend.
    const QString storedToken = QString::fromStdString(shown.phoneDeviceToken);
    // The stored token is compared with shownToken_, the last stored token put in the field, not
    // with the field's text. Typing therefore never makes this rewrite the field.
    if (storedToken != shownToken_) {
        tokenField_->setShownText(storedToken);
        shownToken_ = storedToken;
    }
    tokenReport_->setText(shown.phoneTokenReport);
    // The report line is hidden while it is empty.
    tokenReport_->setHidden(shown.phoneTokenReport.empty());
    pushRow_->setName(shown.lastPushReport);
    pushRow_->setNote(shown.liveActivityReport);
    testPushKey_->setEnabled(shown.sendTestPushEnabled());
    awayRow_->setNote(shown.awayNote());
    static_cast<QGraphicsOpacityEffect*>(awayRow_->graphicsEffect())
        ->setOpacity(settings.alwaysPushToPhone ? awayRowDimmed : 1.0);
    closingNote_->setText(shown.closingNote());

    hooksRow_->setName(shown.hookStatusLine());
    hookKey_->setLegend(shown.hooksInstalled() ? QStringLiteral("TURN OFF") : QStringLiteral("TURN ON"));
    hookKey_->setStyle(shown.hooksInstalled() ? SmallKeyStyle::Style::panel : SmallKeyStyle::Style::acid);
    selfTestKey_->setEnabled(shown.selfTestEnabled());
    // The changed legend can change the key's width. Resizing the trailing stack that holds it
    // gives the row its new size to place.
    if (QWidget* holder = hookKey_->parentWidget()) holder->adjustSize();

    bannersRow_->setName(shown.bannerLine());
    bannersRow_->setNote(shown.notificationSettingsNote);
    relay_->refresh(shown);
    phoneKey_->refresh(shown);
}

StepperControl* SettingsView::stepper(const std::string& name) const {
    const auto found = steppers_.find(name);
    return found == steppers_.end() ? nullptr : found->second;
}

ToggleKeyButton* SettingsView::toggle(const std::string& name) const {
    const auto found = toggles_.find(name);
    return found == toggles_.end() ? nullptr : found->second;
}

SettingRowWidget* SettingsView::row(const std::string& name) const {
    const auto found = rows_.find(name);
    return found == rows_.end() ? nullptr : found->second;
}

KeyButton* SettingsView::key(const QString& legend) const {
    // Returns the first KeyButton whose legend matches exactly and that is visible within the
    // view. A key in a hidden face, such as the key form while a key is stored, is skipped.
    for (KeyButton* candidate : findChildren<KeyButton*>()) {
        // The const_cast is there only because isVisibleTo takes a non-const widget.
        if (candidate->text() == legend && candidate->isVisibleTo(const_cast<SettingsView*>(this))) return candidate;
    }
    return nullptr;
}

}  // namespace quorvel
