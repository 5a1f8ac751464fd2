import QtQuick
import Brelt

// A tab's page: the heading, the connection notice when the team cannot be written, the
// body parts (declared inside, top to bottom) and `fill`, the part that takes the remaining
// height (a table). Below 410 text-scaled units of height the page scrolls as a whole and
// `fill` gets 0.65 of the height (at least 240); that scroll position is kept per team and tab.
Flickable {
    id: page
    property ThemeData theme: Theme
    property TeamsScreenState screenState: null
    property Item heading: null
    property Item fill: null
    default property alias body: bodyColumn.data
    readonly property real textScale: Theme.textScale > 0 ? Theme.textScale : 1
    readonly property bool scrolls: TeamTabKit.pageScrolls(height, textScale)
    readonly property string scrollKey: screenState ? screenState.openTeamId + "-" + screenState.tabIndex + "-short-page" : ""
    readonly property real fixedHeight: headingSlot.height + notice.height + bodyColumn.height

    contentWidth: width
    contentHeight: scrolls ? column.height : height
    interactive: scrolls
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    onHeadingChanged: if (heading) { heading.parent = headingSlot; heading.width = Qt.binding(function() { return headingSlot.width }) }
    onFillChanged: if (fill) { fill.parent = fillSlot; fill.anchors.fill = fillSlot }
    onMovementEnded: if (screenState && scrolls) screenState.rememberScroll(scrollKey, contentY)
    onScrollsChanged: if (scrolls && screenState) contentY = screenState.scrollPosition(scrollKey)
    Component.onCompleted: if (scrolls && screenState) contentY = screenState.scrollPosition(scrollKey)

    Column {
        id: column
        width: page.width
        Item { id: headingSlot; width: parent.width; height: page.heading ? page.heading.height : 0 }
        Item {
            id: notice
            objectName: "team-connection-notice"
            readonly property string text: page.screenState ? page.screenState.connectionNotice : ""
            visible: text !== ""
            width: parent.width
            height: visible ? noticeText.implicitHeight + 12 : 0
            Row {
                spacing: 8
                width: parent.width
                WorkspaceIcon { name: "warning"; color: page.theme.onSurfaceVariant; width: 16; height: 16 }
                Text {
                    id: noticeText
                    width: parent.width - 24
                    textFormat: Text.PlainText
                    text: notice.text
                    wrapMode: Text.Wrap
                    color: page.theme.onSurfaceVariant
                    font.family: page.theme.bodySmall.family
                    font.pixelSize: Math.round(12 * Theme.textScale)
                }
            }
        }
        Column { id: bodyColumn; width: parent.width }
        Item {
            id: fillSlot
            width: parent.width
            height: !page.fill ? 0
                  : page.scrolls ? TeamTabKit.shortPageFillHeight(page.height)
                  : Math.max(0, page.height - page.fixedHeight)
        }
    }
}
