import QtQuick
import Brelt

// The details of one entry, whichever kind: a conversation, the welcome entry, a request or
// update; the overview when nothing is selected (side panel only); "This request has
// changed" when the entry is gone (dialog only). Everything it does goes to its owner.
Item {
    id: host
    property InboxScreenState page: null
    property string entryId: ""
    property bool inDialog: false
    property bool reduceMotion: false
    readonly property InboxDetail shown: InboxDetail {
        page: host.page
        entryId: host.entryId
    }
    readonly property string type: host.entryId !== "" && host.shown.found ? host.shown.type
                                   : host.inDialog ? "gone" : "overview"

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
            id: requestViewItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property InboxEntryDetail outerHost: host // qmllint disable unqualified
            detail: requestViewItem.outerHost.shown
            reduceMotion: requestViewItem.outerHost.reduceMotion
            onClose: requestViewItem.outerHost.close()
            onAccept: requestViewItem.outerHost.accept(requestViewItem.outerHost.entryId)
            onDecline: requestViewItem.outerHost.decline(requestViewItem.outerHost.entryId)
            onDismiss: requestViewItem.outerHost.dismiss(requestViewItem.outerHost.entryId)
            onOpenDestination: requestViewItem.outerHost.openDestination(requestViewItem.outerHost.entryId)
        }
    }
    Component {
        id: messageView
        InboxMessageInspector {
            id: messageViewItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property InboxEntryDetail outerHost: host // qmllint disable unqualified
            detail: messageViewItem.outerHost.shown
            opening: messageViewItem.outerHost.page ? messageViewItem.outerHost.page.openingConversation : false
            reduceMotion: messageViewItem.outerHost.reduceMotion
            onClose: messageViewItem.outerHost.close()
            onOpenConversation: messageViewItem.outerHost.openConversation(messageViewItem.outerHost.shown.sourceId)
        }
    }
    Component {
        id: welcomeView
        InboxWelcomeInspector {
            id: welcomeViewItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property InboxEntryDetail outerHost: host // qmllint disable unqualified
            detail: welcomeViewItem.outerHost.shown
            reduceMotion: welcomeViewItem.outerHost.reduceMotion
            onClose: welcomeViewItem.outerHost.close()
            onDismiss: welcomeViewItem.outerHost.dismiss(welcomeViewItem.outerHost.entryId)
            onOpenJobs: welcomeViewItem.outerHost.openJobs()
            onOpenTeams: welcomeViewItem.outerHost.openTeams()
            onOpenPeople: welcomeViewItem.outerHost.openPeople()
        }
    }
    Component {
        id: overviewView
        InboxOverview {
            id: overviewViewItem
            // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
            readonly property InboxEntryDetail outerHost: host // qmllint disable unqualified
            needsReplyCount: overviewViewItem.outerHost.page ? overviewViewItem.outerHost.page.needsReplyCount : 0
            unreadCount: overviewViewItem.outerHost.page ? overviewViewItem.outerHost.page.unreadCount : 0
            categoryRows: overviewViewItem.outerHost.page ? overviewViewItem.outerHost.page.overviewRows : null
            reduceMotion: overviewViewItem.outerHost.reduceMotion
            onSelectCategory: (category) => overviewViewItem.outerHost.selectCategory(category)
            onOpenJobs: overviewViewItem.outerHost.openJobs()
            onOpenTeams: overviewViewItem.outerHost.openTeams()
            onOpenPeople: overviewViewItem.outerHost.openPeople()
        }
    }
    Component {
        id: goneView
        InboxEmpty {
            icon: "check"
            title: "This request has changed"
            message: "Refresh Inbox to see its latest state."
            action: WorkspaceButton {
                id: actionItem
                // Qt 6.4's qmllint cannot see the file's ids inside a component; they come in typed here.
                readonly property InboxEntryDetail outerHost: host // qmllint disable unqualified
                objectName: "inbox-changed-close"
                variant: "outlined"
                text: "Close"
                onClicked: actionItem.outerHost.close()
            }
        }
    }
}
