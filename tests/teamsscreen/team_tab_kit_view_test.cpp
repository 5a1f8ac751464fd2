// The tab kit's components as the tabs use them, loaded offscreen: the table's size, empty
// block, sideways scrolling and remembered positions, the drop-down's fallback, the page
// scaffold on short windows, the heading and the filter bar. Any QML warning fails the test.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "shell/kit/row_model.h"
#include "support/qml_harness.h"
#include "teams/teams_screen_state.h"
#include "support/view_test.h"

using brelt::test::ViewWindow;

namespace {

// The page that both table tests load. The root's properties are the tests' handles: rows and
// screenState are handed in, space limits the table's height, and picked receives the id of the
// tapped record. tableId is the first part of the names the tests look up, such as "people-table"
// and "people-row-1". isSelected marks row 1 whatever it holds.
const QByteArray kTable = R"(
import QtQuick
import Brelt
Item {
    id: root
    property var rows: null
    property TeamsScreenState screenState: null
    property real space: 800
    property string picked: ""
    TeamTabTable {
        objectName: "table"
        width: root.width
        height: root.space
        screenState: root.screenState
        model: root.rows
        tableId: "people"
        columns: [2, 1]
        headers: ["Name", "Status"]
        rowHeight: 54
        cell: Component {
            TeamTabText {
                property var row
                property int rowIndex
                property int column
                objectName: "cell-" + rowIndex + "-" + column
                text: column === 0 ? row.title : row.status
            }
        }
        trailing: Component {
            Item { property var row; property int rowIndex; width: 10; height: 10 }
        }
        empty: Component { TeamTabEmpty { objectName: "empty-block"; title: "No people"; text: "Invite someone." } }
        isSelected: function(rowIndex, row) { return rowIndex === 1 }
        onTapped: (rowIndex, row) => root.picked = row.recordId
    }
}
)";

// Each test loads one page from QML text into one window and reads sizes and properties from items
// found by name. screen is a page state that gets no app state here, which is enough for the
// table's scroll memory.
class TeamTabKitView : public ::testing::Test {
protected:
    void TearDown() override { window.reset(); }
    // Returns null when the text does not load, after reporting the QML warnings, so callers
    // assert the result before they look items up. Waits for a frame, because sizes and positions
    // are not final before the first layout.
    QQuickItem* load(const QByteArray& qml, const QVariantMap& properties, int width, int height) {
        auto* root = qobject_cast<QQuickItem*>(harness.createFromText(qml, properties));
        EXPECT_NE(root, nullptr) << harness.warnings().join('\n').toStdString();
        if (!root) return nullptr;
        window = std::make_unique<ViewWindow>(root, width, height);
        window->waitForFrame();
        return root;
    }
    QQuickItem* find(const QString& name) const { return window->find(name); }

    brelt::test::QmlHarness harness;
    TeamsScreenState screen;
    // Declared last and so destroyed first, before the page state and the engine that its items
    // use.
    std::unique_ptr<ViewWindow> window;
};

TEST_F(TeamTabKitView, TableSizeRowsSelectionAndEmptyBlock) {
    RowModel rows({"title", "status"});
    rows.setRows({{"a", {"Ana", "Active"}}, {"b", {"Ben", "Invited"}}, {"c", {"Cy", "Active"}}});
    QQuickItem* root =
        load(kTable, {{"rows", QVariant::fromValue(&rows)}, {"screenState", QVariant::fromValue(&screen)}},
             1200, 900);
    ASSERT_TRUE(root);
    QQuickItem* frame = find("people-table");
    ASSERT_TRUE(frame);
    // 162 for three rows plus 46 around them makes 208, although 800 are free: the table is no
    // taller than its rows need.
    EXPECT_DOUBLE_EQ(frame->height(), 3 * 54 + 44 + 2);
    ASSERT_TRUE(find("cell-2-0"));
    EXPECT_EQ(find("cell-2-0")->property("text").toString(), "Cy");
    EXPECT_TRUE(find("people-row-1")->property("selected").toBool());
    EXPECT_FALSE(find("people-row-0")->property("selected").toBool());
    window->click(find("people-row-2"));
    EXPECT_EQ(root->property("picked").toString(), "c");
    // Sideways scrolling is off while the table fits.
    EXPECT_FALSE(find("people-horizontal")->property("interactive").toBool());

    // A short space limits the table; rows scroll inside it.
    root->setProperty("space", 150);
    // The 208 it would need exceed the new space. The change may reach the layout a little later,
    // hence the wait.
    BRELT_WAIT_EQ(frame->height(), 150.0);

    rows.setRows({});
    // With the space still at 150 the empty table would be cut as well; 900 lets it have its full
    // 260.
    root->setProperty("space", 900);
    BRELT_WAIT_EQ(frame->height(), 260.0);
    QQuickItem* empty = find("empty-block");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
}

