#pragma once

// Start-up of the embedded web engine, before the application object exists.

#include <QString>

namespace host {

// Sets the web engine up. Its sandbox refuses to start under the superuser (as in many
// containers and CI machines) and would end the whole program the first time a document
// opens, so there the engine is started without it, the supported switch for that case; a
// line on the error output says so. Returns that line, empty when nothing was changed.
QString initializeWebEngine();

}  // namespace host
