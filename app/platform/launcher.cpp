/*
 * Checks a file path or a web address, then hands it as a URL to the current launcher, which is
 * the desktop's opener unless a test has replaced it. The open functions return nothing on success
 * and a sentence for the user on failure. Checks come before the launcher is looked up, so a
 * refused target never reaches it.
 */
#include "platform/launcher.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace {

Launcher*& testLauncher() {
    static Launcher* launcher = nullptr;
    return launcher;
}

// The platform's own opener: it hands the address to the desktop (the shell's association on
// Windows, the desktop's opener elsewhere) as one argument, never through a shell.
class DesktopLauncher final : public Launcher {
public:
    bool launch(const QUrl& target) override { return QDesktopServices::openUrl(target); }
};

}  // namespace

Launcher& Launcher::platform() {
    if (Launcher* replaced = testLauncher()) return *replaced;
    static DesktopLauncher desktop;
    return desktop;
}

void Launcher::setForTesting(Launcher* launcher) { testLauncher() = launcher; }

std::optional<QString> openLocalFile(const QString& path) {
    const QFileInfo info(path);
    // Folders exist too but are refused, since only a file may be opened.
    if (path.isEmpty() || !info.exists() || !info.isFile())
        return QStringLiteral("This file is no longer available.");
    // A relative path is made absolute first, because a file URL carries no working directory.
    if (!Launcher::platform().launch(QUrl::fromLocalFile(info.absoluteFilePath())))
        return QStringLiteral("No application could open this file.");
    return std::nullopt;
}

std::optional<QUrl> launchableWebAddress(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty()) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    // A bare domain name without a scheme parses as a path, so its host is empty and it is
    // refused.
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") return std::nullopt;
    return url;
}

std::optional<QString> openWebAddress(const QString& address) {
    const std::optional<QUrl> url = launchableWebAddress(address);
    if (!url) return QStringLiteral("This is not a web address that Brelt can open.");
    if (!Launcher::platform().launch(*url)) return QStringLiteral("No web browser could open this address.");
    return std::nullopt;
}
