/*
 * Exercises the logic behind the workspace kit without showing any window. The panel model turns a
 * requested width into an allowed one and keeps it in a PageStorage under the panel's id. The
 * scroll controller turns wheel steps into a target and a serial, and the caller reports back with
 * that serial when a glide ends. Motion durations and icon glyphs are plain look-ups.
 */
#include <gtest/gtest.h>

#include "shell/kit/workspace_icon.h"
#include "shell/kit/workspace_motion.h"

#include <QSet>

namespace {

// The upper limit is the smaller of the maximum width and 42 % of the window, and the minimum
// overrides that. At 1000 the limit is 420, below the maximum of 460; at 600 it would be 252, so
// 260 applies. Narrowing the window leaves the chosen width alone, which is why 400 returns.
TEST(ResizablePanel, ClampsAgainstTheWindow) {
    PageStorage storage;
    WorkspaceResizablePanelModel panel;
    panel.setPanelId(QStringLiteral("library-details"));
    panel.setStorage(&storage);
    panel.setDefaultWidth(291);
    panel.setMinWidth(260);
    panel.setMaxWidth(460);

    panel.setWindowWidth(1000);
    panel.resizeTo(600);
    EXPECT_DOUBLE_EQ(panel.actualWidth(), 420);  // 42 % of the window
    panel.setWindowWidth(500);
    EXPECT_DOUBLE_EQ(panel.actualWidth(), 260);  // the minimum wins over 42 %

    // The chosen width comes back when the window grows again.
    panel.setWindowWidth(2000);
    panel.resizeTo(400);
    panel.setWindowWidth(600);
    EXPECT_DOUBLE_EQ(panel.actualWidth(), 260);
    panel.setWindowWidth(2000);
    EXPECT_DOUBLE_EQ(panel.actualWidth(), 400);
}

// Each drag starts from the width in force: 300 becomes 350, then a drag of 500 to the right asks
// for -150 and stops at the minimum, 260. The keys move in steps of 20.
TEST(ResizablePanel, DragKeysAndReset) {
    WorkspaceResizablePanelModel panel;
    panel.setDefaultWidth(300);
    panel.setMinWidth(260);
    panel.setMaxWidth(460);
    panel.setWindowWidth(2000);
    panel.dragBy(-50);  // dragging left widens
    EXPECT_DOUBLE_EQ(panel.actualWidth(), 350);
    panel.dragBy(500);
    EXPECT_DOUBLE_EQ(panel.actualWidth(), 260);
    panel.increase();
    EXPECT_DOUBLE_EQ(panel.actualWidth(), 280);
    panel.decrease();
    EXPECT_DOUBLE_EQ(panel.actualWidth(), 260);
    panel.reset();
    EXPECT_DOUBLE_EQ(panel.actualWidth(), 300);
    // A default outside the current limits is clamped.
    panel.setWindowWidth(500);
    panel.setDefaultWidth(500);
    panel.reset();
    EXPECT_DOUBLE_EQ(panel.actualWidth(), 260);
}

TEST(ResizablePanel, AccessibilityValues) {
    WorkspaceResizablePanelModel panel;
    panel.setMinWidth(260);
    panel.setMaxWidth(460);
    panel.setWindowWidth(4000);
    panel.resizeTo(319.6);
    EXPECT_EQ(panel.accessibilityValue(), "320 pixels");
    EXPECT_EQ(panel.increasedValue(), "340 pixels");
    panel.resizeTo(460);
    // A step up from 460 would reach 480, so the announced value is clamped just as the width
    // itself would be.
    EXPECT_EQ(panel.increasedValue(), "460 pixels");
    EXPECT_EQ(panel.decreasedValue(), "440 pixels");
}

TEST(ResizablePanel, WidthIsRememberedPerIdInThePageStorage) {
    // Declared before the models that receive its address, so it is destroyed after them.
    PageStorage storage;
    {
        WorkspaceResizablePanelModel panel;
        panel.setStorage(&storage);
        panel.setPanelId(QStringLiteral("contact-details"));
        panel.setMinWidth(300);
        panel.setMaxWidth(460);
        panel.setWindowWidth(2000);
        panel.resizeTo(410);
    }
    EXPECT_DOUBLE_EQ(storage.value(QStringLiteral("inspector-contact-details")).toDouble(), 410);
    WorkspaceResizablePanelModel again;
    again.setMinWidth(300);
    again.setMaxWidth(460);
    again.setDefaultWidth(369);
    again.setWindowWidth(2000);
    again.setStorage(&storage);
    // With storage and id both set, the width saved by the first model wins over the default of
    // 369. The panel after this one has an id with nothing stored, so it keeps its own default of
    // 310.
    again.setPanelId(QStringLiteral("contact-details"));
    EXPECT_DOUBLE_EQ(again.actualWidth(), 410);
    WorkspaceResizablePanelModel other;
    other.setDefaultWidth(310);
    other.setMinWidth(260);
    other.setWindowWidth(2000);
    other.setStorage(&storage);
    other.setPanelId(QStringLiteral("settings-information"));
    EXPECT_DOUBLE_EQ(other.actualWidth(), 310);
}

TEST(SmoothScroll, StepsInOneDirectionAddUp) {
    SmoothScrollController scroll;
    auto step = [&](double offset, double delta, bool gliding) {
        return scroll.wheel(offset, delta, 0, 1000, gliding, false);
    };
    QVariantMap r = step(0, 100, false);
    EXPECT_TRUE(r["animate"].toBool());
    EXPECT_EQ(r["target"].toDouble(), 100);
    // While a glide runs, a step is added to the pending target and not to the current offset: 100
    // + 100 gives 200, where 30 + 100 would lose most of the first step.
    r = step(30, 100, true);
    EXPECT_EQ(r["target"].toDouble(), 200);
    r = step(80, 100, true);
    EXPECT_EQ(r["target"].toDouble(), 300);
    // Reversing mid-glide starts from where the content is, not from the pending target.
    r = step(150, -100, true);
    EXPECT_EQ(r["target"].toDouble(), 50);
}

TEST(SmoothScroll, EndsReducedMotionAndStaleGlides) {
    SmoothScrollController scroll;
    // The content is already at the end of its 0 to 1000 range, so the step has nowhere to go and
    // leaves no target behind.
    QVariantMap r = scroll.wheel(1000, 100, 0, 1000, false, false);
    EXPECT_FALSE(r["animate"].toBool());
    EXPECT_FALSE(scroll.hasTarget());
    r = scroll.wheel(0, 100, 0, 1000, false, true);
    EXPECT_FALSE(r["animate"].toBool());
    EXPECT_EQ(r["target"].toDouble(), 100);

    r = scroll.wheel(0, 100, 0, 1000, false, false);
    const int first = r["serial"].toInt();
    r = scroll.wheel(20, 100, 0, 1000, true, false);
    scroll.glideEnded(first);  // the replaced glide's end changes nothing
    EXPECT_TRUE(scroll.hasTarget());
    scroll.glideEnded(r["serial"].toInt());
    EXPECT_FALSE(scroll.hasTarget());
}

TEST(WorkspaceMotion, DurationsFollowEitherFlag) {
    EXPECT_EQ(WorkspaceMotion::durationFor(260, false), 260);
    EXPECT_EQ(WorkspaceMotion::durationFor(260, true), 0);
    EXPECT_EQ(WorkspaceMotion::durationFor(280, false, true), 0);
}

}  // namespace

// Icons named for different meanings draw different glyphs: a completed task, a checklist
// and a verified mark are not one tick; the download icon exists; mail, phone, place and
// clock are their own, not the inbox, info, dashboard or calendar glyphs.
TEST(WorkspaceIcon, MeaningsThatDifferLookDifferent) {
    const QStringList names = {"task",  "checklist", "verified", "warning", "download",  "mail",    "phone",
                               "place", "clock",     "inbox",    "info",    "dashboard", "calendar"};
    QSet<QString> glyphs;
    for (const QString& name : names) {
        EXPECT_TRUE(WorkspaceIcon::knows(name)) << name.toStdString();
        glyphs.insert(WorkspaceIcon::glyphFor(name));
    }
    // The set drops duplicates, so two names sharing a glyph would make it smaller than the list.
    EXPECT_EQ(glyphs.size(), names.size());
}
