// The view tests reach the app only through QML; this reference keeps the linker from
// dropping the app library, whose loading registers the Brelt module and its resources.
#include "shell/app_entry.h"

BreltCreateRootFn breltKeepAppLoaded = &brelt_create_root;
