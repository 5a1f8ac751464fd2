// The settings operations of the central state: the appearance and notification writes, the
// profile save with its visibility flags, and the profile photo's managed copy.

#include "records/errors.h"
#include "settings/settings_state.h"
#include "state/app_state.h"
#include "support/coro.h"
#include "support/state_seed.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>

using brelt::test::await;

namespace {

// GoogleTest builds a new fixture for each test, so each starts with its own state, initialised
// and holding Ada's profile, and changes made in one test do not reach another's object.
class SettingsOperations : public ::testing::Test {
protected:
    void SetUp() override {
        await(state.initialise());
        StateSeed::setProfile(state, QStringLiteral("Ada Byrne"), QStringLiteral("ada@example.com"));
    }
    // Writes a small real picture below the app data folder, making parent folders as needed. The
    // format is passed explicitly, so the file name may carry an odd suffix or none. The check is
    // an EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
    QString image(const QString& relative, const char* format = "PNG") {
        const QString path = QDir(brelt::test::appDataDir()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        EXPECT_TRUE(picture.save(path, format));
        return path;
    }
    PellivaneState state;
};

// The expected rules are: the start is no lower than 0, the end is no higher than 23 and at least
// one hour after the start, and the scale stays between 1 and 2. A start of 22 against an end of
// 21 pushes the end to 23; an end of 5 against a start of 7 becomes 8, so the start is the one
// that holds.
TEST_F(SettingsOperations, UpdateAppearanceClampsHoursAndTextScale) {
    struct Case {
        AppearanceChange change;
        int start, end;
        double scale;
    };
    // Each case starts from the defaults (start 7, end 21, scale 1).
    for (const Case& c :
         {Case{{.scheduleFrom = 22}, 22, 23, 1.0}, Case{{.scheduleFrom = -3}, 0, 21, 1.0},
          Case{{.scheduleTo = 30}, 7, 23, 1.0}, Case{{.scheduleTo = 5}, 7, 8, 1.0},
          Case{{.textScaleFactor = 0.5}, 7, 21, 1.0}, Case{{.textScaleFactor = 3}, 7, 21, 2.0},
          Case{{.textScaleFactor = 1.5}, 7, 21, 1.5}}) {
        // All three values are reset because the cases share one state and a change leaves its
        // unset fields alone. Otherwise the start of 22 from the first case would carry on into
        // the later ones.
        state.settingsState().updateAppearance({.textScaleFactor = 1.0, .scheduleFrom = 7, .scheduleTo = 21});
        state.settingsState().updateAppearance(c.change);
        EXPECT_EQ(state.settingsState().scheduleStartHour(), c.start);
        EXPECT_EQ(state.settingsState().scheduleEndHour(), c.end);
        EXPECT_EQ(state.settingsState().textScale(), c.scale);
    }
    // Names are stored as given; the theme decides how to draw an unknown one.
    state.settingsState().updateAppearance(
        {.themeName = QStringLiteral("neon"), .accentName = QStringLiteral("teal")});
    EXPECT_EQ(state.settingsState().theme(), "neon");
    EXPECT_EQ(state.settingsState().accent(), "teal");
}

TEST_F(SettingsOperations, AnEmptyChangeStillWritesAndNotifies) {
    const int writes = StateSeed::persistRuns(state);
    QSignalSpy changed(&state, &PellivaneState::changed);
    state.settingsState().updateAppearance({});
    state.settingsState().updatePreferences({});
    // Counted right after the two calls, with no event loop in between, so the signal has to be
    // emitted inside each update.
    EXPECT_EQ(changed.count(), 2);
    await(StateSeed::persist(state));
    // Only growth is required, not an exact number, so both updates may be stored in one run.
    EXPECT_GT(StateSeed::persistRuns(state), writes);
}

TEST_F(SettingsOperations, SettingsSurviveARestart) {
    state.settingsState().updateAppearance(
        {.themeName = QStringLiteral("dark"), .textScaleFactor = 1.5, .scheduleFrom = 9});
    state.settingsState().updatePreferences({.reminders = false, .jobUpdates = false});
    await(StateSeed::persist(state));
    PellivaneState again;
    await(again.initialise());
    EXPECT_EQ(again.settingsState().theme(), "dark");
    EXPECT_EQ(again.settingsState().textScale(), 1.5);
    EXPECT_EQ(again.settingsState().scheduleStartHour(), 9);
    EXPECT_FALSE(again.settingsState().scheduleReminders());
    // Team notifications were not named in the change, so this shows that a partial update leaves
    // the other flags as they were.
    EXPECT_TRUE(again.settingsState().teamNotifications());
    EXPECT_FALSE(again.settingsState().jobNotifications());
}

// A stored workspace from before the phone default changed: scopes say "contacts" while the
// flags hid the phone. Reading it keeps the phone hidden, so the next save does not publish it.
TEST_F(SettingsOperations, StoredFlagsAndScopesAreReconciledOnLoadWithoutRevealingAnything) {
    // Location is switched off as well, so the check covers two different stored scopes,
    // "contacts" and "sharedTeams", each meeting a flag that says hidden.
    boost::json::object flags = ContactVisibility().toJson();  // phone false
    flags["location"] = false;
    boost::json::object scopes{{"professionalDetails", "contacts"},
                               {"email", "contacts"},
                               {"phone", "contacts"},
                               {"location", "sharedTeams"},
                               {"localTime", "sharedTeams"}};
    StateSeed::load(state, {{"contactVisibility", flags}, {"contactVisibilityScopes", scopes}});
    // When flag and scope disagree, the stricter one wins: a false flag turns the scope into
    // "nobody". Email and local time, whose flags are true, stay visible, so the reconciling does
    // not simply hide everything.
    EXPECT_EQ(SettingsState::scopeOf(state.settingsState().contactVisibilityScopes(), "phone"), "nobody");
    EXPECT_EQ(SettingsState::scopeOf(state.settingsState().contactVisibilityScopes(), "location"), "nobody");
    EXPECT_FALSE(state.settingsState().contactVisibility().phone);
    EXPECT_FALSE(state.settingsState().contactVisibility().location);
    EXPECT_TRUE(state.settingsState().contactVisibility().email);
    EXPECT_TRUE(state.settingsState().contactVisibility().localTime);
}

TEST_F(SettingsOperations, ProfileSaveKeepsTheAccountAndStoresFlagsAndScopes) {
    // The draft is a full copy of the profile with the name and email changed too. The save must
    // ignore those two, trim the spaces around the display name and take the phone number's
    // visibility from the scopes.
    AccountProfile draft = state.profile();
    draft.name = QStringLiteral("Somebody Else");
    draft.email = QStringLiteral("else@example.com");
    draft.displayName = QStringLiteral("  Ada B  ");
    draft.phone = QStringLiteral("0123 456 789");
    OrderedTextMap scopes = state.settingsState().contactVisibilityScopes();
    // The scope is bound by reference, so the assignment edits the map that is saved below. With
    // "contacts" for the phone, the flag derived from the scopes becomes true.
    for (auto& [key, scope] : scopes)
        if (key == "phone") scope = "contacts";
    await(state.saveProfileAndPrivacy(draft, SettingsState::visibilityFromScopes(scopes), scopes));
    EXPECT_EQ(state.profile().name, "Ada Byrne");
    EXPECT_EQ(state.profile().email, "ada@example.com");
    EXPECT_EQ(state.profile().displayName, "Ada B");
    EXPECT_TRUE(state.settingsState().contactVisibility().phone);
    EXPECT_EQ(SettingsState::scopeOf(state.settingsState().contactVisibilityScopes(), "phone"), "contacts");

    draft.displayName = QStringLiteral("A");
    // Written as a try block because the message is checked too, not just the exception type. One
    // letter is below the minimum of two; the line after the call is reached only if nothing was
    // thrown.
    try {
        await(state.saveProfileAndPrivacy(draft, state.settingsState().contactVisibility(), scopes));
        ADD_FAILURE() << "a one-letter display name was saved";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), "Use between 2 and 80 characters for your display name.");
    }
    // A refused save leaves the earlier display name in place.
    EXPECT_EQ(state.profile().displayName, "Ada B");
    // An empty display name falls back to the account name.
    draft.displayName.clear();
    await(state.saveProfileAndPrivacy(draft, state.settingsState().contactVisibility(), scopes));
    // Empty is accepted although the minimum is two characters, and it is stored as empty; the
    // account name is not copied into the field.
    EXPECT_EQ(state.profile().displayName, "");
}

