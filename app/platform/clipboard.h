#pragma once

// Putting plain text on the system clipboard. Tests put a stand-in in the platform's place
// through setForTesting, so nothing reaches the real clipboard of the machine.

#include <QString>

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;

    static Clipboard& platform();
    // Replaces the platform clipboard until called again with null.
    static void setForTesting(Clipboard* clipboard);
};
