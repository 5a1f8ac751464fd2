// The profile save and the profile photo's managed copy: the operations behind the Settings
// page's "Save changes".

#include "records/errors.h"
#include "state/app_state.h"
#include "state/storage_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>

namespace {

// The image types the photo may have: the ones the avatar can draw.
const QStringList& photoTypes() {
    static const QStringList types = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("webp")};
    return types;
}

// The extension of the managed copy: the file name's own suffix when it names an image type,
// else the type read from the file's content; only an image that loads is accepted. Runs on a
// worker thread.
QString photoSuffix(const QString& path) {
    if (!QFileInfo(path).isFile())
        throw FileSystemError(QStringLiteral("That image is no longer available."), path);
    QImageReader reader(path);
    const QString contentType = QString::fromLatin1(reader.format()).toLower();
    if (!reader.canRead() || !photoTypes().contains(contentType))
        throw FileSystemError(
            QStringLiteral("That file is not a PNG, JPEG, GIF, BMP or WebP image Brelt can show."), path);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (photoTypes().contains(suffix)) return suffix;
    return contentType;
}

}  // namespace

QString PellivaneState::profilePhotoFolder() const {
    return QDir::cleanPath(applicationData() + QStringLiteral("/Haldrum Assurance/Trusko/Profile"));
}

QCoro::Task<QString> PellivaneState::importProfilePhoto(QString path) {
    const QPointer<PellivaneState> alive(this);
    const QString folder = profilePhotoFolder();
    auto copying = storage_files::offThread([path, folder] {
        const QString suffix = photoSuffix(path);
        if (!QDir().mkpath(folder))
            throw FileSystemError(QStringLiteral("The profile photo folder could not be created."), folder);
        const QString target = QDir(folder).filePath(QStringLiteral("profile.") + suffix);
        // Copy beside the target first, so a failed copy never leaves half a photo in place.
        const QString partial = target + QStringLiteral(".part");
        QFile::remove(partial);
        if (!QFile::copy(path, partial))
            throw FileSystemError(QStringLiteral("The photo could not be copied into Brelt."), path);
        QFile::remove(target);
        if (!QFile::rename(partial, target)) {
            QFile::remove(partial);
            throw FileSystemError(QStringLiteral("The photo could not be copied into Brelt."), target);
        }
        return target;
    });
    const QString copy = co_await copying;
    if (!alive) co_return copy;
    AccountProfile updated = profile();
    updated.avatarPath = copy;
    account_->setProfile(updated);
    auto written = persist();
    co_await written;
    if (alive) notifyChanged(Change::Account);
    co_return copy;
}

QCoro::Task<void> PellivaneState::saveProfileAndPrivacy(AccountProfile profile, ContactVisibility visibility,
                                                        OrderedTextMap scopes) {
    const QString displayName = profile.displayName.trimmed();
    if (!displayName.isEmpty() && (displayName.size() < 2 || displayName.size() > 80))
        throw FormatError(QStringLiteral("Use between 2 and 80 characters for your display name."));
    // The user's older messages are tagged with the address of the profile they were written
    // under, before that profile is replaced.
    tagLegacyOwnMessages();
    const AccountProfile& stored = this->profile();
    profile.displayName = displayName;
    profile.name = stored.name;
    profile.email = stored.email;
    account_->setProfile(profile);
    settings_->setContactVisibility(visibility, scopes);
    serviceClient_->forgetNetworkProfile();
    const QPointer<PellivaneState> alive(this);
    auto written = persist();
    co_await written;
    if (!alive) co_return;
    notifyChanged(Change::Account | Change::Settings | Change::Contacts | Change::Teams);
    contacts_->publishContactProfile();
}
