import QtQuick
import Brelt

// Lines that switch the linter's `unqualified` check off read one of this file's ids inside a
// delegate or component: the ids are in scope there, but Qt 6.4's linter does not see them.

// The landing's information rail: what needs attention across every team, up to three join
// requests, the selected team under "Continue working", and the number of workspaces.
Flickable {
    id: rail
    objectName: "teams-landing-rail"
    property ThemeData theme: Theme
    property TeamsScreenState screenState: null
    readonly property var info: screenState ? screenState.rail : ({})

    contentWidth: width
    contentHeight: column.height + 40
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        x: 20
        y: 20
        width: rail.width - 40
        spacing: 6
        Text {
            textFormat: Text.PlainText
            text: "Needs attention"
            color: rail.theme.onSurface
            font.family: rail.theme.titleMedium.family
            font.pixelSize: Math.round(17 * Theme.textScale)
            font.weight: 600
        }
        Repeater {
            model: rail.info.rows ?? []
            delegate: TeamRailAction {
                required property var modelData
                objectName: "teams-rail-" + modelData.kind
                width: column.width // qmllint disable unqualified
                iconName: modelData.icon
                title: modelData.title
                detail: modelData.detail
                onClicked: rail.screenState.openRailTarget(modelData.kind, 0) // qmllint disable unqualified
            }
        }
        TeamRailAction {
            objectName: "teams-rail-up-to-date"
            visible: rail.info.upToDate === true
            width: column.width
            tappable: false
            iconName: "check_circle"
            title: "You’re up to date"
            detail: "No shared work needs your attention."
        }
        Repeater {
            model: rail.info.requests ?? []
            delegate: TeamRailAction {
                required property var modelData
                objectName: "teams-rail-request-" + modelData.index
                width: column.width // qmllint disable unqualified
                iconName: "people"
                title: modelData.title
                detail: modelData.detail
                onClicked: rail.screenState.openRailTarget("request", modelData.index) // qmllint disable unqualified
            }
        }
        Item { width: 1; height: 8 }
        TeamTabLine { width: column.width }
        Item { width: 1; height: 8 }
        Text {
            textFormat: Text.PlainText
            text: "Continue working"
            color: rail.theme.onSurface
            font.family: rail.theme.titleMedium.family
            font.pixelSize: Math.round(17 * Theme.textScale)
            font.weight: 600
        }
        Text {
            objectName: "teams-rail-choose"
            visible: !(rail.info.continueTeamId ?? "")
            textFormat: Text.PlainText
            text: "Choose a team to begin."
            color: rail.theme.onSurfaceVariant
            font: rail.theme.bodyMedium
        }
        TeamRailAction {
            objectName: "teams-rail-continue"
            visible: (rail.info.continueTeamId ?? "") !== ""
            width: column.width
            iconName: "arrow_forward"
            title: rail.info.continueTitle ?? ""
            detail: rail.info.continueDetail ?? ""
            onClicked: rail.screenState.openRailTarget("continue", 0)
        }
        Item { width: 1; height: 8 }
        Text {
            objectName: "teams-rail-workspaces"
            textFormat: Text.PlainText
            text: rail.info.workspacesLabel ?? ""
            color: rail.theme.onSurfaceVariant
            font.family: rail.theme.bodySmall.family
            font.pixelSize: Math.round(12 * Theme.textScale)
        }
    }
}
