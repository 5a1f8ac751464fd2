/*
 * Opens or copies a request's link for the links view; the flag that beginOpen sets and finishOpen
 * clears, on a cancel too, keeps two opens from overlapping.
 */
#include "contacts/request_links_view.h"

#include "contacts/request_links.h"
#include "platform/clipboard.h"
#include "platform/launcher.h"
#include "records/errors.h"

std::optional<QString> openRequestWebLink(const QString& address) {
    // Only an address that still passes the link rules reaches the launcher.
    try {
        return openWebAddress(normaliseRequestLink(address).text);
    } catch (const FormatError& error) {
        return error.message();
    }
}

bool RequestLinksViewState::beginOpen() {
    if (opening_) return false;
    opening_ = true;
    emit changed();
    return true;
}

QString RequestLinksViewState::finishOpen(bool confirmed, const QString& address) {
    QString message;
    // A filled optional means the open failed; its own sentence is dropped for one that points the
    // user to Copy link.
    if (confirmed && openRequestWebLink(address))
        message = QStringLiteral("The link could not be opened. Use Copy link to open it in your browser.");
    opening_ = false;
    emit changed();
    return message;
}

QString RequestLinksViewState::copy(const QString& address) const {
    Clipboard::platform().setText(address);
    return QStringLiteral("Link copied.");
}
