// The Settings page loaded offscreen over a real workspace: the rail with its search and
// groups, the unsaved-changes question, the profile's edit dialog and save, the preference
// pages and the terms. Any QML warning fails the test.

#include "settings/data_storage_page_state.h"
#include "settings/reference_settings_screen_state.h"
#include "shell/theme.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/open_file_dialog_double.h"
#include "support/qml_harness.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"
#include "support/view_test.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QElapsedTimer>
#include <QTest>
#include <QDir>
#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

using brelt::test::await;
using brelt::test::QmlHarness;
using brelt::test::ViewWindow;
using namespace std::chrono_literals;

namespace {

// The save bar appears with the first change; it is clicked once laid out inside the window.
void waitForSaveButton(const ViewWindow& view) {
    // The button's position is read through this pointer at every look, since the bar may still be
    // moving into place when the button is first found.
    QQuickItem* button = view.need("settings-save-changes");
    // Laid out: inside the window and in the same place over two frames.
    QPointF last(-1, -1);
    BRELT_WAIT_UNTIL([&] {
        const QPointF at = button->mapToScene(QPointF(0, 0));
        const bool settled = at == last && button->height() > 0 && at.y() > 0 &&
                             at.y() + button->height() <= view.window()->height();
        last = at;
        return settled;
    }());
}

// Tests call `open()` themselves instead of having it in SetUp, so they can pick a window size and
// seed settings before the page first reads them.
class SettingsScreenView : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        // The seed sets the account name and e-mail but no display name; several tests rely on
        // that gap, such as the edit dialog offering the account name.
        StateSeed::setProfile(state, QStringLiteral("Ada Byrne"), QStringLiteral("ada@example.com"));
    }
    void open(int width = 1400, int height = 1000) {
        screen = qobject_cast<QQuickItem*>(
            qml.create(QStringLiteral("ReferenceSettingsScreen"), {{"state", QVariant::fromValue(&state)}}));
        ASSERT_NE(screen, nullptr);
        view = std::make_unique<ViewWindow>(screen, width, height);
        settings = screen->findChild<ReferenceSettingsScreenState*>();
        ASSERT_NE(settings, nullptr);
        // The tester follows the rail's model through every search and toggle of the test. In this
        // mode a broken model rule is logged as a warning instead of ending the process.
        navigationTester = std::make_unique<QAbstractItemModelTester>(
            settings->navigation(), QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override {
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warnings().join('\n').toStdString();
        // A storage scan still running would finish after the workspace it reads is gone.
        if (screen)
            for (auto* page : screen->findChildren<DataStorageSettingsPageState*>())
                BRELT_WAIT_EQ(page->scansRunning(), 0);
    }

    // Members are destroyed from last to first: the model tester, the window, the QML harness and
    // then the state. Each one uses something declared above it, so this order must be kept.
    // `screen` and `settings` are plain pointers and own nothing.
    PellivaneState state;
    QmlHarness qml;
    QQuickItem* screen = nullptr;
    std::unique_ptr<ViewWindow> view;
    ReferenceSettingsScreenState* settings = nullptr;
    std::unique_ptr<QAbstractItemModelTester> navigationTester;
};

TEST_F(SettingsScreenView, RailSearchOpensGroupsAndASelectedSubSectionKeepsItsGroupOpen) {
    open();
    view->need("settings-nav-appearance");
    view->typeInto("settings-search", "backup");
    // "Appearance" does not contain the search text, so its row leaves the rail. Waiting for that
    // shows the filter has been applied before the next rows are looked up.
    view->waitGone("settings-nav-appearance");
    view->need("settings-storage-toggle");
    view->click("settings-storage-sync-backup");
    BRELT_WAIT_EQ(settings->section(), QString("storage-sync-backup"));
    view->need("data-storage-recovery");
    // While a search is active a matching group is shown open without its flag being set. This
    // checks the flag itself, which is what keeps the group open once the search is cleared.
    EXPECT_TRUE(settings->storageExpanded());
    // Clearing the search leaves the group open: choosing in it set its flag.
    QQuickItem* search = view->need("settings-search");
    // The field and the search text in the page's state are both cleared here, so the rail is
    // filtered by nothing and the field shows nothing.
    search->setProperty("text", QString());
    settings->setSearchText(QString());
    view->need("settings-nav-appearance");
    view->need("settings-storage-files");

    view->typeInto("settings-search", "zzz");
    EXPECT_EQ(view->text("settings-navigation-empty"), "No settings match your search.");
}

TEST_F(SettingsScreenView, GroupRowTogglesAndHoverClosesTheGroupAfterTheDelay) {
    open();
    // Choosing the group opens it and selects nothing; its row toggles it.
    settings->selectSection("storage");
    view->need("settings-storage-files");
    // The group has no page of its own, so the section that was open before stays the current one.
    EXPECT_EQ(settings->section(), "profile");
    settings->toggleGroup("storage");
    view->waitGone("settings-storage-files");
    settings->toggleGroup("storage");
    view->need("settings-storage-sync-backup");
    settings->toggleGroup("storage");
    view->waitGone("settings-storage-files");

    // The pointer over the group opens it; leaving closes it 220 ms later unless it comes back.
    settings->setGroupHovered("storage", true);
    EXPECT_TRUE(settings->storageExpanded());
    settings->setGroupHovered("storage", false);
    EXPECT_TRUE(settings->storageExpanded());
    settings->setGroupHovered("storage", true);
    // The wait is well past the 220 ms delay. Had coming back not cancelled the pending close, the
    // group would have closed within this time.
    EXPECT_FALSE(brelt::test::waitFor([&] { return !settings->storageExpanded(); }, 400ms));
    QElapsedTimer left;
    // The clock starts before the pointer leaves, so the measured time cannot come out shorter
    // than the real delay.
    left.start();
    settings->setGroupHovered("storage", false);
    BRELT_WAIT_UNTIL(!settings->storageExpanded());
    // Five milliseconds are allowed because a timer may fire slightly early by this clock.
    EXPECT_GE(left.elapsed(), ReferenceSettingsScreenState::kGroupCloseMs - 5);
}

// The pointer opens a group as it comes onto the row and keeps it open while it moves onto and
// between the sub-items, which lie in the same pointer region; it closes once the pointer left.
TEST_F(SettingsScreenView, APointedGroupStaysOpenWhileThePointerMovesThroughIt) {
    open();
    // This sends a real pointer move to the middle of the item instead of calling the hover
    // method, so the QML pointer region is tested too. The frame is awaited first because the
    // item's place is valid only after layout.
    const auto pointAt = [&](const QString& name) {
        QQuickItem* item = view->need(name);
        view->waitForFrame();
        QTest::mouseMove(view->window(),
                         item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        brelt::test::processEvents();
    };
    for (const QString group : {QStringLiteral("storage"), QStringLiteral("assistant")}) {
        SCOPED_TRACE(group.toStdString());
        const auto expanded = [&] {
            return group == u"storage" ? settings->storageExpanded() : settings->assistantExpanded();
        };
        pointAt("settings-" + group + "-toggle");
        BRELT_WAIT_UNTIL(expanded());
        QQuickItem* expansion = view->need("settings-" + group + "-expansion");
        QQuickItem* submenu = view->need("settings-" + group + "-submenu");
        // The sub-items are pointed at only when the list has its full height; before that they
        // may still be clipped by the growing area.
        BRELT_WAIT_UNTIL(expansion->height() == submenu->height());
        const QStringList subs = group == u"storage" ? QStringList{"storage-files", "storage-data-management",
                                                                   "storage-sync-backup"}
                                                     : QStringList{"assistant-models", "assistant-privacy"};
        for (const QString& sub : subs) {
            pointAt("settings-" + sub);
            // Each stop lasts 400 ms, longer than the close delay. A region that lost the pointer
            // between two sub-items would close the group during one of these waits.
            EXPECT_FALSE(brelt::test::waitFor([&] { return !expanded(); }, 400ms)) << sub.toStdString();
        }
        // An ordinary row lies outside the group's region, so moving there is what counts as
        // leaving.
        pointAt("settings-nav-appearance");
        BRELT_WAIT_UNTIL(!expanded());
        view->waitGone("settings-" + group + "-expansion");
    }
}

// The sub-list grows open and shrinks closed over 280 ms, and at once with reduce motion.
TEST_F(SettingsScreenView, AGroupsSubListGrowsOpenUnlessMotionIsReduced) {
    open();
    // The submenu keeps its full height while the expansion around it grows from 0, so comparing
    // the two tells how far the group is open. Both are looked up while the group is closed.
    QQuickItem* submenu = view->needPresent("settings-storage-submenu");
    QQuickItem* expansion = view->needPresent("settings-storage-expansion");
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        StateSeed::load(state, {{"reduceMotion", reduce}});
        brelt::test::processEvents();
        QElapsedTimer clock;
        clock.start();
        settings->setGroupExpanded("storage", true);
        view->waitForFrame();
        // The height after one frame separates the two cases: with motion the area is still short
        // of the submenu, and with reduced motion it already equals it.
        const double first = expansion->height();
        BRELT_WAIT_UNTIL(expansion->height() == submenu->height());
        if (reduce) {
            EXPECT_EQ(first, submenu->height());
        } else {
            EXPECT_LT(first, submenu->height());
            // The limit is below the 280 ms of the animation to leave room for timing, yet far
            // above what an immediate change would take.
            EXPECT_GE(clock.elapsed(), 200);
        }
        // Closing is checked in the same way, one frame in: reduced motion must already be at 0,
        // while the animated area must still have some height. Waiting for the end also gives the
        // second round a closed group to start from.
        settings->setGroupExpanded("storage", false);
        view->waitForFrame();
        if (reduce)
            EXPECT_EQ(expansion->height(), 0);
        else
            EXPECT_GT(expansion->height(), 0);
        BRELT_WAIT_UNTIL(expansion->height() == 0 && !expansion->isVisible());
    }
}

// A group row is announced as the settings group it opens, with whether it is open.
TEST_F(SettingsScreenView, GroupRowsAreAnnouncedAsSettingsGroups) {
    open();
    struct Case {
        QString group;
        QString name;
    };
    for (const Case& c : {Case{"storage", "Data and Storage settings group"},
                          Case{"assistant", "Assistant settings group"}}) {
        SCOPED_TRACE(c.name.toStdString());
        // This asks Qt for the interface a screen reader would use, so the checks cover what is
        // announced and not the text drawn in the row.
        QAccessibleInterface* row =
            QAccessible::queryAccessibleInterface(view->need("settings-" + c.group + "-toggle"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(QAccessible::Name), c.name);
        EXPECT_EQ(row->role(), QAccessible::Button);
        EXPECT_EQ(row->text(QAccessible::Description), "Collapsed");
        settings->setGroupExpanded(c.group, true);
        // The same interface is read again after opening, so the description has to follow the
        // group's state and not be fixed when the row is created.
        BRELT_WAIT_EQ(row->text(QAccessible::Description), QString("Expanded"));
    }
    // A plain row is announced by its label alone, without the "settings group" wording.
    QAccessibleInterface* plain =
        QAccessible::queryAccessibleInterface(view->need("settings-nav-appearance"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->text(QAccessible::Name), "Appearance");
}

TEST_F(SettingsScreenView, UnsavedChangesAskBeforeLeavingTheProfile) {
    open();
    // A scope is part of the draft, so changing one is enough to count as an unsaved edit.
    settings->setScope("email", "nobody");
    ASSERT_TRUE(settings->dirty());
    view->need("settings-save-bar");

    view->click("settings-nav-appearance");
    view->click("settings-keep-editing");
    view->waitGone("settings-keep-editing");
    // Keep editing drops the requested move entirely: the section, the dirty mark and the changed
    // scope are all as they were before the click.
    EXPECT_EQ(settings->section(), "profile");
    EXPECT_TRUE(settings->dirty());
    EXPECT_EQ(settings->shownScope("email", {"nobody", "contacts"}), "nobody");

    view->click("settings-nav-appearance");
    view->click("settings-discard-changes");
    BRELT_WAIT_EQ(settings->section(), QString("appearance"));
    EXPECT_FALSE(settings->dirty());
    // The scope is back at its stored value, so discarding has reset the draft and not just
    // cleared the mark.
    EXPECT_EQ(settings->shownScope("email", {"nobody", "contacts"}), "contacts");
    view->need("settings-preference-appearance");
    // The same section again does nothing.
    settings->selectSection("appearance");
    EXPECT_FALSE(settings->switchingSection());
}

TEST_F(SettingsScreenView, NarrowLayoutMenuShowsTheSectionAgainAfterKeepEditing) {
    // 749 is one below the width at which the rail appears, so the menu takes its place.
    open(749, 900);
    // The rail still exists in this layout and is merely hidden, so it is looked up without
    // waiting for it to show.
    EXPECT_FALSE(view->find("settings-navigation")->isVisible());
    // The menu names the open section as soon as Settings shows.
    BRELT_WAIT_EQ(view->need("settings-section-profile:0")->property("displayText").toString(),
                  QString("Profile & privacy"));
    settings->setScope("phone", "contacts");
    settings->chooseFromMenu("appearance");
    view->click("settings-keep-editing");
    // Choosing in the menu has already changed what it displays, though the section did not
    // change. The revision goes from 0 to 1, and the object name ending in ":1" shows a menu that
    // names the current section again. Otherwise it would go on showing "Appearance".
    BRELT_WAIT_EQ(settings->sectionMenuRevision(), 1);
    QQuickItem* menu = view->need("settings-section-profile:1");
    EXPECT_EQ(menu->property("currentValue").toString(), "profile");
    EXPECT_EQ(menu->property("displayText").toString(), "Profile & privacy");
    view->resize(750, 900);
    view->need("settings-navigation");
}

// At 150 % text the profile's labels keep their words whole: the label column grows with the
// text and breaks lines only between words.
TEST_F(SettingsScreenView, ProfileLabelsKeepTheirWordsWholeAtLargeText) {
    open(1280, 720);
    // The instance is taken from the test's own engine, so the scale set here is the one that the
    // page's bindings read.
    auto* theme = qml.engine().singletonInstance<Theme*>(qmlTypeId("Brelt", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    theme->setUserTextScale(1.5);
    for (const QString row : {QStringLiteral("company"), QStringLiteral("location"), QStringLiteral("phone"),
                              QStringLiteral("account-email"), QStringLiteral("time-zone"),
                              QStringLiteral("display-name"), QStringLiteral("account-name")}) {
        SCOPED_TRACE(row.toStdString());
        QQuickItem* label = view->needPresent("settings-row-" + row + "-label");
        // Breaking only between words gives at most one line per word: a label of two words may
        // take two lines, and a third would mean that a word was split.
        const int words = int(label->property("text").toString().split(' ').size());
        view->waitForFrame();
        EXPECT_LE(label->property("lineCount").toInt(), words);
    }
    theme->setUserTextScale(1.0);
}

TEST_F(SettingsScreenView, EditDialogChecksThenFillsTheDraftAndSaveStoresIt) {
    open();
    view->click("settings-edit-profile");
    // No display name yet: the account name is offered.
    EXPECT_EQ(view->text("settings-display-name"), "Ada Byrne");
    // The text is set on the field directly, which replaces the offered name instead of adding to
    // it.
    view->need("settings-display-name")->setProperty("text", QString("A"));
    view->click("settings-edit-apply");
    EXPECT_EQ(view->text("settings-edit-error"), "Use between 2 and 80 characters for your display name.");
    view->need("settings-display-name")->setProperty("text", QString("  Ada B  "));
    // Five digits are below the minimum of seven. The name is valid by now, so the message has to
    // change to the one about the phone.
    view->need("settings-phone")->setProperty("text", QString("12345"));
    view->click("settings-edit-apply");
    EXPECT_EQ(view->text("settings-edit-error"), "Enter a valid phone number.");
    view->need("settings-phone")->setProperty("text", QString("+44 113 496 0000"));
    view->need("settings-job-title")->setProperty("text", QString("Safety lead"));
    view->click("settings-edit-apply");
    view->waitGone("settings-edit-apply");
    EXPECT_TRUE(settings->dirty());
    // The spaces typed around the name are gone once it is in the draft.
    EXPECT_EQ(settings->draftMap().value("displayLabel").toString(), "Ada B");
    // Four of the eight counted values are filled: display name, e-mail, job title and phone.
    EXPECT_EQ(settings->completenessLabel(), "50%");

    // Applying the stored values again (nothing else changed) clears the dirty mark.
    settings->applyEdit({{"displayName", "Ada Byrne"}}, "ada@example.com");
    EXPECT_TRUE(settings->dirty());  // the account name became the display name
    StateSeed::setProfile(
        state, AccountProfile{.name = "Ada Byrne", .email = "ada@example.com", .displayName = "Ada Byrne"});
    // The stored profile was changed behind the page, so the draft is reloaded from it. Without
    // this the comparisons below would start from the old draft.
    settings->cancelChanges();
    settings->applyEdit({{"displayName", "Ada Byrne"}, {"jobTitle", "Safety lead"}}, "ada@example.com");
    EXPECT_TRUE(settings->dirty());
    // Setting the job title back to empty makes the draft equal to the stored profile again. The
    // dirty mark is thus a comparison of values, not a record that something was edited.
    settings->applyEdit({{"displayName", "Ada Byrne"}, {"jobTitle", ""}}, "ada@example.com");
    EXPECT_FALSE(settings->dirty());
    view->waitGone("settings-save-bar");

    settings->applyEdit(
        {{"displayName", "Ada B"}, {"jobTitle", "Safety lead"}, {"phone", "+44 113 496 0000"}},
        "ada@example.com");
    settings->setScope("phone", "contacts");
    waitForSaveButton(*view);
    view->click("settings-save-changes");
    view->need("settings-changes-saved");
    EXPECT_EQ(state.profile().displayName, "Ada B");
    EXPECT_EQ(state.profile().jobTitle, "Safety lead");
    EXPECT_TRUE(state.settingsState().contactVisibility().phone);
    EXPECT_FALSE(settings->dirty());
    // A second change saves the same way.
    settings->setScope("email", "nobody");
    // The bar went away with the first save and comes in again with this change, so its button has
    // to settle a second time before the click.
    waitForSaveButton(*view);
    view->click("settings-save-changes");
    view->need("settings-changes-saved");
    EXPECT_FALSE(state.settingsState().contactVisibility().email);
    // An edit noted under another account is not applied.
    settings->applyEdit({{"displayName", "Someone"}}, "other@example.com");
    // The e-mail does not match the account in use, so the edit is ignored and the draft stays
    // equal to what is stored.
    EXPECT_FALSE(settings->dirty());
}

TEST_F(SettingsScreenView, PhotoChoiceIsCopiedOnlyBySaveAndCancelForgetsIt) {
    const QString picked = QDir(brelt::test::appDataDir()).filePath("picked.png");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(picked));
    // Two answers are queued because the dialog is opened twice, once before the cancel and once
    // before the save. The double has to exist before the first click.
    brelt::test::OpenFileDialogDouble dialog({{picked}, {picked}});
    open();
    view->click("settings-change-photo");
    BRELT_WAIT_UNTIL(settings->dirty());
    settings->cancelChanges();
    EXPECT_TRUE(state.profile().avatarPath.isEmpty());
    // The photo folder is created only when there is something to copy, so its absence shows that
    // choosing and cancelling wrote nothing.
    EXPECT_FALSE(QDir(state.profilePhotoFolder()).exists());

    view->click("settings-change-photo");
    BRELT_WAIT_UNTIL(settings->dirty());
    waitForSaveButton(*view);
    view->click("settings-save-changes");
    view->need("settings-changes-saved");
    // The picked file was "picked.png", so the different name shows that the profile points to a
    // copy and not to the user's own file.
    EXPECT_EQ(QFileInfo(state.profile().avatarPath).fileName(), "profile.png");
    EXPECT_EQ(dialog.requests.value(0).extensions.contains("png"), true);
}

TEST_F(SettingsScreenView, PrivacySwitchesAndSummaries) {
    open();
    EXPECT_EQ(settings->contactsSummary(), "Name, job title and company · Email · Location");
    // A switch turned off and on stores "sharedTeams" whatever it was.
    StateSeed::load(state, {{"contactVisibilityScopes",
                             boost::json::object{{"onlineStatus", "contacts"}, {"email", "sharedTeams"}}}});
    // The scopes were loaded into the state directly; cancelling makes the draft take them over.
    settings->cancelChanges();
    // The stored "sharedTeams" is not among the choices offered here, so the last one stands in
    // for display. The stored value is untouched, as the shared teams summary still lists the
    // e-mail.
    EXPECT_EQ(settings->shownScope("email", {"nobody", "contacts"}), "contacts");  // the last offered
    EXPECT_EQ(settings->sharedTeamsSummary(), "Email");
    // Online status started as "contacts". Turning it off loses that choice, so turning it on
    // again gives "sharedTeams" and the draft differs from the stored scopes.
    settings->setDetailShown("onlineStatus", false);
    settings->setDetailShown("onlineStatus", true);
    EXPECT_EQ(settings->scopesValue().toMap().value("onlineStatus").toString(), "sharedTeams");
    EXPECT_TRUE(settings->dirty());
    // The preview lists only the details contacts may see, even empty ones.
    QStringList labels;
    for (const QVariant& row : settings->preview().value("rows").toList())
        labels << row.toMap().value("label").toString();
    EXPECT_FALSE(labels.contains("Phone"));
    // No phone number has been entered, yet the row appears once the scope allows it: the preview
    // follows the scopes and not the filled values.
    settings->setScope("phone", "contacts");
    labels.clear();
    for (const QVariant& row : settings->preview().value("rows").toList())
        labels << row.toMap().value("label").toString();
    EXPECT_TRUE(labels.contains("Phone"));
}

TEST_F(SettingsScreenView, AppearanceChoicesWriteAtOnce) {
    // Every value here differs from what the style button sets or could reset, so the checks below
    // can tell the changed ones from those left alone.
    StateSeed::load(state,
                    {{"theme", "dark"}, {"compact", true}, {"reduceMotion", true}, {"textScale", 1.25}});
    open();
    settings->selectSection("appearance");
    view->click("settings-use-brelt-style");
    EXPECT_EQ(state.settingsState().theme(), "warm");
    EXPECT_EQ(state.settingsState().accent(), "terracotta");
    EXPECT_FALSE(state.settingsState().compact());
    // Reduced motion and text size are accessibility needs and not part of the look, so they
    // survive the style button.
    EXPECT_TRUE(state.settingsState().reduceMotion());
    EXPECT_EQ(state.settingsState().textScale(), 1.25);

    view->click("settings-theme-midnight");
    EXPECT_EQ(state.settingsState().theme(), "midnight");
    // Start 22 while the end is 21: the end moves to 23, the only hour offered.
    settings->setScheduleStart(22);
    // The object name carries both hours, so finding "22-23" already shows that the end has moved.
    // The end must come after the start, which leaves 23 as the one choice.
    QQuickItem* end = view->need("schedule-end-22-23");
    EXPECT_EQ(end->property("count").toInt(), 1);
    EXPECT_EQ(end->property("currentText").toString(), "23:00");
    settings->setScheduleStart(0);
    EXPECT_EQ(view->need("schedule-start-0")->property("currentText").toString(), "00:00");
    // Moving the start back to 0 does not restore the old end; it stays at 23. The hours 1 to 23
    // are now offered, hence 23 entries.
    EXPECT_EQ(view->need("schedule-end-0-23")->property("count").toInt(), 23);

    settings->selectSection("accessibility");
    EXPECT_EQ(view->need("settings-text-size")->property("displayText").toString(), "125%");
    view->click("settings-switch-high-contrast");
    EXPECT_TRUE(state.settingsState().highContrast());
}

TEST_F(SettingsScreenView, CollaborationNotificationsTermsAndSecurity) {
    StateSeed::load(state, {{"defaultPrivacy", "team"}});
    open();
    settings->selectSection("collaboration");
    EXPECT_EQ(view->need("settings-collaboration-contacts")->property("value").toString(), "0");
    EXPECT_EQ(view->need("settings-collaboration-privacy")->property("value").toString(), "Shared teams");

    settings->selectSection("notifications");
    view->click("settings-switch-team-updates");
    EXPECT_FALSE(state.settingsState().teamNotifications());
    // The reminders switch is checked as well, to show that the click changed one setting and not
    // the whole group.
    EXPECT_TRUE(state.settingsState().scheduleReminders());

    settings->selectSection("terms");
    view->need("settings-terms");
    int articles = 0, dividers = 0;
    for (int i = 1; i <= 14; ++i) {
        // The object names use two digits, so article 1 is looked up as "01".
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        articles += view->find("settings-terms-article-" + n) != nullptr;
        QQuickItem* divider = view->find("settings-terms-divider-" + n);
        // The pointer is tested first, so a missing divider counts as 0 instead of being
        // dereferenced.
        dividers += divider && divider->isVisible();
    }
    EXPECT_EQ(articles, 14);
    EXPECT_EQ(dividers, 13);
    // A divider belongs between two articles, so 14 articles show 13. The last one exists too but
    // stays hidden.
    EXPECT_FALSE(view->find("settings-terms-divider-14")->isVisible());
    view->resize(1500, 1000);
    // The width follows the resize only after the next layout, so it is waited for and not read at
    // once. In a window 1500 wide the content takes 1120.
    BRELT_WAIT_EQ(view->need("settings-preference-content-width")->width(), 1120.0);
    EXPECT_TRUE(view->text("settings-terms-body-12").contains(u"\u201cas available\u201d"));
}

}  // namespace
