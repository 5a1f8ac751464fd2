#pragma once

// Opening a file or a web address with the user's default application. Only two kinds of
// target are ever handed over: an existing local file, as a file address, and an http or
// https address. Nothing is ever run as a command line. Tests put a stand-in in the
// platform's place through setForTesting.

#include <QString>
#include <QUrl>

#include <optional>

class Launcher {
public:
    virtual ~Launcher() = default;
    // Hands a checked address (file, http or https) to the platform; false when the platform
    // could not start an application for it.
    virtual bool launch(const QUrl& target) = 0;

    static Launcher& platform();
    // Replaces the platform launcher until called again with null.
    static void setForTesting(Launcher* launcher);
};

// Opens a local file with its default application. None on success, else the sentence for
// the user: the file is missing or not a regular file, or no application could open it.
std::optional<QString> openLocalFile(const QString& path);
// Opens an http or https address in the default browser. None on success, else the sentence:
// the text is not such an address, or no browser could be started.
std::optional<QString> openWebAddress(const QString& address);
// The address as it would be opened, or none when it is not a usable http(s) address.
std::optional<QUrl> launchableWebAddress(const QString& address);
