import QtQuick
import QtWebEngine
import QtWebChannel
import Brelt

// The editor page in the embedded web view. Only the page loaded from the app's resources
// is shown: navigation elsewhere, new windows, dialogs and permission requests are refused,
// the profile keeps nothing on disk, and no request leaves for the network or the disk.
WebEngineView {
    id: view
    objectName: "wordEditorWebView"

    property WordEditorState editorState: null

    profile: WebEngineProfile {
        offTheRecord: true
        httpCacheType: WebEngineProfile.MemoryHttpCache
        persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
        spellCheckEnabled: false
        Component.onCompleted: WordEditorSecurity.protect(this)
    }
    webChannel: WebChannel { id: channel }

    settings.javascriptCanOpenWindows: false
    settings.javascriptCanAccessClipboard: false
    settings.localContentCanAccessRemoteUrls: false
    settings.localContentCanAccessFileUrls: false
    settings.pluginsEnabled: false
    settings.errorPageEnabled: false
    settings.autoLoadIconsForPage: false
    settings.localStorageEnabled: false
    settings.webGLEnabled: false
    settings.screenCaptureEnabled: false
    settings.allowGeolocationOnInsecureOrigins: false
    settings.allowWindowActivationFromJavaScript: false
    settings.playbackRequiresUserGesture: true

    onEditorStateChanged: {
        if (!editorState) return
        channel.registerObject("bridge", editorState.bridge)
        url = editorState.pageUrl
    }

    onNavigationRequested: function(request) {
        if (!editorState || request.url.toString() !== editorState.pageUrl.toString() || !request.isMainFrame)
            request.action = WebEngineNavigationRequest.IgnoreRequest
    }
    // A new window is opened only by a handler that asks for it; none does.
    onNewWindowRequested: function(request) {}
    onFeaturePermissionRequested: function(securityOrigin, feature) {
        view.grantFeaturePermission(securityOrigin, feature, false)
    }
    onFileDialogRequested: function(request) { request.accepted = true; request.dialogReject() }
    onJavaScriptDialogRequested: function(request) { request.accepted = true; request.dialogReject() }
    onColorDialogRequested: function(request) { request.accepted = true; request.dialogReject() }
    onAuthenticationDialogRequested: function(request) { request.accepted = true; request.dialogReject() }
    onRegisterProtocolHandlerRequested: function(request) { request.reject() }
    onQuotaRequested: function(request) { request.reject() }
    onFileSystemAccessRequested: function(request) { request.reject() }

    onLoadingChanged: function(loadingInfo) {
        if (!editorState) return
        if (loadingInfo.url.toString() !== editorState.pageUrl.toString()) return
        if (loadingInfo.status === WebEngineView.LoadStartedStatus)
            editorState.pageLoaded(false)
        else if (loadingInfo.status === WebEngineView.LoadSucceededStatus) {
            // Typing goes to the page from the start, without a click on it first.
            view.forceActiveFocus()
            editorState.pageLoaded(true)
        }
        else if (loadingInfo.status === WebEngineView.LoadFailedStatus)
            editorState.openFailed(loadingInfo.errorString)
    }
    onRenderProcessTerminated: function(terminationStatus, exitCode) {
        if (editorState)
            editorState.handle(JSON.stringify({ type: "editorFatal", message: "The editor page ended unexpectedly." }))
    }

    Connections {
        target: view.editorState
        function onScriptRequested(source) { view.runJavaScript(source) }
        function onKeyboardReturned() { view.forceActiveFocus() }
    }
}