TEST_F(SettingsOperations, PhotoCopyTakesTheFileNamesSuffixAndOnlyImages) {
    // A dotted folder name once made the copy's name from the folder's "extension".
    const QString jpeg = image(QStringLiteral("my.photos/Portrait.JPG"), "JPG");
    // The copy is always called "profile" and its suffix comes from the file name in lower case,
    // so Portrait.JPG gives profile.jpg. The profile then points at the copy in the managed
    // folder, not at the picture that was chosen.
    const QString copy = await(state.importProfilePhoto(jpeg));
    EXPECT_EQ(QFileInfo(copy).fileName(), "profile.jpg");
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(state.profilePhotoFolder()).absoluteFilePath());
    EXPECT_EQ(state.profile().avatarPath, copy);

    const QString png = image(QStringLiteral("v1.2/badge"), "PNG");  // no suffix: the content decides
    // The folder "v1.2" has a dot but the file has none, so a suffix taken from the whole path
    // would be wrong. The PNG content gives profile.png, a different name from the first copy,
    // which is why that one is not overwritten.
    const QString second = await(state.importProfilePhoto(png));
    EXPECT_EQ(QFileInfo(second).fileName(), "profile.png");
    EXPECT_TRUE(QFileInfo::exists(copy));  // the earlier copy stays beside it
    EXPECT_EQ(state.profile().avatarPath, second);

    // The name claims PNG but the bytes are plain text, so the import has to look at the content
    // to refuse it.
    const QString text = QDir(brelt::test::appDataDir()).filePath(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    // Two failures with their own sentences: a file that exists but is no image, and
    // notes.png.gone, which is never created.
    for (const auto& [path, sentence] :
         {std::pair{text,
                    QStringLiteral("That file is not a PNG, JPEG, GIF, BMP or WebP image Brelt can show.")},
          std::pair{text + QStringLiteral(".gone"), QStringLiteral("That image is no longer available.")}}) {
        try {
            await(state.importProfilePhoto(path));
            ADD_FAILURE() << path.toStdString();
        } catch (const FileSystemError& e) {
            EXPECT_EQ(e.message(), sentence);
        }
    }
    // Neither failed import may touch the profile, so the photo from the last good one remains.
    EXPECT_EQ(state.profile().avatarPath, second);
}

}  // namespace
