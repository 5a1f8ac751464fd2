#pragma once

// One shared link of a request message: a checked http(s) address, an optional one-line
// title and what kind of thing it points to. A link is built from raw text and refuses to
// exist with a bad address or title, so every list of links holds checked links only.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

enum class RequestLinkKind { website, document, image, video, folder, other };

// The kind's wire and display label ("Website", "Document", ...).
QString requestLinkKindLabel(RequestLinkKind kind);
// The kinds' labels in their fixed order (the parser tries them in this order too).
QStringList requestLinkKindLabels();

// A normalised address: its text as it goes on the wire and its host (lower case; an IPv6
// host keeps its brackets).
struct NormalisedRequestLink {
    QString text;
    QString host;
    // Where the path begins in `text` (the end of the authority).
    qsizetype pathStart = 0;
};

// Checks and normalises a typed address: "https://" is put in front of an address without
// a scheme; scheme and host come back in lower case, port, path, query and fragment as
// written. Fails with a FormatError carrying the user's sentence.
NormalisedRequestLink normaliseRequestLink(const QString& address);

// Trims a link title and checks that it is one line of at most 60 characters; an empty
// title is valid. Fails with a FormatError carrying the user's sentence.
QString cleanRequestLinkTitle(const QString& title);

// The number of user-perceived characters (extended grapheme clusters) of a text.
qsizetype requestCharacterCount(const QString& text);

class RequestLink {
    Q_GADGET
    QML_VALUE_TYPE(requestLink)
    Q_PROPERTY(QString uri READ uri CONSTANT)
    Q_PROPERTY(QString host READ host CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(int kind READ kindIndex CONSTANT)
    Q_PROPERTY(QString kindLabel READ kindLabel CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)

public:
    // An empty value, only so that lists and variants can hold links; never sent.
    RequestLink() = default;
    // Fails with the sentence of `normaliseRequestLink` or `cleanRequestLinkTitle`.
    RequestLink(const QString& address, const QString& title, RequestLinkKind kind);

    const QString& uri() const { return uri_.text; }
    const QString& host() const { return uri_.host; }
    const QString& title() const { return title_; }
    RequestLinkKind kind() const { return kind_; }
    int kindIndex() const { return static_cast<int>(kind_); }
    QString kindLabel() const { return requestLinkKindLabel(kind_); }
    // The title, or the host when there is no title.
    QString label() const { return title_.isEmpty() ? uri_.host : title_; }
    // The link's two lines in a request message: "<kind>: <label>", then the address.
    QString wireText() const;
    // Two links are the same link when these agree: the address, with an empty path
    // read as "/".
    QString duplicateKey() const;

    bool operator==(const RequestLink& other) const {
        return uri_.text == other.uri_.text && title_ == other.title_ && kind_ == other.kind_;
    }

private:
    NormalisedRequestLink uri_;
    QString title_;
    RequestLinkKind kind_ = RequestLinkKind::website;
};

Q_DECLARE_METATYPE(RequestLink)

namespace request_message {
inline constexpr qsizetype kMessageLimit = 1000;
inline constexpr qsizetype kLinkLimit = 3;
inline constexpr qsizetype kTitleLimit = 60;
inline constexpr qsizetype kAddressLimit = 600;
}  // namespace request_message
