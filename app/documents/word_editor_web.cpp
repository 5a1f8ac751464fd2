/*
 * Passes the page's messages to the editor state and filters a web view's requests by URL scheme.
 * The bridge hands text over unparsed. The filter works from the moment `protect` has put the
 * interceptor on the view's profile, so that call belongs before the first page load.
 */
#include "documents/word_editor_web.h"

#include "documents/word_editor.h"

#include <QUrl>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

namespace {

class ResourceOnlyInterceptor final : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (!WordEditorSecurity::allowed(info.requestUrl())) info.block(true);
    }
};

}  // namespace

WordEditorBridge::WordEditorBridge(WordEditorState* state) : QObject(state), state_(state) {}

void WordEditorBridge::receive(const QString& message) {
    if (state_) state_->handle(message);
}

bool WordEditorSecurity::allowed(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"qrc" || scheme == u"data";
}

bool WordEditorSecurity::protect(QObject* profile) {
    auto* quickProfile = qobject_cast<QQuickWebEngineProfile*>(profile);
    // A false result means that no interceptor was installed, so the caller has to look at it.
    if (!quickProfile) return false;
    // One for every profile; a profile never owns its interceptor.
    static ResourceOnlyInterceptor interceptor;
    quickProfile->setUrlRequestInterceptor(&interceptor);
    return true;
}
