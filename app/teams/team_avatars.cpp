/*
 * Turns names into initials and member photos into round images for the views. A photo passes
 * through several steps: teamMemberAvatarSource picks the source and its key, decodeTeamAvatar
 * reads the pixels, and TeamAvatarImages holds the result until requestImage asks for it. The
 * image must be stored under teamAvatarImageId(key), not the raw key, because that digest is what
 * teamAvatarUrl puts in the address and what requestImage looks up.
 */
#include "teams/team_avatars.h"

#include "records/account_key.h"
#include "records/white_space.h"

#include <algorithm>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace {

// Each part must hold at least one character, since at(0) is read unchecked. "ada king lee" gives
// "AK", a single word gives one letter and an empty list gives an empty string.
QString firstLetters(const QStringList& parts) {
    QString out;
    for (qsizetype i = 0; i < parts.size() && i < 2; ++i) {
        // A surrogate pair stays whole.
        const QString& w = parts[i];
        out += w.at(0).isHighSurrogate() && w.size() > 1 ? w.left(2) : w.left(1);
    }
    return out.toUpper();
}

}  // namespace

QString teamInitials(const QString& name) {
    const QString out = firstLetters(whiteSpaceWords(name));
    return out.isEmpty() ? QStringLiteral("T") : out;
}

QString memberDisplayName(const TeamMember& member) {
    const QString name = member.name.trimmed();
    if (!name.isEmpty()) return name;
    const QString email = member.email.trimmed();
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    // The "@" must follow at least one character: "ana@host" gives "ana", while "@host" or a text
    // without "@" falls through to the fixed name.
    if (at > 0) return email.left(at);
    return QStringLiteral("Team member");
}

QString memberInitials(const TeamMember& member) {
    return firstLetters(whiteSpaceWords(memberDisplayName(member)));
}

std::optional<TeamAvatarSource> teamMemberAvatarSource(const TeamMember& member,
                                                       const AccountProfile& profile) {
    const QString mine = accountKey(profile.email);
    // The empty check keeps a profile without an e-mail from matching a member without one. If the
    // file is gone, the image data sent with the member is tried next.
    if (!mine.isEmpty() && accountKey(member.email) == mine && !profile.avatarPath.isEmpty()) {
        const QFileInfo file(profile.avatarPath);
        if (file.exists()) {
            TeamAvatarSource own;
            // The modification time is part of the key, so a photo replaced at the same path gets
            // a new address.
            own.key = QStringLiteral("file:") + profile.avatarPath + QLatin1Char(':') +
                      QString::number(file.lastModified().toSecsSinceEpoch());
            own.filePath = profile.avatarPath;
            return own;
        }
    }
    const QString& data = member.avatarData;
    if (data.startsWith(QLatin1String("data:image/")) && data.contains(QLatin1Char(','))) {
        TeamAvatarSource sent;
        sent.key = QStringLiteral("data:") + member.email.toLower() + QLatin1Char(':') +
                   QString::number(qHash(data), 16);
        sent.data = data.mid(data.lastIndexOf(QLatin1Char(',')) + 1);
        return sent;
    }
    return std::nullopt;
}

TeamAvatarImages& TeamAvatarImages::shared() {
    static TeamAvatarImages images;
    return images;
}

std::optional<QImage> TeamAvatarImages::find(const QString& key) const {
    QMutexLocker lock(&mutex_);
    const auto it = images_.constFind(key);
    // None means nothing was stored; a stored null image is returned as such, which tells a failed
    // decode from a missing one.
    if (it == images_.constEnd()) return std::nullopt;
    return *it;
}

void TeamAvatarImages::store(const QString& key, const QImage& image) {
    QMutexLocker lock(&mutex_);
    images_.insert(key, image);
}

QImage decodeTeamAvatar(const TeamAvatarSource& source) {
    if (!source.filePath.isEmpty()) return QImage(source.filePath);
    // One invalid character rejects the whole photo instead of being skipped.
    const auto decoded =
        QByteArray::fromBase64Encoding(source.data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return {};
    return QImage::fromData(decoded.decoded);
}

QImage TeamAvatarImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    QImage image = TeamAvatarImages::shared().find(id).value_or(QImage());
    if (image.isNull()) {
        image = QImage(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    // Member avatars are round everywhere: the photo is cropped to cover a square and cut to
    // a circle here, so views need no mask.
    const int side = requestedSize.isValid() && !requestedSize.isEmpty()
                         ? std::max(requestedSize.width(), requestedSize.height())
                         : std::max(1, std::min(image.width(), image.height()));
    // The scaled photo covers the square and the overhang is cropped evenly: 300x200 with side 100
    // becomes 150x100, drawn at x = -25.
    const QImage cover = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage round(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so the corners outside the circle need this fill.
    round.fill(Qt::transparent);
    {
        // The block ends the painter before the image is returned.
        QPainter painter(&round);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(0, 0, side, side);
        painter.setClipPath(circle);
        painter.drawImage((side - cover.width()) / 2, (side - cover.height()) / 2, cover);
    }
    if (size) *size = round.size();
    return round;
}

QString teamAvatarUrl(const QString& key) {
    return QStringLiteral("image://") + QLatin1String(TeamAvatarImageProvider::kName) + QLatin1Char('/') +
           teamAvatarImageId(key);
}

QString teamAvatarImageId(const QString& key) {
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}