TEST_F(TeamTabKitView, NarrowTablesScrollSidewaysFromTheRememberedPosition) {
    RowModel rows({"title", "status"});
    rows.setRows({{"a", {"Ana", "Active"}}});
    // Another team's position for the same table does not apply.
    screen.rememberScroll("other-people-horizontal", 90);
    // Keys are made of the team's id, a dash and the view's name. No team is open here, so the key
    // starts with the dash.
    screen.rememberScroll("-people-horizontal", 120);
    ASSERT_TRUE(load(kTable,
                     {{"rows", QVariant::fromValue(&rows)}, {"screenState", QVariant::fromValue(&screen)}},
                     500, 600));
    QQuickItem* sideways = find("people-horizontal");
    ASSERT_TRUE(sideways);
    EXPECT_TRUE(sideways->property("interactive").toBool());
    // The table keeps its minimum of 850 in a window of 500, and the content is 2 less. That
    // leaves enough to scroll for the remembered 120.
    EXPECT_DOUBLE_EQ(sideways->property("contentWidth").toDouble(), 850 - 2);
    EXPECT_DOUBLE_EQ(sideways->property("contentX").toDouble(), 120);
    // Header and rows move together: both are inside the one sideways view.
    QQuickItem* header = find("people-header");
    QQuickItem* list = find("people-rows");
    ASSERT_TRUE(header && list);
    EXPECT_TRUE(sideways->isAncestorOf(header));
    EXPECT_TRUE(sideways->isAncestorOf(list));
}

TEST_F(TeamTabKitView, DropdownShowsTheFirstOptionForAnUnknownValueWithoutReporting) {
    const QByteArray qml = R"(
import QtQuick
import Brelt
Item {
    property int reports: 0
    property string last: ""
    TeamTabDropdown {
        objectName: "dropdown"
        width: 200
        dropdownId: "role"
        value: "Gone"
        options: ["All roles", "Owner", "Member"]
        labels: ({ "Owner": "Team owner" })
        onChosen: (option) => { parent.reports += 1; parent.last = option }
    }
})";
    QQuickItem* root = load(qml, {}, 400, 300);
    ASSERT_TRUE(root);
    QQuickItem* box = find("dropdown");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->property("currentIndex").toInt(), 0);
    EXPECT_EQ(box->property("displayText").toString(), "All roles");
    EXPECT_EQ(root->property("reports").toInt(), 0);
    // Sends the signal that a user's pick would send, with the index in options. The page merely
    // records what it hears, so the test sets value itself afterwards.
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 1));
    EXPECT_EQ(root->property("last").toString(), "Owner");
    box->setProperty("value", "Owner");
    // The label changes the shown text alone: the choice above was reported as "Owner".
    EXPECT_EQ(box->property("displayText").toString(), "Team owner");
}

TEST_F(TeamTabKitView, ShortPagesScrollAndHeadingsAndFiltersFollowTheWidth) {
    const QByteArray qml = R"(
import QtQuick
import Brelt
TeamTabPage {
    id: page
    heading: TeamTabHeading {
        objectName: "heading"
        title: "People"
        subtitle: "Everyone on the team"
        TeamTabAction { text: "Invite"; primary: true }
    }
    fill: Rectangle { objectName: "fill"; color: "transparent" }
    TeamTabFilters {
        objectName: "filters"
        width: page.width
        search: TeamTabSearch { objectName: "search"; hint: "Search people" }
        filters: [
            TeamTabDropdown { objectName: "f1"; dropdownId: "a"; options: ["All roles"] },
            TeamTabDropdown { objectName: "f2"; dropdownId: "b"; options: ["All statuses"] }
        ]
    }
    TeamTabStatus { objectName: "chip"; word: "Active"; dot: true }
})";
    QQuickItem* page = load(qml, {}, 1000, 380);
    ASSERT_TRUE(page);
    // 380 units high: the whole page scrolls and the table gets 0.65 × 380 (at least 240).
    EXPECT_TRUE(page->property("scrolls").toBool());
    // That is 247, a little above the minimum of 240.
    EXPECT_DOUBLE_EQ(find("fill")->height(), 0.65 * 380);
    EXPECT_FALSE(find("heading")->property("stacked").toBool());
    EXPECT_EQ(find("filters")->property("layout").toString(), "row");
    EXPECT_DOUBLE_EQ(find("f2")->width(), 164);
    // The last filter ends at the right edge, so with its 164 it starts at 836.
    EXPECT_DOUBLE_EQ(find("f2")->x() + find("f2")->width(), 1000);

    // Crosses the limits the other way: at 600 wide the heading stacks, being under 670, and so do
    // two filters, being under 740. At 900 high the page is well over the 410 below which it
    // scrolls.
    window->resize(600, 900);
    BRELT_WAIT_UNTIL(find("heading")->property("stacked").toBool());
    EXPECT_FALSE(page->property("scrolls").toBool());
    EXPECT_TRUE(find("heading")->property("stacked").toBool());
    EXPECT_EQ(find("filters")->property("layout").toString(), "stacked");
    EXPECT_DOUBLE_EQ(find("search")->width(), 600);
    EXPECT_GT(find("f1")->y(), find("search")->y());
    EXPECT_DOUBLE_EQ(find("f1")->y(), find("f2")->y());
    // The table takes what is left of the height.
    QQuickItem* fill = find("fill");
    // Compared in the page's coordinates, with half a unit allowed for rounding.
    EXPECT_NEAR(fill->mapToItem(page, QPointF(0, fill->height())).y(), 900, 0.5);
}

}  // namespace
