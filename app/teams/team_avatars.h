#pragma once

// How the Teams page draws teams and members: the initials of a team's square and of a
// member's circle, the name a member goes by everywhere on the page, and member photos,
// decoded once per version and served to the views by an image provider keyed by the same
// avatar key.

#include "records/library_records.h"
#include "records/team_records.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QString>

#include <optional>

QString teamInitials(const QString& name);
QString memberDisplayName(const TeamMember& member);
QString memberInitials(const TeamMember& member);

// Where a member's photo comes from: the user's own photo file for the user's own row,
// otherwise the image data the service sent with the member. None when the member has no
// usable photo. The key tells photo versions apart.
struct TeamAvatarSource {
    QString key;
    QString filePath;  // own photo
    QString data;      // the Base64 text after the last ","
};
std::optional<TeamAvatarSource> teamMemberAvatarSource(const TeamMember& member,
                                                       const AccountProfile& profile);

// The decoded photos by image id, shared by every Teams page of the program and read by the image
// provider (which may run on a loader thread).
class TeamAvatarImages {
public:
    static TeamAvatarImages& shared();
    std::optional<QImage> find(const QString& key) const;
    void store(const QString& key, const QImage& image);

private:
    mutable QMutex mutex_;
    QHash<QString, QImage> images_;
};

// Decodes a photo; a null image when the data or the file cannot be read.
QImage decodeTeamAvatar(const TeamAvatarSource& source);

// The address under which views find a decoded photo, and the provider's id for a key
// (a digest, so that paths and addresses in keys need no escaping).
QString teamAvatarUrl(const QString& key);
QString teamAvatarImageId(const QString& key);

// "image://teamavatar/<id>": only keys already decoded are ever asked for, so a request for
// an unknown key is answered with a one-pixel transparent image rather than a failure.
class TeamAvatarImageProvider : public QQuickImageProvider {
public:
    static constexpr const char* kName = "teamavatar";
    TeamAvatarImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
