import QtQuick
import Brelt

// The file's ids are in scope in its components; the linter of Qt 6.4 does not see them.
// qmllint disable unqualified

// The details of one entry, whichever kind: a conversation, the welcome entry, a request or
// update; the overview when nothing is selected (side panel only); "This request has
// changed" when the entry is gone (dialog only). Everything it does goes to its owner.
Item {
    id: host
    property InboxScreenState page: null
    property string entryId: ""
    property bool inDialog: false
    property bool reduceMotion: false
    // Read again whenever the page rebuilds.
    readonly property var shown: page ? (page.revision, page.detailFor(entryId)) : ({})
    readonly property string type: entryId === "" ? (inDialog ? "gone" : "overview")
                                   : shown.found === true ? shown.type : (inDialog ? "gone" : "overview")

    signal close()
    signal accept(string id)
    signal decline(string id)
    signal dismiss(string id)
    signal openDestination(string id)
    signal openConversation(string contactId)
    signal openJobs()
    signal openTeams()
    signal openPeople()
    signal selectCategory(string category)

    Loader {
        anchors.fill: parent
        sourceComponent: host.type === "message" ? messageView
                         : host.type === "welcome" ? welcomeView
                         : host.type === "request" ? requestView
                         : host.type === "overview" ? overviewView : goneView
    }

    Component {
        id: requestView
        InboxInspector {
            detail: host.shown
            reduceMotion: host.reduceMotion
            onClose: host.close()
            onAccept: host.accept(host.entryId)
            onDecline: host.decline(host.entryId)
            onDismiss: host.dismiss(host.entryId)
            onOpenDestination: host.openDestination(host.entryId)
        }
    }
    Component {
        id: messageView
        InboxMessageInspector {
            detail: host.shown
            opening: host.page ? host.page.openingConversation : false
            reduceMotion: host.reduceMotion
            onClose: host.close()
            onOpenConversation: host.openConversation(host.shown.sourceId)
        }
    }
    Component {
        id: welcomeView
        InboxWelcomeInspector {
            detail: host.shown
            reduceMotion: host.reduceMotion
            onClose: host.close()
            onDismiss: host.dismiss(host.entryId)
            onOpenJobs: host.openJobs()
            onOpenTeams: host.openTeams()
            onOpenPeople: host.openPeople()
        }
    }
    Component {
        id: overviewView
        InboxOverview {
            needsReplyCount: host.page ? host.page.needsReplyCount : 0
            unreadCount: host.page ? host.page.unreadCount : 0
            categoryRows: host.page ? host.page.overviewRows : []
            reduceMotion: host.reduceMotion
            onSelectCategory: (category) => host.selectCategory(category)
            onOpenJobs: host.openJobs()
            onOpenTeams: host.openTeams()
            onOpenPeople: host.openPeople()
        }
    }
    Component {
        id: goneView
        InboxEmpty {
            icon: "check"
            title: "This request has changed"
            message: "Refresh Inbox to see its latest state."
            action: WorkspaceButton {
                objectName: "inbox-changed-close"
                variant: "outlined"
                text: "Close"
                onClicked: host.close()
            }
        }
    }
}
